// The state that one record's argument walk shares across its nesting levels.
#pragma once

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
    while (levels_.size() <= depth) levels_.emplace_back();
    return levels_[depth];
  }
  // Gives back the memory of outsized blocks once their record is done.
  void ReleaseLarge() {
    for (BlockLevel& level : levels_) {
      if (level.bytes.capacity() > kKeptCapacity) std::vector<uint8_t>().swap(level.bytes);
    }
  }

 private:
  static constexpr size_t kKeptCapacity = size_t{1} << 20;
  std::deque<BlockLevel> levels_;  // a deque keeps levels in place as it grows
  PayloadRoom payload_;
};

struct WalkState {
  LogReader& log;
  BlockBuffers& blocks;
  size_t depth = 0;        // side blocks being walked around the current walk
  bool log_ended = false;  // a side block ran past the end of the log
};

}  // namespace callsift
