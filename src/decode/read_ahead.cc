#include "decode/read_ahead.h"

#include <system_error>
#include <utility>

namespace callsift {

BlockReadAhead::BlockReadAhead(ByteSource& source, size_t block_size,
                               const std::array<uint8_t*, kBlocksAhead>& spares)
    : source_(source), block_size_(block_size), spare_(spares.begin(), spares.end()) {}

void BlockReadAhead::ReadBlocks() {
  for (;;) {
    uint8_t* block = nullptr;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return stopping_ || !spare_.empty(); });
      if (stopping_) return;
      block = spare_.back();
      spare_.pop_back();
    }
    const ptrdiff_t got = source_.Read(block, block_size_);
    // The source's error goes with the read it belongs to: the reader may
    // still be decoding blocks from before it.
    const int error = got < 0 ? source_.error() : 0;
    std::lock_guard lock(mutex_);
    filled_.push_back({block, got, error});
    changed_.notify_all();
    if (got <= 0) {
      // The end of the source, or an error: nothing more is read.
      last_read_ = true;
      last_got_ = got;
      last_error_ = error;
      return;
    }
  }
}

ptrdiff_t BlockReadAhead::Next(uint8_t*& block, int& error) {
  std::unique_lock lock(mutex_);
  if (!thread_.joinable() && !stopping_ && !last_read_) {
    try {
      thread_ = std::thread([this] { ReadBlocks(); });
    } catch (const std::system_error&) {
      // No thread to be had: the blocks are read here, one by one.
      stopping_ = true;
    }
  }
  changed_.wait(lock, [this] { return !filled_.empty() || stopping_ || last_read_; });
  if (filled_.empty()) {
    if (last_read_) {
      error = last_error_;
      return last_got_;
    }
    // Stopped: the thread reads no more, and the source is read here.
    lock.unlock();
    const ptrdiff_t got = source_.Read(block, block_size_);
    if (got < 0) error = source_.error();
    return got;
  }
  const Filled next = filled_.front();
  filled_.pop_front();
  // The block of a read that gave nothing holds nothing; the caller keeps
  // its own.
  if (next.got <= 0) {
    error = next.error;
    return next.got;
  }
  spare_.push_back(block);
  block = next.block;
  changed_.notify_all();
  return next.got;
}

void BlockReadAhead::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    changed_.notify_all();
  }
  if (thread_.joinable()) thread_.join();
}

}  // namespace callsift
