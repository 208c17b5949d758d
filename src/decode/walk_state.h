// The state that one record's argument walk shares across its nesting levels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "decode/call_log.h"

namespace callsift {

// The buffers of one nesting level of side blocks.
struct BlockLevel {
  uint8_t short_block[LogReader::kRunSlack];  // a block of up to kRunSlack bytes
  std::vector<uint8_t> bytes;                 // any longer block
};

// One reusable pair of buffers per nesting level of side blocks, so that
// blocks cost no allocation once their level has seen a block of that size.
class BlockBuffers {
 public:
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
};

struct WalkState {
  LogReader& log;
  BlockBuffers& blocks;
  size_t depth = 0;        // side blocks being walked around the current walk
  bool log_ended = false;  // a side block ran past the end of the log
};

}  // namespace callsift
