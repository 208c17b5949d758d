// Reading a log's next blocks while the current one is decoded: a thread of
// its own reads the source into spare blocks, which change hands with the
// reader's block instead of being copied. For sources whose reads never wait
// for a writer (regular files, and what is decompressed from them): a live
// source's wait must be seen by the thread that writes the report.
#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "decode/byte_source.h"

namespace callsift {

class BlockReadAhead {
 public:
  // Blocks read ahead and not yet taken, at most.
  static constexpr size_t kBlocksAhead = 2;

  // Reads `source` in blocks of `block_size` bytes into the kBlocksAhead
  // `spares`, and into each block handed back by Next. Nothing is read
  // before the first Next.
  BlockReadAhead(ByteSource& source, size_t block_size,
                 const std::array<uint8_t*, kBlocksAhead>& spares);
  // Waits for the read in progress, if any.
  ~BlockReadAhead() { Stop(); }
  BlockReadAhead(const BlockReadAhead&) = delete;
  BlockReadAhead& operator=(const BlockReadAhead&) = delete;

  // Takes `block` back and puts the next block read in its place; gives
  // what the source's Read gave for it, and for a failed read sets `error`
  // to the source's error as it stood right after that read. Once a read
  // gave 0 or an error, every later call gives that again and leaves `block`
  // as it is.
  ptrdiff_t Next(uint8_t*& block, int& error);

  // Waits for the read in progress, if any, and starts no other on the
  // thread: Next hands out the blocks already read, then reads the source
  // itself. The source is then free to be asked about by the caller.
  void Stop();

 private:
  struct Filled {
    uint8_t* block;
    ptrdiff_t got;
    int error;  // the source's error after a failed read, taken on the thread that read
  };
  void ReadBlocks();

  ByteSource& source_;
  const size_t block_size_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<uint8_t*> spare_;  // empty blocks for the thread
  std::deque<Filled> filled_;    // in the source's order
  bool stopping_ = false;
  bool last_read_ = false;  // the thread's last read is in filled_ or was taken
  ptrdiff_t last_got_ = 0;  // what the last read gave, once last_read_
  int last_error_ = 0;      // and the source's error after it
  std::thread thread_;
};

}  // namespace callsift
