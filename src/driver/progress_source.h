// The progress line of a long run: how much of the log has been read, how
// many records that made, and how fast, kept up to date on one terminal line.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "decode/byte_source.h"
#include "output/output_sink.h"

namespace callsift {

// "callsift: 12.3 MB of 268.4 MB (4%), 123,456 records, 310.5 MB/s": how far
// into the log the reading is, and its size when it is known.
std::string ProgressText(uint64_t offset, std::optional<uint64_t> size, uint64_t records,
                         double megabytes_per_second);

// Reads through another source and keeps the progress line on `screen` up to
// date. The check rides on the reader's block reads, so it costs one clock
// reading per block. The line appears only once the run has lasted `delay`,
// and is redrawn at most every kRedrawEvery; Clear() takes it away again.
class ProgressSource : public ByteSource {
 public:
  static constexpr std::chrono::milliseconds kRedrawEvery{250};

  // `records` is the live count of records read (see LoopOptions).
  ProgressSource(ByteSource& source, OutputSink& screen, const uint64_t& records,
                 std::chrono::milliseconds delay);

  ptrdiff_t Read(uint8_t* buffer, size_t size) override;
  bool Seek(uint64_t offset) override;
  int error() const override { return source_.error(); }
  std::optional<uint64_t> size() const override { return size_; }

  // Erases the line when it is shown; the cursor is then at the start of an
  // empty line, ready for a message.
  void Clear();

 private:
  using Clock = std::chrono::steady_clock;

  ByteSource& source_;
  OutputSink& screen_;
  const uint64_t& records_;
  const std::optional<uint64_t> size_;
  const Clock::time_point start_;
  Clock::time_point next_draw_;
  uint64_t offset_ = 0;      // where the next read starts
  uint64_t bytes_read_ = 0;  // bytes actually read, for the rate
  bool shown_ = false;
};

}  // namespace callsift
