// The record loop: every record from the reader's position to the end of
// the log or the first unknown ordinal, told to an output as it is read;
// and the walk over one record that it is built on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "decode/arg_walk.h"
#include "decode/call_filter.h"
#include "decode/call_log.h"
#include "decode/held_records.h"
#include "decode/loop_options.h"
#include "decode/record_header.h"
#include "decode/run_end.h"
#include "decode/verbose_walk.h"
#include "decode/walk_output.h"
#include "decode/walk_state.h"
#include "tables/call_catalogue.h"

namespace callsift {

namespace record_walk_detail {

// Tells an output that wants it where the record just walked ends in the
// log, its side blocks read: RecordEndsAt(offset), before EndRecord().
template <typename Output>
[[gnu::always_inline]] inline void TellRecordEnd(Output& out, uint64_t offset) {
  if constexpr (requires { out.RecordEndsAt(offset); }) out.RecordEndsAt(offset);
}

enum class RecordStatus { kDone, kHidden, kLogEnded, kUnknownOrdinal, kCut, kWriteFailed };

// A record whose payload is too long to be held (long_runs.h), from its
// payload on: its header is read, and it is known to be shown or not.
template <RecordOutput Output>
[[gnu::noinline]] RecordStatus WalkLongRecord(WalkState& state, Output& out,
                                              const LoopOptions& options, RecordFrame frame,
                                              uint32_t payload_length, bool shown) {
  const uint32_t ordinal = frame.ordinal;
  uint8_t head[kLongRunHead + kReadSlack] = {};
  LongTail tail;
  if (!ReadLongHead(state, payload_length, head, tail)) return RecordStatus::kCut;
  const std::span<const uint8_t> args(head + 4, kLongRunHead - 4);
  const SideBlockPlan& plan = kCallSideBlockPlans[ordinal];
  const bool blocks_follow = ShapeOfCall(ordinal).reads_side_blocks && LeadsToBlocks(plan, args);
  RunSpool spool;
  if (!shown) {
    // Its side blocks are still read, so that the walk stays in step.
    NullOutput hidden;
    if (PrepareTail<NullOutput>(state, tail, blocks_follow, spool)) {
      WalkArgumentStrings(state, hidden, plan, args);
    }
    return state.log_ended ? RecordStatus::kCut : RecordStatus::kHidden;
  }
  if (!PrepareTail<Output>(state, tail, blocks_follow, spool)) return RecordStatus::kCut;
  const CallEntry& call = LookUpCall(ordinal);
  frame.name = call.name;
  frame.payload = std::span<const uint8_t>(head, kLongRunHead);
  frame.has_leading = true;
  frame.leading = LoadLe32(head);
  out.BeginRecord(frame);
  if constexpr (StringsOnlyOutput<Output>) {
    WalkArgumentStrings(state, out, plan, args);
  } else {
    WalkLongRecordArguments(state, out, options.verbose, ordinal, call.descriptors, args, tail);
  }
  if (state.log_ended) {
    out.DropRecord();
    return RecordStatus::kCut;
  }
  state.blocks.ReleaseLarge();
  TellRecordEnd(out, state.log.offset());
  return out.EndRecord() ? RecordStatus::kDone : RecordStatus::kWriteFailed;
}

template <RecordOutput Output>
RecordStatus WalkRecord(WalkState& state, Output& out, const LoopOptions& options,
                        LoopResult& result) {
  LogReader& log = state.log;
  RecordFrame frame;
  frame.offset = log.offset();
  RecordHeader header;
  if (const std::span<const uint8_t> held = log.Held(); held.size() >= kRecordHeaderSize) {
    header = ReadRecordHeader(held.data());
    log.PassHeld(kRecordHeaderSize);
  } else {
    // Word by word where the buffer ends inside the header: a log that
    // ends there ends before the record, or cuts it.
    uint32_t words[4];
    WordRead word = log.Word();
    if (!word.ok()) return RecordStatus::kLogEnded;
    words[0] = word.value;
    for (size_t i = 1; i < 4; ++i) {
      word = log.Word();
      if (!word.ok()) return RecordStatus::kCut;
      words[i] = word.value;
      if (i == 2 && !IsKnownOrdinal(words[2])) {
        result.ordinal = words[2];
        result.zero_words = (words[0] | words[1] | words[2]) == 0;
        return RecordStatus::kUnknownOrdinal;
      }
    }
    header = {words[0], words[1], words[2], words[3]};
  }
  const uint32_t ordinal = header.ordinal;
  const uint32_t payload_length = header.payload_length;
  if (!IsKnownOrdinal(ordinal)) {
    result.ordinal = ordinal;
    result.zero_words = (header.word1 | header.word2 | header.ordinal | header.payload_length) == 0;
    return RecordStatus::kUnknownOrdinal;
  }
  const CallShape& shape = ShapeOfCall(ordinal);
  const bool shown = options.calls.Shows(ordinal);

  if (!shape.reads_side_blocks && (options.strings_only || !shown)) {
    // No side blocks, so nothing to show in this mode and nothing to read
    // behind the payload.
    return log.Skip(payload_length) == ReadStatus::kOk ? RecordStatus::kHidden : RecordStatus::kCut;
  }

  if (payload_length > kLongestHeldRun) [[unlikely]] {
    frame.word1 = header.word1;
    frame.word2 = header.word2;
    frame.ordinal = ordinal;
    return WalkLongRecord(state, out, options, frame, payload_length, shown);
  }

  // The side blocks are read while the arguments are walked, which may
  // refill the log's buffer: the payload of such a call is copied out of it
  // first. Nothing is read from the log while the other calls' arguments
  // are walked, so they are walked where they lie in the log's buffer.
  const BytesRead read =
      log.Bytes(payload_length, state.blocks.Payload(),
                shape.reads_side_blocks ? Lasting::kHeld : Lasting::kUntilNextRead);
  if (!read.ok()) return RecordStatus::kCut;
  const std::span<const uint8_t> bytes = read.bytes;

  const CallEntry& call = LookUpCall(ordinal);
  frame.word1 = header.word1;
  frame.word2 = header.word2;
  frame.ordinal = ordinal;
  frame.name = call.name;
  frame.payload = bytes;
  // A payload too short to hold its leading word: the leading word is left
  // out rather than made up, and the bytes that are there are leftovers.
  std::span<const ArgDescriptor> descriptors;
  std::span<const uint8_t> args = bytes;
  if (bytes.size() >= 4) {
    frame.has_leading = true;
    frame.leading = LoadLe32(bytes.data());
    descriptors = call.descriptors;
    args = bytes.subspan(4);
  }

  if (!shown) {
    // Still read the side blocks, so that the walk stays in step.
    NullOutput hidden;
    if (frame.has_leading) WalkArgumentStrings(state, hidden, kCallSideBlockPlans[ordinal], args);
    if (state.log_ended) return RecordStatus::kCut;
    state.blocks.ReleaseLarge();
    return RecordStatus::kHidden;
  }

  out.BeginRecord(frame);
  if constexpr (StringsOnlyOutput<Output>) {
    if (frame.has_leading) WalkArgumentStrings(state, out, kCallSideBlockPlans[ordinal], args);
  } else {
    // The verbose decoding reads the argument bytes behind a leading word.
    WalkRecordArguments(state, out, options.verbose && frame.has_leading, ordinal, descriptors,
                        args);
  }
  if (state.log_ended) {
    out.DropRecord();
    return RecordStatus::kCut;
  }
  if (shape.reads_side_blocks) state.blocks.ReleaseLarge();
  TellRecordEnd(out, log.offset());
  return out.EndRecord() ? RecordStatus::kDone : RecordStatus::kWriteFailed;
}

}  // namespace record_walk_detail

// What WalkNextRecord did.
enum class WalkStep {
  kTold,     // the record was told to the output
  kHidden,   // the record was read, but the call filter or strings-only mode hid it
  kStopped,  // no record: the result says why and where
};

// Reads the record at the reader's position and tells it to `out`. At the
// end of the log, a cut record, an unknown ordinal, a failed read or a failed
// write, gives kStopped with `result.end` (and for a cut record or an
// unknown ordinal, its offset and what was found; at the end, the bytes
// left over after the last record) set; `result.records` is
// left alone. Does not finish the output.
template <RecordOutput Output>
WalkStep WalkNextRecord(WalkState& state, Output& out, const LoopOptions& options,
                        LoopResult& result) {
  using record_walk_detail::RecordStatus;
  const uint64_t record_offset = state.log.offset();
  state.log_ended = false;
  state.spool_error = 0;
  state.depth = 0;
  const RecordStatus status = record_walk_detail::WalkRecord(state, out, options, result);
  if (status == RecordStatus::kDone || status == RecordStatus::kHidden) {
    state.blocks.ReleaseLargePayload();
    return status == RecordStatus::kDone ? WalkStep::kTold : WalkStep::kHidden;
  }
  if (status == RecordStatus::kWriteFailed) {
    result.end = LoopEnd::kWriteError;
  } else if (state.spool_error != 0) {
    result.end = LoopEnd::kReadError;
    result.spool_error = state.spool_error;
    result.record_offset = record_offset;
  } else if (state.log.error() != 0) {
    result.end = LoopEnd::kReadError;
  } else if (status == RecordStatus::kCut) {
    result.end = LoopEnd::kRecordCut;
    result.record_offset = record_offset;
  } else if (status == RecordStatus::kUnknownOrdinal) {
    result.end = LoopEnd::kUnknownOrdinal;
    result.record_offset = record_offset;
  } else {
    // Fewer bytes than a record's first word may follow the last record: the
    // log ends cleanly, and they are not reported.
    result.end = LoopEnd::kEndOfLog;
    result.record_offset = record_offset;
    result.trailing_bytes = static_cast<uint32_t>(state.log.offset() - record_offset);
  }
  return WalkStep::kStopped;
}

// Tells `out` every record from the reader's position on, and finishes it.
// With options.fast_path, runs of records that need no walk are handed over
// whole first (see TakeHeldRecords).
template <RecordOutput Output>
LoopResult RunRecordLoop(LogReader& log, Output& out, const LoopOptions& options) {
  BlockBuffers blocks;
  WalkState state{log, blocks};
  LoopResult result;
  uint64_t& records = options.records_so_far != nullptr ? *options.records_so_far : result.records;
  records = 0;
  // Between the ranges of records asked for, records are read as hidden,
  // unless the output is to see them all.
  const RecordRanges* const ranges =
      options.ranges != nullptr && options.ranges->Limits() ? options.ranges : nullptr;
  LoopOptions between;
  if (ranges != nullptr) {
    between = options;
    if (!options.tell_every_record) between.calls = CallFilter::Only({});
  }
  for (;;) {
    const LoopOptions* step = &options;
    uint64_t limit = UINT64_MAX;
    if (ranges != nullptr) {
      const RecordRanges::Stretch stretch = ranges->At(options.records_before + records + 1);
      if (stretch.count == 0) {
        result.end = LoopEnd::kRecordsDone;
        result.record_offset = log.offset();
        break;
      }
      limit = stretch.count;
      if (!stretch.inside) step = &between;
    }
    if (options.fast_path) {
      // Counted per run, off the runs' own loops.
      const uint64_t before = records;
      const bool written = TakeHeldRuns(log, out, *step, records, limit);
      result.records_taken_whole += records - before;
      if (!written) {
        result.end = LoopEnd::kWriteError;
        result.records = records;
        return result;
      }
      // The runs stopped at the edge of a range.
      if (records - before == limit) continue;
    }
    if (WalkNextRecord(state, out, *step, result) == WalkStep::kStopped) break;
    ++records;
  }
  result.records = records;
  if constexpr (requires { out.CutRecordShownInPart(); }) {
    result.cut_record_shown_in_part = out.CutRecordShownInPart();
  }
  if (result.end == LoopEnd::kWriteError) return result;
  if (!out.Finish()) result.end = LoopEnd::kWriteError;
  return result;
}

}  // namespace callsift
