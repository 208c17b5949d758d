// The record loop: every record from the reader's position to the end of
// the log or the first unknown ordinal, told to an output as it is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "decode/arg_walk.h"
#include "decode/call_filter.h"
#include "decode/call_log.h"
#include "decode/verbose_walk.h"
#include "decode/walk_output.h"
#include "decode/walk_state.h"
#include "tables/call_catalogue.h"

namespace callsift {

enum class LoopEnd {
  kEndOfLog,        // fewer than four bytes where a record would begin
  kUnknownOrdinal,  // an ordinal outside 1..371 ends the log
  kRecordCut,       // the log ended inside a record, which was not reported
  kReadError,       // reading the log failed
  kWriteError,      // writing the output failed
};

struct LoopResult {
  LoopEnd end = LoopEnd::kEndOfLog;
  // For kRecordCut and kUnknownOrdinal: the log offset of that record.
  uint64_t record_offset = 0;
  uint32_t ordinal = 0;  // for kUnknownOrdinal: the ordinal found there
  // For kUnknownOrdinal: the words read of that record were all zero.
  bool zero_words = false;
  uint64_t records = 0;  // complete records read, shown or not
};

struct LoopOptions {
  // Only calls that can carry a string are walked; outputs keep the records
  // that did carry one.
  bool strings_only = false;
  CallFilter calls;
  // When set, the loop counts the records it reads here as it goes, from
  // zero, so that a progress line can show them while the run lasts.
  uint64_t* records_so_far = nullptr;
  // Every call decoded by its prototype (see verbose_walk.h).
  bool verbose = false;
};

namespace record_walk_detail {

enum class RecordStatus { kDone, kHidden, kLogEnded, kUnknownOrdinal, kCut, kWriteFailed };

// A payload buffer above this size is given back once its record is done.
constexpr size_t kKeptPayloadCapacity = size_t{1} << 20;

template <RecordOutput Output>
RecordStatus WalkRecord(WalkState& state, Output& out, const LoopOptions& options,
                        std::vector<uint8_t>& payload, LoopResult& result) {
  LogReader& log = state.log;
  RecordFrame frame;
  frame.offset = log.offset();
  // The two header words, the ordinal and the payload length.
  uint32_t header[4];
  if (!log.ReadHeldWords(header, 4)) {
    if (!log.ReadLogWord(header[0])) return RecordStatus::kLogEnded;
    if (!log.ReadLogWord(header[1]) || !log.ReadLogWord(header[2])) return RecordStatus::kCut;
    if (!IsKnownOrdinal(header[2])) {
      result.ordinal = header[2];
      result.zero_words = (header[0] | header[1] | header[2]) == 0;
      return RecordStatus::kUnknownOrdinal;
    }
    if (!log.ReadLogWord(header[3])) return RecordStatus::kCut;
  }
  const uint32_t ordinal = header[2];
  const uint32_t payload_length = header[3];
  if (!IsKnownOrdinal(ordinal)) {
    result.ordinal = ordinal;
    result.zero_words = (header[0] | header[1] | header[2] | header[3]) == 0;
    return RecordStatus::kUnknownOrdinal;
  }
  const CallShape& shape = ShapeOfCall(ordinal);
  const bool shown = options.calls.Shows(ordinal);

  if (!shape.reads_side_blocks && (options.strings_only || !shown)) {
    // No side blocks, so nothing to show in this mode and nothing to read
    // behind the payload.
    return log.SkipLogBytes(payload_length) ? RecordStatus::kHidden : RecordStatus::kCut;
  }

  std::span<const uint8_t> bytes;
  // Room for the payload of a call with side blocks (its words are a few
  // dozen bytes), so that it is copied in one move.
  uint8_t short_payload[64];
  if (shape.reads_side_blocks) {
    // The side blocks are read while the arguments are walked, which may
    // refill the log's buffer: the payload is copied out of it first.
    if (!log.ReadLogCopy(payload_length, short_payload, payload, bytes)) return RecordStatus::kCut;
  } else {
    // Nothing is read from the log while these arguments are walked, so
    // they are walked where they lie in the log's buffer.
    if (!log.ReadLogRun(payload_length, payload, bytes)) return RecordStatus::kCut;
  }

  const CallEntry& call = LookUpCall(ordinal);
  frame.word1 = header[0];
  frame.word2 = header[1];
  frame.ordinal = ordinal;
  frame.name = call.name;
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
    WalkArguments(state, hidden, descriptors, args);
    if (state.log_ended) return RecordStatus::kCut;
    state.blocks.ReleaseLarge();
    return RecordStatus::kHidden;
  }

  out.BeginRecord(frame);
  // The verbose decoding reads the argument bytes behind a leading word.
  WalkRecordArguments(state, out, options.verbose && frame.has_leading, ordinal, descriptors, args);
  if (state.log_ended) {
    out.DropRecord();
    return RecordStatus::kCut;
  }
  if (shape.reads_side_blocks) state.blocks.ReleaseLarge();
  return out.EndRecord() ? RecordStatus::kDone : RecordStatus::kWriteFailed;
}

}  // namespace record_walk_detail

// Tells `out` every record from the reader's position on, and finishes it.
// An output may take runs of records of its own accord first, through
// `bool TakeRecordRun(LogReader&, const LoopOptions&, uint64_t& records)`.
template <RecordOutput Output>
LoopResult RunRecordLoop(LogReader& log, Output& out, const LoopOptions& options) {
  using record_walk_detail::RecordStatus;
  BlockBuffers blocks;
  WalkState state{log, blocks};
  std::vector<uint8_t> payload;
  LoopResult result;
  uint64_t& records = options.records_so_far != nullptr ? *options.records_so_far : result.records;
  records = 0;
  for (;;) {
    if constexpr (requires { out.TakeRecordRun(log, options, records); }) {
      if (!out.TakeRecordRun(log, options, records)) {
        result.end = LoopEnd::kWriteError;
        result.records = records;
        return result;
      }
    }
    const uint64_t record_offset = log.offset();
    state.log_ended = false;
    state.depth = 0;
    const RecordStatus status =
        record_walk_detail::WalkRecord(state, out, options, payload, result);
    if (status == RecordStatus::kDone || status == RecordStatus::kHidden) {
      ++records;
      if (payload.capacity() > record_walk_detail::kKeptPayloadCapacity) {
        std::vector<uint8_t>().swap(payload);
      }
      continue;
    }
    if (status == RecordStatus::kWriteFailed) {
      result.end = LoopEnd::kWriteError;
      result.records = records;
      return result;
    }
    if (log.error() != 0) {
      result.end = LoopEnd::kReadError;
    } else if (status == RecordStatus::kCut) {
      result.end = LoopEnd::kRecordCut;
      result.record_offset = record_offset;
    } else if (status == RecordStatus::kUnknownOrdinal) {
      result.end = LoopEnd::kUnknownOrdinal;
      result.record_offset = record_offset;
    } else {
      result.end = LoopEnd::kEndOfLog;
    }
    break;
  }
  result.records = records;
  if (!out.Finish()) result.end = LoopEnd::kWriteError;
  return result;
}

}  // namespace callsift
