// What the walk over a log tells an output format. The walk reads records,
// arguments and side blocks and names the pieces it meets; an output writes
// them in its own syntax (the text report, JSON Lines) or counts them (the
// summary). Punctuation lives in the outputs, never in the walk.
//
// Outputs are template parameters of the walk, so that in the hot path the
// calls are inlined.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "decode/le_words.h"
#include "tables/arg_types.h"

namespace callsift {

// The fixed part of a record: where it lies, its header words, the call,
// and its payload. The walk and the run of held records hand out the same
// frame.
struct RecordFrame {
  uint64_t offset = 0;  // of the record's first byte in the log
  uint32_t word1 = 0;
  uint32_t word2 = 0;
  bool has_leading = false;  // the payload holds a leading word
  uint32_t leading = 0;
  uint32_t ordinal = 0;
  std::string_view name;
  // The whole payload, leading word included; followed by kReadSlack
  // readable bytes. It lasts until the next read of the log.
  std::span<const uint8_t> payload;
};

// The operations, in the order the walk makes them for one record:
//   BeginRecord(frame)
//   then for each argument, with Separator() between two of them:
//     Number(descriptor, value, width)     a fixed-width argument (1, 2 or 4 bytes),
//       Names(table, value)                then its names, for a named type,
//       BeginBlock() ... EndBlock()        or the structure block it points to, whose
//                                          fields are arguments in turn,
//       String(text)                       or the string block it points to;
//     Raw(descriptor, bytes)               a raw dump, possibly empty
//   where a raw dump or a string is too long to be held (long_runs.h), it
//   is told in pieces instead, as it is read:
//     BeginRaw(descriptor, size)           a raw dump of `size` bytes,
//       RawPiece(bytes)...                 its bytes in order, in pieces of a
//                                          multiple of eight bytes but the last,
//       EndRaw()                           each followed by kReadSlack readable bytes;
//     BeginString()                        after a pointer's value: its string,
//       StringPiece(text)...               the text in order,
//       EndString()
//   then EndRecord(), which gives false when the output could not be written,
//   or DropRecord() when the log ended inside the record.
// Finish() ends the run and gives false when the output could not be written.
template <typename T>
concept ArgumentOutput = requires(T out, const ArgDescriptor& descriptor, uint32_t value,
                                  size_t width, const NameTable& table,
                                  std::span<const uint8_t> bytes, std::string_view text) {
  out.Number(descriptor, value, width);
  out.Names(table, value);
  out.BeginBlock();
  out.EndBlock();
  out.String(text);
  out.Raw(descriptor, bytes);
  out.Separator();
  out.BeginRaw(descriptor, uint64_t{0});
  out.RawPiece(bytes);
  out.EndRaw();
  out.BeginString();
  out.StringPiece(text);
  out.EndString();
};

template <typename T>
concept RecordOutput = ArgumentOutput<T> && requires(T out, const RecordFrame& frame) {
  out.BeginRecord(frame);
  { out.EndRecord() } -> std::same_as<bool>;
  out.DropRecord();
  { out.Finish() } -> std::same_as<bool>;
};

// Optional: whole records handed over in one piece. Between BeginRun() and
// EndRun() the walk may offer records of a call whose argument list is one
// raw dump and whose payload holds a leading word, through
//   RawDumpRecord(frame, args)   args: the dump's bytes, behind the leading word,
//                                followed by kReadSlack readable bytes;
// it gives true when the record was written and false when the output would
// rather have it walked (the walk then tells it the usual way, after
// EndRun()). The records offered are shown ones: the walk has applied the
// call filter and the strings-only rule. EndRun() gives false when the
// output could not be written.
template <typename T>
concept RawDumpOutput = requires(T out, const RecordFrame& frame, std::span<const uint8_t> args) {
  out.BeginRun();
  { out.RawDumpRecord(frame, args) } -> std::same_as<bool>;
  { out.EndRun() } -> std::same_as<bool>;
};

// Optional: an output that only counts records by their call for those
// without side blocks (which carry no string) is handed each such shown
// record as CountCall(frame), between BeginRun() and EndRun(), instead of
// its arguments.
template <typename T>
concept CallCountOutput = requires(T out, const RecordFrame& frame) {
  out.BeginRun();
  out.CountCall(frame);
  { out.EndRun() } -> std::same_as<bool>;
};

// Optional: an output that counts calls (CallCountOutput) and takes of a
// record's arguments nothing but its strings (StringsOnlyOutput) is handed
// the shown records with side blocks whole as well, between BeginRun() and
// EndRun(), when the log's buffer holds their side blocks whole, through
//   StringsRecord(frame, strings)   strings: the record's strings in the
//                                   order the log holds them, as String()
//                                   would have told them;
// the views last until EndRun(), not beyond. In strings-only mode a record
// without strings is handed over too, as the walk tells it.
template <typename T>
concept HeldStringsOutput = CallCountOutput<T> &&
    requires(T out, const RecordFrame& frame, std::span<const std::string_view> strings) {
  requires T::kTakesStringsOnly;
  out.StringsRecord(frame, strings);
};

// Optional: an output that takes of a record's arguments nothing but the
// strings behind them says so with `static constexpr bool
// kTakesStringsOnly = true`. The walk then tells it BeginRecord(frame),
// String(text) for each string in the order the log holds them, and
// EndRecord() or DropRecord(); it reads the other arguments only as far as
// it must to follow their side blocks.
template <typename T>
concept StringsOnlyOutput = RecordOutput<T> && requires {
  requires T::kTakesStringsOnly;
};

// Takes every operation and writes nothing: the walk over records that a
// call filter leaves out, which must still read their side blocks.
struct NullOutput {
  void BeginRecord(const RecordFrame&) {}
  void Number(const ArgDescriptor&, uint32_t, size_t) {}
  void Names(const NameTable&, uint32_t) {}
  void BeginBlock() {}
  void EndBlock() {}
  void String(std::string_view) {}
  void Raw(const ArgDescriptor&, std::span<const uint8_t>) {}
  void Separator() {}
  void BeginRaw(const ArgDescriptor&, uint64_t) {}
  void RawPiece(std::span<const uint8_t>) {}
  void EndRaw() {}
  void BeginString() {}
  void StringPiece(std::string_view) {}
  void EndString() {}
  bool EndRecord() { return true; }
  void DropRecord() {}
  bool Finish() { return true; }
};
static_assert(RecordOutput<NullOutput>);

}  // namespace callsift
