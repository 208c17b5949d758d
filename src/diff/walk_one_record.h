// Walks one record of a log into an output: the single point where the
// comparison reaches into the record loop's walk.
#pragma once

#include <cstdint>
#include <vector>

#include "decode/record_walk.h"
#include "decode/walk_output.h"
#include "decode/walk_state.h"

namespace callsift::diff {

using OneRecordStatus = record_walk_detail::RecordStatus;

// The walk of one record from the reader's position: kDone when `out` was
// told the record, kHidden when the options left it out, or how the log
// ended. `payload` is the record's buffer, kept between calls.
template <RecordOutput Output>
OneRecordStatus WalkOneRecord(WalkState& state, Output& out, const LoopOptions& options,
                              std::vector<uint8_t>& payload, LoopResult& result) {
  state.log_ended = false;
  state.depth = 0;
  const OneRecordStatus status =
      record_walk_detail::WalkRecord(state, out, options, payload, result);
  if (payload.capacity() > record_walk_detail::kKeptPayloadCapacity) {
    std::vector<uint8_t>().swap(payload);
  }
  return status;
}

}  // namespace callsift::diff
