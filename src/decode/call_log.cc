#include "decode/call_log.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace callsift {

LogReader::LogReader(ByteSource& source, size_t block_size)
    : source_(source),
      block_memory_(TakeLargeMemory(block_size + kRunSlack)),
      block_(static_cast<uint8_t*>(block_memory_.data())),
      block_size_(block_size) {
  // The slack behind the held bytes is kept zeroed, so that reads past a run
  // see set values; the memory comes zeroed.
}

// The thread reading ahead fills blocks in the reader's memory: it ends
// before the memory goes.
LogReader::~LogReader() { StopReadingAhead(); }

void LogReader::ReadAhead() {
  if (read_ahead_ || end_ != 0) return;
  // The blocks read ahead share the reader's memory, which the system hands
  // out in large pages: the blocks are made small enough for all of them to
  // fit in it (a little under 700 KiB each in one 2 MiB page), so that reading
  // ahead takes no memory of its own.
  constexpr size_t kBlocks = 1 + BlockReadAhead::kBlocksAhead;
  constexpr size_t kPage = 4096;
  const size_t share = block_memory_.size() / kBlocks;
  if (share > kRunSlack + kPage)
    block_size_ = std::min(block_size_, (share - kRunSlack) / kPage * kPage);
  if (kBlocks * (block_size_ + kRunSlack) > block_memory_.size()) {
    // Nothing is held yet: the reader's block may move.
    block_memory_ = TakeLargeMemory(kBlocks * (block_size_ + kRunSlack));
    block_ = static_cast<uint8_t*>(block_memory_.data());
  }
  std::array<uint8_t*, BlockReadAhead::kBlocksAhead> spares;
  for (size_t i = 0; i < spares.size(); ++i)
    spares[i] = block_ + (i + 1) * (block_size_ + kRunSlack);
  read_ahead_ = std::make_unique<BlockReadAhead>(source_, block_size_, spares);
}

void LogReader::StopReadingAhead() {
  if (read_ahead_) read_ahead_->Stop();
}

void LogReader::SkipTo(uint64_t target) {
  if (source_.Seek(target)) {
    consumed_before_ = target;
    return;
  }
  while (offset() < target && (position_ < end_ || Refill())) {
    position_ += static_cast<size_t>(std::min<uint64_t>(end_ - position_, target - offset()));
  }
}

bool LogReader::Refill() {
  consumed_before_ += end_;
  position_ = 0;
  end_ = 0;
  int error = 0;
  ptrdiff_t got = 0;
  if (read_ahead_) {
    got = read_ahead_->Next(block_, error);
  } else {
    got = source_.Read(block_, block_size_);
    if (got < 0 && got != ByteSource::kNoDataYet) error = source_.error();
  }
  end_ = got > 0 ? static_cast<size_t>(got) : 0;
  std::memset(block_ + end_, 0, kRunSlack);
  if (got > 0) return true;
  refill_status_ = got == 0                        ? ReadStatus::kEnded
                   : got == ByteSource::kNoDataYet ? ReadStatus::kNoDataYet
                                                   : ReadStatus::kFailed;
  if (refill_status_ == ReadStatus::kFailed) read_error_ = error != 0 ? error : EIO;
  return false;
}

WordRead LogReader::SplitWord() {
  uint8_t bytes[4];
  for (size_t i = 0; i < 4; ++i) {
    if (position_ == end_ && !Refill()) return {0, ShortStatus(i > 0)};
    bytes[i] = block_[position_++];
  }
  return {LoadLe32(bytes), ReadStatus::kOk};
}

ReadStatus LogReader::CopyBytes(uint32_t count, std::vector<uint8_t>& out) {
  if (end_ - position_ >= count) {
    const uint8_t* from = block_ + position_;
    out.assign(from, from + count);
    position_ += count;
    return ReadStatus::kOk;
  }
  out.clear();
  size_t left = count;
  while (left > 0) {
    if (position_ == end_ && !Refill()) return ShortStatus(left < count);
    const size_t take = std::min(left, end_ - position_);
    const uint8_t* from = block_ + position_;
    out.insert(out.end(), from, from + take);
    position_ += take;
    left -= take;
  }
  return ReadStatus::kOk;
}

uint64_t LogReader::DrainRest(bool& all_zero) {
  const uint64_t start = offset();
  all_zero = true;
  while (position_ < end_ || Refill()) {
    if (all_zero) {
      for (size_t i = position_; i < end_; ++i) {
        if (block_[i] != 0) {
          all_zero = false;
          break;
        }
      }
    }
    position_ = end_;
  }
  return offset() - start;
}

ReadStatus LogReader::CopyTo(uint8_t* out, size_t count) {
  size_t left = count;
  while (left > 0) {
    if (position_ == end_ && !Refill()) return ShortStatus(left < count);
    const size_t take = std::min(left, end_ - position_);
    std::memcpy(out, block_ + position_, take);
    out += take;
    position_ += take;
    left -= take;
  }
  return ReadStatus::kOk;
}

ReadStatus LogReader::Skip(uint32_t count) {
  size_t left = count;
  while (left > 0) {
    if (position_ == end_ && !Refill()) return ShortStatus(left < count);
    const size_t take = std::min(left, end_ - position_);
    position_ += take;
    left -= take;
  }
  return ReadStatus::kOk;
}

}  // namespace callsift
