// What a walk over a log is asked to do, beside the output it tells.
#pragma once

#include <cstdint>

#include "decode/call_filter.h"

namespace callsift {

struct LoopOptions {
  // Only calls that can carry a string are walked; outputs keep the records
  // that did carry one.
  bool strings_only = false;
  CallFilter calls;
  // When set, the loop counts the records it reads here as it goes, from
  // zero, so that a progress line can show them while the run lasts.
  uint64_t* records_so_far = nullptr;
  // Runs of records that the log's buffer holds whole are handed to an
  // output that takes them in one piece (see RawDumpOutput and
  // CallCountOutput). Off, every record takes the walk; the output is the
  // same byte for byte.
  bool fast_path = true;
  // Every call decoded by its prototype (see verbose_walk.h).
  bool verbose = false;
};

}  // namespace callsift
