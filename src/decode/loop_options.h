// What a walk over a log is asked to do, beside the output it tells.
#pragma once

#include <cstdint>

#include "decode/call_filter.h"
#include "decode/record_ranges.h"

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
  // When set and limiting, just the records in these ranges are told; the
  // others are read and passed over, and reading stops after the last range
  // (LoopEnd::kRecordsDone).
  const RecordRanges* ranges = nullptr;
  // The records between the ranges are told to the output too, which then
  // applies the ranges itself (an output that must see every record read).
  bool tell_every_record = false;
  // The records read before this loop began, by earlier loops of the same
  // run over a followed log: the ranges count from the first of them.
  uint64_t records_before = 0;
};

}  // namespace callsift
