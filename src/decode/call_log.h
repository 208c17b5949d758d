// Reading a call log front to back: the log reader over a byte source.
//
// A call log is a run of call records, each four little-endian 32-bit words
// (two header words, the ordinal, the payload length), the payload, and the
// side blocks that its pointer arguments lead to. The reader knows nothing of
// that structure; it hands out words and byte runs in file order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "decode/byte_source.h"
#include "decode/le_words.h"

namespace callsift {

// Reads the log through one large block buffer, so that a record's fields
// cost no system call of their own.
class LogReader {
 public:
  static constexpr size_t kDefaultBlockSize = size_t{1} << 20;

  explicit LogReader(ByteSource& source, size_t block_size = kDefaultBlockSize);

  // Positions the reader `offset` bytes from the start, before the first
  // read. A source that cannot seek is read and discarded up to there.
  void SkipTo(uint64_t target);

  // Reads the next little-endian 32-bit word. False when fewer than four
  // bytes were left (or a read failed); the bytes that were there are used up.
  bool ReadLogWord(uint32_t& value) {
    if (end_ - position_ < 4) return ReadSplitWord(value);
    value = LoadLe32(block_.get() + position_);
    position_ += 4;
    return true;
  }

  // Reads `count` little-endian words when the block holds all of them, the
  // usual case; reads nothing and gives false otherwise, and the caller then
  // reads them one by one.
  bool ReadHeldWords(uint32_t* words, size_t count) {
    if (end_ - position_ < 4 * count) return false;
    for (size_t i = 0; i < count; ++i) words[i] = LoadLe32(block_.get() + position_ + 4 * i);
    position_ += 4 * count;
    return true;
  }

  // Reads the next `count` bytes into `out`, replacing its content. False
  // when the log ended (or a read failed) first. Memory grows only with the
  // bytes that actually arrive, never with the count that was asked for.
  bool ReadLogBytes(uint32_t count, std::vector<uint8_t>& out);

  // Bytes that may be read behind the end of a run from ReadLogRun, so that
  // a short run can be rendered in fixed-size steps; their values mean nothing.
  static constexpr size_t kRunSlack = kReadSlack;

  // Reads the next `count` bytes without copying them when it can: `run`
  // views the block buffer when the bytes lie in it whole, and `scratch`
  // (filled as by ReadLogBytes) otherwise. The view lasts until the next
  // read, and kRunSlack readable bytes follow it. False when the log ended
  // (or a read failed) first.
  bool ReadLogRun(uint32_t count, std::vector<uint8_t>& scratch, std::span<const uint8_t>& run) {
    if (end_ - position_ >= count) {
      run = {block_.get() + position_, count};
      position_ += count;
      return true;
    }
    if (!ReadLogBytes(count, scratch)) return false;
    scratch.resize(size_t{count} + kRunSlack);
    run = {scratch.data(), count};
    return true;
  }

  // Copies the next `count` bytes to `out` and passes over them when the
  // block holds them and `out` has room, the usual case for a structure block
  // or a short payload; reads nothing and gives false otherwise. The copy is
  // one fixed move where the block allows it, so the bytes of `out` behind
  // `count` mean nothing.
  template <size_t N>
  bool ReadHeldShort(uint32_t count, uint8_t (&out)[N]) {
    const size_t held = end_ - position_;
    if (count > N || held < count) return false;
    if (N <= kRunSlack || held >= N) {
      std::memcpy(out, block_.get() + position_, N);
    } else {
      std::memcpy(out, block_.get() + position_, count);
    }
    position_ += count;
    return true;
  }

  // Reads the next `count` bytes into memory that later reads leave alone:
  // `short_copy` when they fit there and the block holds them whole (see
  // ReadHeldShort), `scratch` (filled as by ReadLogBytes) otherwise. `bytes`
  // views the copy. False when the log ended (or a read failed) first.
  template <size_t N>
  bool ReadLogCopy(uint32_t count, uint8_t (&short_copy)[N], std::vector<uint8_t>& scratch,
                   std::span<const uint8_t>& bytes) {
    if (ReadHeldShort(count, short_copy)) {
      bytes = {short_copy, count};
      return true;
    }
    if (!ReadLogBytes(count, scratch)) return false;
    bytes = scratch;
    return true;
  }

  // The bytes that the block holds from the next unread one on, followed by
  // kRunSlack readable bytes; PassHeld then passes over those used.
  std::span<const uint8_t> Held() const { return {block_.get() + position_, end_ - position_}; }
  void PassHeld(size_t count) { position_ += count; }

  // Passes over the next `count` bytes. False when the log ended (or a read
  // failed) first.
  bool SkipLogBytes(uint32_t count);

  // Reads the rest of the log; gives how many bytes that was, and sets
  // `all_zero` when every one of them was zero.
  uint64_t DrainRest(bool& all_zero);

  // The file offset of the next unread byte.
  uint64_t offset() const { return consumed_before_ + position_; }
  // The errno of a failed read, 0 when the reads ended only at the end.
  int error() const { return source_.error(); }

 private:
  bool Refill();
  bool ReadSplitWord(uint32_t& value);

  ByteSource& source_;
  std::unique_ptr<uint8_t[]> block_;
  size_t block_size_;
  size_t position_ = 0;           // next unread byte in block_
  size_t end_ = 0;                // bytes held in block_
  uint64_t consumed_before_ = 0;  // file offset of block_[0]
};

}  // namespace callsift
