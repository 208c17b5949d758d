// Builds the comparison's record from the verbose decoding: each argument
// becomes a value with a kind. A parameter decoded by its prototype takes
// the kind of its type; a slot of a call's own list takes the kind of the
// prototype's parameter at its byte position, and otherwise is told by its
// descriptor: pointers and handles by their labels ("p..." and "...Handle")
// and by the types that lead to side blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "decode/file_facts_output.h"
#include "decode/verbose_walk.h"
#include "decode/walk_output.h"
#include "diff/diff_record.h"
#include "diff/record_key.h"
#include "tables/call_prototypes.h"

namespace callsift::diff {

// How the comparison takes an argument with this descriptor.
CompareKind KindOfArgument(const ArgDescriptor& descriptor);
// How the comparison takes a prototype's parameter.
CompareKind KindOfParam(const ParamPrototype& param);

// A record output that fills one DiffRecord per record. The record's
// argument lists are refilled in place, so that a record used again costs
// no allocation for arguments of the sizes it has held before.
class RecordBuilder {
 public:
  // `facts`, when given, gathers what the handle rule reads of each record.
  explicit RecordBuilder(DiffRecord& record, RecordFileFacts* facts = nullptr)
      : record_(&record), facts_(facts) {}
  // The next record is built into `record`: a builder kept from record to
  // record keeps its own memory.
  void Retarget(DiffRecord& record) { record_ = &record; }

  void BeginRecord(const RecordFrame& frame);
  void Number(const ArgDescriptor& descriptor, uint32_t value, size_t width);
  void Names(const NameTable& table, uint32_t value);
  void Param(const ParamPrototype& param, uint64_t value);
  void VerboseNames(const VerboseNameTable& table, uint64_t value);
  void BeginBlock();
  void EndBlock();
  void String(std::string_view text);
  void Raw(const ArgDescriptor& descriptor, std::span<const uint8_t> bytes);
  void Separator() {}
  // A run too long to be held, told in pieces: its first kKeptBytes kept,
  // and all of it hashed as it passes, as KeepBytes would.
  void BeginRaw(const ArgDescriptor& descriptor, uint64_t size);
  void RawPiece(std::span<const uint8_t> bytes);
  void EndRaw();
  void BeginString();
  void StringPiece(std::string_view text);
  void EndString();
  bool EndRecord() {
    CloseList();
    complete_ = true;
    return true;
  }
  void DropRecord() { complete_ = false; }
  bool Finish() { return true; }

  // The last record was told whole.
  bool complete() const { return complete_; }

 private:
  struct OpenList {
    std::vector<DiffArg>* args;
    size_t used;  // the arguments of this record in it so far
  };
  DiffArg& NewArg(const ArgDescriptor& descriptor);
  DiffArg& LastArg() { return (*open_.back().args)[open_.back().used - 1]; }
  // Drops what the innermost list held beyond this record's arguments.
  void CloseList();
  void KeepBytes(DiffArg& arg, std::span<const uint8_t> bytes);

  // The argument of the run being told in pieces, and its hash so far.
  DiffArg* piece_arg_ = nullptr;
  PieceHash piece_hash_{0, 0};
  void KeepPiece(std::span<const uint8_t> bytes);

  DiffRecord* record_;
  RecordFileFacts* facts_;
  const CallPrototype* call_ = nullptr;  // the record's call
  size_t slot_offset_ = 0;               // argument bytes before the next slot of the call
  std::vector<OpenList> open_;           // the argument lists being filled
  bool complete_ = false;
};
static_assert(VerboseOutput<RecordBuilder>);

}  // namespace callsift::diff
