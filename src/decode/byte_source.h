// Where a call log's bytes come from: the port that a host's files and
// standard input implement, and bytes already in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace callsift {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // What Read returns from a live source that has nothing new for now but
  // may have more later.
  static constexpr ptrdiff_t kNoDataYet = -2;

  // Reads up to `size` bytes. Returns how many arrived, 0 at the end of the
  // source, -1 on an error (see error()), or kNoDataYet.
  virtual ptrdiff_t Read(uint8_t* buffer, size_t size) = 0;
  // Moves to an absolute offset. False when the source cannot seek.
  virtual bool Seek(uint64_t offset) = 0;
  // The errno of a failed read, 0 when none failed.
  virtual int error() const { return 0; }
  // The size in bytes when it is known, as for a regular file; a pipe or a
  // terminal has none.
  virtual std::optional<uint64_t> size() const { return std::nullopt; }
};

// Bytes already in memory, such as a fuzzer's input.
class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  ptrdiff_t Read(uint8_t* buffer, size_t size) override;
  bool Seek(uint64_t offset) override;
  std::optional<uint64_t> size() const override { return bytes_.size(); }

 private:
  std::span<const uint8_t> bytes_;
  size_t position_ = 0;
};

}  // namespace callsift
