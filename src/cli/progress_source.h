// The progress line of a long run: how much of the log has been read, how
// many records that made, and how fast, kept up to date on one terminal line.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "decode/byte_source.h"
#include "output/output_sink.h"

namespace callsift {

// How long a run lasts before its progress line appears, so that short runs
// never show one: a second. The environment variable
// CALLSIFT_PROGRESS_AFTER_MS sets another wait in milliseconds; the tests use
// it to see the line without a long run. It changes nothing else.
std::chrono::milliseconds ProgressDelay();

// "callsift: 12.3 MB of 268.4 MB (4%), 123,456 records, 310.5 MB/s": how far
// into the log the reading is, and its size when it is known.
// `program` names the program at the start of the line.
std::string ProgressText(uint64_t offset, std::optional<uint64_t> size, uint64_t records,
                         double megabytes_per_second, std::string_view program = "callsift");

// The line for a compressed log: "callsift: 12.3 MB of 50.1 MB (24%) read,
// 80.4 MB of log, 123,456 records, 310.5 MB/s", with how far into the
// compressed file the reading is and how much log that made; the rate is
// that of the log.
std::string CompressedProgressText(uint64_t file_offset, std::optional<uint64_t> file_size,
                                   uint64_t log_offset, uint64_t records,
                                   double megabytes_per_second,
                                   std::string_view program = "callsift");

// Reads through another source and keeps the progress line on `screen` up to
// date. The check rides on the reader's block reads, so it costs one clock
// reading per block. The line appears only once the run has lasted `delay`,
// and is redrawn at most every kRedrawEvery; Clear() takes it away again.
class ProgressSource : public ByteSource {
 public:
  static constexpr std::chrono::milliseconds kRedrawEvery{250};

  // `records` is the live count of records read (see LoopOptions).
  ProgressSource(ByteSource& source, OutputSink& screen, const uint64_t& records,
                 std::chrono::milliseconds delay, std::string_view program = "callsift");

  ptrdiff_t Read(uint8_t* buffer, size_t size) override;
  bool Seek(uint64_t offset) override;
  int error() const override { return source_.error(); }
  std::optional<uint64_t> size() const override { return size_; }

  // For a source that decompresses a file: the live count of the file's
  // bytes read, and the file's size when it is known, for the line.
  void ShowFileRead(const uint64_t& file_bytes_read, std::optional<uint64_t> file_size) {
    file_bytes_read_ = &file_bytes_read;
    file_size_ = file_size;
  }

  // Erases the line when it is shown; the cursor is then at the start of an
  // empty line, ready for a message.
  void Clear();

  // Has `watch` told, whenever it changes, what would erase the line: the
  // erasing text once the line is drawn, and nothing once it is erased. An
  // interrupt can then take the line away.
  using EraseWatcher = void (*)(std::string_view erase);
  void WatchErase(EraseWatcher watch) { watch_erase_ = watch; }

 private:
  using Clock = std::chrono::steady_clock;

  ByteSource& source_;
  std::string_view program_;
  OutputSink& screen_;
  const uint64_t& records_;
  const std::optional<uint64_t> size_;
  const Clock::time_point start_;
  Clock::time_point next_draw_;
  uint64_t offset_ = 0;      // where the next read starts
  uint64_t bytes_read_ = 0;  // bytes actually read, for the rate
  bool shown_ = false;
  EraseWatcher watch_erase_ = nullptr;
  const uint64_t* file_bytes_read_ = nullptr;
  std::optional<uint64_t> file_size_;
};

}  // namespace callsift
