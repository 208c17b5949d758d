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
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "decode/byte_source.h"
#include "decode/large_memory.h"
#include "decode/le_words.h"
#include "decode/read_ahead.h"

namespace callsift {

// How a read ended.
enum class ReadStatus : uint8_t {
  kOk,
  kEnded,      // the log ended before the first byte asked for
  kCut,        // the log ended after some of them
  kFailed,     // reading failed (see LogReader::error())
  kNoDataYet,  // a live source has nothing more for now
};

struct WordRead {
  uint32_t value = 0;
  ReadStatus status = ReadStatus::kOk;
  bool ok() const { return status == ReadStatus::kOk; }
};

struct BytesRead {
  std::span<const uint8_t> bytes;
  ReadStatus status = ReadStatus::kOk;
  bool ok() const { return status == ReadStatus::kOk; }
};

// Where LogReader::Bytes puts bytes it cannot hand out in place: up to N
// bytes copied in one fixed move, or any number in the growable buffer.
template <size_t N>
struct ByteRoom {
  uint8_t short_copy[N];
  std::vector<uint8_t> bytes;
};

// How long the bytes that LogReader::Bytes hands out must last.
enum class Lasting {
  kUntilNextRead,  // a view of the reader's buffer where it can be, followed by kReadSlack bytes
  kHeld,           // a copy in the room, which later reads leave alone
};

// Reads the log through one large block buffer, so that a record's fields
// cost no system call of their own. Each refill of the buffer is one read
// of the source, so a short read is decoded at once.
class LogReader {
 public:
  static constexpr size_t kDefaultBlockSize = size_t{1} << 20;
  static constexpr size_t kRunSlack = kReadSlack;

  explicit LogReader(ByteSource& source, size_t block_size = kDefaultBlockSize);

  ~LogReader();

  // From the first read on, the source's next blocks are read on a thread of
  // their own while this one is decoded. Only for a source whose reads never
  // wait for a writer, and whose reads nothing else makes meanwhile; called
  // after a read, it does nothing.
  void ReadAhead();
  // Ends the reading ahead: once it returns, the source is read by no other
  // thread, and may be asked about (its error, what it decompressed). Reads
  // go on correctly after it.
  void StopReadingAhead();

  // Positions the reader `offset` bytes from the start, before the first
  // read. A source that cannot seek is read and discarded up to there.
  void SkipTo(uint64_t target);

  // The next little-endian 32-bit word. When fewer than four bytes are left,
  // the bytes that were there are used up.
  WordRead Word() {
    if (end_ - position_ < 4) return SplitWord();
    const uint32_t value = LoadLe32(block_ + position_);
    position_ += 4;
    return {value, ReadStatus::kOk};
  }

  // The next `count` bytes, lasting as `lasting` asks; bytes that are not
  // handed out in place go to `room`. A view of the buffer is followed by
  // kReadSlack readable bytes; so is a copy in `room.bytes` made for one.
  // Memory grows only with the bytes that actually arrive, never with the
  // count that was asked for. Inlined into every walk that reads records,
  // whatever else the walk grows to hold.
  template <size_t N>
  [[gnu::always_inline]] BytesRead Bytes(uint32_t count, ByteRoom<N>& room,
                                         Lasting lasting = Lasting::kUntilNextRead) {
    const size_t held = end_ - position_;
    if (lasting == Lasting::kUntilNextRead) {
      if (held >= count) {
        const std::span<const uint8_t> bytes{block_ + position_, count};
        position_ += count;
        return {bytes, ReadStatus::kOk};
      }
      const ReadStatus status = CopyBytes(count, room.bytes);
      if (status != ReadStatus::kOk) return {{}, status};
      room.bytes.resize(size_t{count} + kReadSlack);
      return {{room.bytes.data(), count}, ReadStatus::kOk};
    }
    // Short bytes that the buffer holds whole are copied in one fixed move
    // where the buffer allows it; the bytes of the copy behind `count` mean
    // nothing.
    if (count <= N && held >= count) {
      if (N <= kReadSlack || held >= N) {
        std::memcpy(room.short_copy, block_ + position_, N);
      } else {
        std::memcpy(room.short_copy, block_ + position_, count);
      }
      position_ += count;
      return {{room.short_copy, count}, ReadStatus::kOk};
    }
    const ReadStatus status = CopyBytes(count, room.bytes);
    if (status != ReadStatus::kOk) return {{}, status};
    return {room.bytes, ReadStatus::kOk};
  }

  // Passes over the next `count` bytes.
  ReadStatus Skip(uint32_t count);

  // Copies the next `count` bytes to `out`, which has room for them: for
  // the pieces of a run too long to be held.
  ReadStatus CopyTo(uint8_t* out, size_t count);

  // False when the source's size is known and fewer than `count` bytes are
  // left of it: a run that long is cut, and can be known to be before it is
  // read.
  bool MayHold(uint64_t count) const {
    const std::optional<uint64_t> size = source_.size();
    return !size || (*size >= offset() && *size - offset() >= count);
  }

  // For the decoder's reads of whole records (a record's header, the runs
  // of records handed over whole): the bytes that the buffer holds from the
  // next unread one on, followed by kReadSlack readable bytes; PassHeld then
  // passes over those used.
  std::span<const uint8_t> Held() const { return {block_ + position_, end_ - position_}; }
  void PassHeld(size_t count) { position_ += count; }

  // Reads the rest of the log; gives how many bytes that was, and sets
  // `all_zero` when every one of them was zero.
  uint64_t DrainRest(bool& all_zero);

  // The file offset of the next unread byte.
  uint64_t offset() const { return consumed_before_ + position_; }
  // The errno of the failed read that ended the reading, 0 when the reads
  // ended only at the end. It is the source's error as it stood when that
  // read came back, whatever a thread reading ahead has met since.
  int error() const { return read_error_; }

 private:
  // One read of the source into the buffer; false when nothing arrived
  // (refill_status_ then says why).
  bool Refill();
  WordRead SplitWord();
  // Copies the next `count` bytes into `out`, replacing its content.
  ReadStatus CopyBytes(uint32_t count, std::vector<uint8_t>& out);
  // Why a read stopped short, when `took_some` of its bytes had arrived.
  ReadStatus ShortStatus(bool took_some) const {
    if (refill_status_ == ReadStatus::kEnded && took_some) return ReadStatus::kCut;
    return refill_status_;
  }

  ByteSource& source_;
  std::unique_ptr<BlockReadAhead> read_ahead_;
  LargeMemory block_memory_;
  uint8_t* block_;  // in block_memory_, or a block read ahead
  size_t block_size_;
  size_t position_ = 0;           // next unread byte in block_
  size_t end_ = 0;                // bytes held in block_
  uint64_t consumed_before_ = 0;  // file offset of block_[0]
  ReadStatus refill_status_ = ReadStatus::kEnded;
  int read_error_ = 0;
};

}  // namespace callsift
