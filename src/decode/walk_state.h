// The state that one record's argument walk shares across its nesting levels.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "decode/call_log.h"

namespace callsift {

// The buffers of one nesting level of side blocks: a block of up to
// kReadSlack bytes is copied in one move, a longer one into the vector.
using BlockLevel = ByteRoom<kReadSlack>;

// Room for the payload of a call with side blocks (its words are a few dozen
// bytes), so that it is copied in one move.
using PayloadRoom = ByteRoom<64>;

// One reusable pair of buffers per nesting level of side blocks, so that
// blocks cost no allocation once their level has seen a block of that size;
// and the buffer of a payload that the log's buffer did not hold whole.
class BlockBuffers {
 public:
  PayloadRoom& Payload() { return payload_; }
  // Gives back the memory of an outsized payload once its record is done.
  void ReleaseLargePayload() {
    if (payload_.bytes.capacity() > kKeptCapacity) std::vector<uint8_t>().swap(payload_.bytes);
  }
  BlockLevel& Level(size_t depth) {
    if (depth < kNearLevels) return near_[depth];
    while (deeper_.size() <= depth - kNearLevels) deeper_.emplace_back();
    return deeper_[depth - kNearLevels];
  }
  // Gives back the memory of outsized blocks once their record is done.
  void ReleaseLarge() {
    for (BlockLevel& level : near_) Release(level);
    if (!deeper_.empty()) {
      for (BlockLevel& level : deeper_) Release(level);
    }
  }

 private:
  static constexpr size_t kKeptCapacity = size_t{1} << 20;
  static void Release(BlockLevel& level) {
    if (level.bytes.capacity() > kKeptCapacity) std::vector<uint8_t>().swap(level.bytes);
  }
  // The levels that the catalogue's structures reach (a string inside a
  // structure inside the arguments) lie at hand; deeper ones, which only
  // hostile logs reach, in a deque, which keeps them in place as it grows.
  static constexpr size_t kNearLevels = 4;
  std::array<BlockLevel, kNearLevels> near_;
  std::deque<BlockLevel> deeper_;
  PayloadRoom payload_;
};

struct WalkState {
  LogReader& log;
  BlockBuffers& blocks;
  size_t depth = 0;        // side blocks being walked around the current walk
  bool log_ended = false;  // a side block ran past the end of the log
  // The errno of a failure to set aside the bytes of a long run
  // (long_runs.h); log_ended is then set too.
  int spool_error = 0;
};

}  // namespace callsift
