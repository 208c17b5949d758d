// Runs of whole records straight from the log's buffer: the bulk of a log is
// handed to the output this way, with the read position in a local, instead
// of through the walk one record at a time. The call filter and the
// strings-only rule are applied here, once for every output. The runs the
// verbose decoding takes are here too, and TakeHeldRuns, which the record
// loop calls, takes the runs by turns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "decode/arg_walk.h"
#include "decode/call_log.h"
#include "decode/loop_options.h"
#include "decode/record_header.h"
#include "decode/verbose_walk.h"
#include "decode/walk_output.h"
#include "tables/call_catalogue.h"
#include "tables/call_prototypes.h"

namespace callsift {

// The record at `in`, if the buffer up to `in_end` holds its header and
// payload, its call is known and reads side blocks, and those blocks lie
// whole in the buffer too: its strings are handed to `out` when the call is
// shown, and the end of the record is given. Otherwise nullptr, and the
// walk reads it. `in_offset` is the log offset of `in`. Kept out of the
// run's loop, which it would crowd.
template <HeldStringsOutput Output>
[[gnu::noinline]] const uint8_t* TakeStringsRecord(Output& out, const LoopOptions& options,
                                                   const uint8_t* in, const uint8_t* in_end,
                                                   uint64_t in_offset) {
  if (in_end - in < static_cast<ptrdiff_t>(kRecordHeaderSize)) return nullptr;
  const RecordHeader header = ReadRecordHeader(in);
  const uint32_t ordinal = header.ordinal;
  const uint32_t payload_length = header.payload_length;
  if (!IsKnownOrdinal(ordinal) ||
      payload_length > static_cast<size_t>(in_end - in) - kRecordHeaderSize ||
      !ShapeOfCall(ordinal).reads_side_blocks) {
    return nullptr;
  }
  const std::span<const uint8_t> payload{in + kRecordHeaderSize, payload_length};
  const uint8_t* next = payload.data() + payload.size();
  HeldStrings strings;
  // A payload too short for its leading word leads to no side block.
  if (payload_length >= 4 &&
      !WalkHeldStrings(kCallSideBlockPlans[ordinal], payload.subspan(4), next, in_end, strings)) {
    return nullptr;
  }
  if (options.calls.ShowsEveryCall() || options.calls.Shows(ordinal)) {
    RecordFrame frame;
    frame.offset = in_offset;
    frame.word1 = header.word1;
    frame.word2 = header.word2;
    frame.ordinal = ordinal;
    frame.payload = payload;
    frame.has_leading = payload_length >= 4;
    frame.leading = frame.has_leading ? LoadLe32(payload.data()) : 0;
    out.StringsRecord(frame, std::span<const std::string_view>(strings.texts, strings.count));
  }
  return next;
}

// Hands `out` the records ahead that need no walk, for as long as the buffer
// holds each whole, its call is known and reads no side blocks, and the
// output takes it: hidden records are passed over, shown ones go to
// CountCall or RawDumpRecord. An output that takes strings alone
// (HeldStringsOutput) takes records with side blocks too, for as long as
// the buffer holds those blocks whole, through StringsRecord. Passes over the
// records taken and counts them into `records`; takes `limit` records at
// most. Gives false when the output could not be written.
template <RecordOutput Output>
bool TakeHeldRecords(LogReader& log, Output& out, const LoopOptions& options, uint64_t& records,
                     uint64_t limit) {
  constexpr bool kCounts = CallCountOutput<Output>;
  constexpr bool kRawDumps = RawDumpOutput<Output>;
  const std::span<const uint8_t> held = log.Held();
  const uint64_t held_offset = log.offset();
  const uint8_t* in = held.data();
  const uint8_t* const in_end = in + held.size();
  const bool every_call = options.calls.ShowsEveryCall();
  const bool strings_only = options.strings_only;
  const bool verbose = options.verbose;
  uint64_t taken = 0;
  // Where records are only counted, a run is long and its loop short: the
  // breaks are kept off its path. Elsewhere the compiler lays it out.
  const auto Rare = [](bool condition) -> bool {
    if constexpr (kCounts) return __builtin_expect(condition, false);
    return condition;
  };
  if constexpr (kCounts || kRawDumps) out.BeginRun();
  for (;;) {
    // The records without side blocks, the bulk of a log, in a loop of
    // their own.
    for (;;) {
      if (Rare(taken == limit)) break;
      // The header is read before it is known to be held whole: the
      // buffer's slack stands behind its end, and a header cut short fails
      // the test of the whole record all the same.
      const RecordHeader header = ReadRecordHeader(in);
      const uint32_t ordinal = header.ordinal;
      const uint32_t payload_length = header.payload_length;
      const size_t record_size = header.record_size();
      if (Rare(static_cast<size_t>(in_end - in) < record_size)) break;
      if (Rare(!IsKnownOrdinal(ordinal))) break;
      const CallShape& shape = ShapeOfCall(ordinal);
      if (Rare(shape.reads_side_blocks)) break;
      // Without side blocks a record carries no string: strings-only mode
      // shows none of them.
      if (!strings_only && (every_call || options.calls.Shows(ordinal))) {
        RecordFrame frame;
        frame.offset = held_offset + static_cast<uint64_t>(in - held.data());
        frame.word1 = header.word1;
        frame.word2 = header.word2;
        frame.ordinal = ordinal;
        frame.payload = {in + kRecordHeaderSize, payload_length};
        if constexpr (kCounts) {
          out.CountCall(frame);
        } else if constexpr (kRawDumps) {
          if (!shape.one_raw_dump || payload_length < 4) break;
          // The verbose decoding shows the same raw dump only where the
          // bytes fit no prototype; any other record is decoded by the walk.
          if (verbose && PrototypeOf(ordinal).FitsArgumentBytes(payload_length - 4)) break;
          frame.has_leading = true;
          frame.leading = LoadLe32(frame.payload.data());
          frame.name = LookUpCall(ordinal).name;
          if (!out.RawDumpRecord(frame, frame.payload.subspan(4))) break;
        } else {
          break;
        }
      }
      in += record_size;
      ++taken;
    }
    if constexpr (HeldStringsOutput<Output>) {
      if (taken == limit) break;
      const uint64_t in_offset = held_offset + static_cast<uint64_t>(in - held.data());
      if (const uint8_t* const next = TakeStringsRecord(out, options, in, in_end, in_offset)) {
        in = next;
        ++taken;
        continue;
      }
    }
    break;
  }
  log.PassHeld(static_cast<size_t>(in - held.data()));
  records += taken;
  if constexpr (kCounts || kRawDumps) return out.EndRun();
  return true;
}

// The verbose fast path for the bulk of a log: tells `out` the records
// ahead that the verbose decoding decodes by their prototype (calls without
// a list of their own, so without side blocks, whose bytes fit), for as long
// as the log's buffer holds each whole, straight from the buffer. The others
// are left to the classic fast path, which shows them as the verbose
// decoding does, or to the walk. Counts the records taken into `records`,
// `limit` at most; gives false when the output could not be written.
template <VerboseOutput Output>
bool TakeVerboseRecords(LogReader& log, Output& out, const LoopOptions& options, uint64_t& records,
                        uint64_t limit) {
  const std::span<const uint8_t> held = log.Held();
  const uint64_t held_offset = log.offset();
  const uint8_t* in = held.data();
  const uint8_t* const in_end = in + held.size();
  const bool every_call = options.calls.ShowsEveryCall();
  bool written = true;
  for (uint64_t taken = 0;
       taken < limit && in_end - in >= static_cast<ptrdiff_t>(kRecordHeaderSize); ++taken) {
    const RecordHeader header = ReadRecordHeader(in);
    const uint32_t ordinal = header.ordinal;
    const uint32_t payload_length = header.payload_length;
    if (!IsKnownOrdinal(ordinal) ||
        payload_length > static_cast<size_t>(in_end - in) - kRecordHeaderSize ||
        payload_length < 4 || !ShapeOfCall(ordinal).one_raw_dump ||
        !(every_call || options.calls.Shows(ordinal))) {
      break;
    }
    const CallPrototype& call = PrototypeOf(ordinal);
    if (!call.FitsArgumentBytes(payload_length - 4)) break;
    RecordFrame frame;
    frame.offset = held_offset + static_cast<uint64_t>(in - held.data());
    frame.word1 = header.word1;
    frame.word2 = header.word2;
    frame.ordinal = ordinal;
    frame.name = call.name;
    frame.payload = {in + kRecordHeaderSize, payload_length};
    frame.has_leading = true;
    frame.leading = LoadLe32(frame.payload.data());
    // An output that writes such a record whole is handed it so.
    if constexpr (requires { out.PrototypeRecord(frame, call, frame.payload.subspan(4)); }) {
      in += header.record_size();
      ++records;
      if (!out.PrototypeRecord(frame, call, frame.payload.subspan(4))) {
        written = false;
        break;
      }
    } else {
      out.BeginRecord(frame);
      DecodeByPrototype(out, call, frame.payload.subspan(4));
      in += header.record_size();
      ++records;
      if (!out.EndRecord()) {
        written = false;
        break;
      }
    }
  }
  log.PassHeld(static_cast<size_t>(in - held.data()));
  return written;
}

// The runs of records that need no walk: the outputs' own runs (see
// TakeHeldRecords), and under the verbose decoding the records it decodes,
// by turns, until neither takes a record or `limit` records are taken. Gives
// false when the output could not be written.
template <RecordOutput Output>
bool TakeHeldRuns(LogReader& log, Output& out, const LoopOptions& options, uint64_t& records,
                  uint64_t limit) {
  if constexpr (VerboseOutput<Output>) {
    if (options.verbose && !options.strings_only) {
      const uint64_t start = records;
      for (;;) {
        const uint64_t before = records;
        if (!TakeHeldRecords(log, out, options, records, limit - (records - start)) ||
            !TakeVerboseRecords(log, out, options, records, limit - (records - start))) {
          return false;
        }
        if (records == before || records - start == limit) return true;
      }
    }
  }
  return TakeHeldRecords(log, out, options, records, limit);
}

}  // namespace callsift
