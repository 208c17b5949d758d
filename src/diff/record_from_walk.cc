/*
 * Fills one DiffRecord from the verbose walk's callbacks. BeginRecord resets the record and opens
 * its own argument list; Number, Param, Raw and BeginRaw append arguments to the innermost open
 * list; BeginBlock and EndBlock nest a list under the last argument; String and the piece calls
 * attach contents to the last or new argument. EndRecord trims every reused list to this record's
 * size and marks it complete, while footprint sums the memory held.
 */
#include "diff/record_from_walk.h"

#include <algorithm>

#include "diff/record_key.h"
#include "tables/value_tables.h"

namespace callsift::diff {

// The order matters: a zero-width type is raw before any label test, a "...Handle" label wins over
// a side-block type, and "pBuffer" is a pointer while "p" or "param" are not.
CompareKind KindOfArgument(const ArgDescriptor& descriptor) {
  const std::string_view label = descriptor.label;
  if (ArgWidth(descriptor.type) == 0) return CompareKind::kRaw;
  if (label.ends_with("Handle")) return CompareKind::kHandle;
  if (LeadsToSideBlock(descriptor.type) ||
      (label.size() > 1 && label[0] == 'p' && label[1] >= 'A' && label[1] <= 'Z')) {
    return CompareKind::kPointer;
  }
  if (const NameTable* table = NameTableOf(descriptor.type)) {
    return table->rule == NameRule::kFlags ? CompareKind::kFlags : CompareKind::kEnum;
  }
  return CompareKind::kNumber;
}

// Booleans and NTSTATUS values compare as enums; any kind not listed compares as a number.
CompareKind KindOfParam(const ParamPrototype& param) {
  switch (param.kind) {
    case callsift::ValueKind::kHandle:
      return CompareKind::kHandle;
    case callsift::ValueKind::kPointer:
      return CompareKind::kPointer;
    case callsift::ValueKind::kFlags:
      return CompareKind::kFlags;
    case callsift::ValueKind::kEnum:
    case callsift::ValueKind::kBoolean:
    case callsift::ValueKind::kNtstatus:
      return CompareKind::kEnum;
    default:
      return CompareKind::kNumber;
  }
}

// Only one open list remains, with nothing used, so the elements held from earlier records are
// reused rather than freed; footprint restarts at the record's own size.
void RecordBuilder::BeginRecord(const RecordFrame& frame) {
  record_->offset = frame.offset;
  record_->ordinal = frame.ordinal;
  record_->name = frame.name;
  record_->word1 = frame.word1;
  record_->word2 = frame.word2;
  record_->has_leading = frame.has_leading;
  record_->leading = frame.leading;
  record_->carries_string = false;
  record_->footprint = sizeof(DiffRecord);
  call_ = &PrototypeOf(frame.ordinal);
  slot_offset_ = 0;
  open_.assign(1, OpenList{&record_->args, 0});
  complete_ = false;
  if (facts_ != nullptr) facts_->Begin(frame);
}

// The list grows only when every element is in use; otherwise the next old element is overwritten
// field by field, and bytes keeps its capacity.
DiffArg& RecordBuilder::NewArg(const ArgDescriptor& descriptor) {
  OpenList& list = open_.back();
  if (list.used == list.args->size()) list.args->emplace_back();
  DiffArg& arg = (*list.args)[list.used++];
  arg.descriptor = descriptor;
  arg.param = nullptr;
  arg.kind = KindOfArgument(descriptor);
  arg.value = 0;
  arg.width = 0;
  arg.names = nullptr;
  arg.verbose_names = nullptr;
  arg.has_block = false;
  arg.has_string = false;
  arg.bytes.clear();
  arg.full_length = 0;
  arg.content_hash = 0;
  arg.alias = AliasKind::kNone;
  arg.alias_number = 0;
  arg.alias_path = {};
  arg.alias_hash = 0;
  record_->footprint += sizeof(DiffArg);
  return arg;
}

// Drops elements left over from a larger earlier record: a record of 5 arguments built after one
// of 7 ends with 5.
void RecordBuilder::CloseList() {
  const OpenList& list = open_.back();
  list.args->resize(list.used);
}

void RecordBuilder::Number(const ArgDescriptor& descriptor, uint32_t value, size_t width) {
  DiffArg& arg = NewArg(descriptor);
  arg.value = value;
  arg.width = static_cast<uint8_t>(width);
  // Fields inside a block keep their descriptor's kind and do not move slot_offset_.
  if (open_.size() > 1) return;
  // A slot of the call's own list: the prototype's parameter at the same
  // byte position, if one of the slot's width starts there, tells its kind.
  // A slot that leads to a side block stays a pointer.
  const ParamPrototype* param = width == 4 ? ParamAt(*call_, slot_offset_) : nullptr;
  // The offset advances even when no parameter matched, so that later slots keep their true byte
  // positions.
  slot_offset_ += width;
  if (param != nullptr && param->width == 4 && !LeadsToSideBlock(descriptor.type)) {
    arg.kind = KindOfParam(*param);
  }
}

// The value is already in the argument; only the table is attached.
void RecordBuilder::Names(const NameTable& table, uint32_t /*value*/) { LastArg().names = &table; }

// The prototype sets the kind, overriding what NewArg took from the synthetic descriptor.
void RecordBuilder::Param(const ParamPrototype& param, uint64_t value) {
  DiffArg& arg = NewArg(ArgDescriptor{param.name, ArgUlong});
  arg.param = &param;
  arg.kind = KindOfParam(param);
  arg.value = value;
  arg.width = param.width;
  if (open_.size() == 1) slot_offset_ += param.width;
}

void RecordBuilder::VerboseNames(const VerboseNameTable& table, uint64_t /*value*/) {
  LastArg().verbose_names = &table;
}

// Needs an argument already in the innermost list; the block's fields become the list that later
// arguments go to.
void RecordBuilder::BeginBlock() {
  DiffArg& arg = LastArg();
  arg.has_block = true;
  open_.push_back(OpenList{&arg.fields, 0});
}

void RecordBuilder::EndBlock() {
  // With only the record's own list open this does nothing, so that list is never closed here.
  if (open_.size() <= 1) return;
  CloseList();
  open_.pop_back();
}

// The whole run is hashed and its length kept, so two long runs sharing their first kKeptBytes
// still differ.
void RecordBuilder::KeepBytes(DiffArg& arg, std::span<const uint8_t> bytes) {
  arg.full_length = bytes.size();
  arg.content_hash = HashBytes(bytes.data(), bytes.size(), 0xB17E5);
  const size_t kept = bytes.size() < kKeptBytes ? bytes.size() : kKeptBytes;
  arg.bytes.assign(reinterpret_cast<const char*>(bytes.data()), kept);
  record_->footprint += kept;
}

void RecordBuilder::String(std::string_view text) {
  if (facts_ != nullptr) facts_->String(text);
  DiffArg& arg = LastArg();
  arg.has_string = true;
  KeepBytes(arg, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
  record_->carries_string = true;
}

void RecordBuilder::Raw(const ArgDescriptor& descriptor, std::span<const uint8_t> bytes) {
  if (open_.size() == 1) slot_offset_ += bytes.size();
  KeepBytes(NewArg(descriptor), bytes);
}

// With 10 bytes of room left, a 30-byte piece keeps 10 and hashes all 30.
void RecordBuilder::KeepPiece(std::span<const uint8_t> bytes) {
  DiffArg& arg = *piece_arg_;
  piece_hash_.Add(bytes);
  if (arg.bytes.size() < kKeptBytes) {
    const size_t kept = std::min(bytes.size(), kKeptBytes - arg.bytes.size());
    arg.bytes.append(reinterpret_cast<const char*>(bytes.data()), kept);
    record_->footprint += kept;
  }
}

// The size is known up front, so it seeds the hash with the seed KeepBytes uses and advances the
// slot offset at once.
void RecordBuilder::BeginRaw(const ArgDescriptor& descriptor, uint64_t size) {
  if (open_.size() == 1) slot_offset_ += static_cast<size_t>(size);
  piece_arg_ = &NewArg(descriptor);
  piece_arg_->full_length = size;
  piece_hash_ = PieceHash(size, 0xB17E5);
}

void RecordBuilder::RawPiece(std::span<const uint8_t> bytes) { KeepPiece(bytes); }

void RecordBuilder::EndRaw() { piece_arg_->content_hash = piece_hash_.Finish(); }

// The hash of a string told in pieces, whose length is known only at its
// end, is of another kind than that of a string told whole: the two never
// have the same length (a text told in pieces is longer than any held).
void RecordBuilder::BeginString() {
  // The string belongs to the argument already made; its length starts at zero and is summed piece
  // by piece.
  if (facts_ != nullptr) facts_->BeginString();
  piece_arg_ = &LastArg();
  piece_arg_->has_string = true;
  piece_arg_->bytes.clear();
  piece_arg_->full_length = 0;
  piece_hash_ = PieceHash(0, 0x10A6B17E5);
  record_->carries_string = true;
}

void RecordBuilder::StringPiece(std::string_view text) {
  if (facts_ != nullptr) facts_->StringPiece(text);
  piece_arg_->full_length += text.size();
  KeepPiece({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

void RecordBuilder::EndString() {
  if (facts_ != nullptr) facts_->EndString();
  piece_arg_->content_hash = piece_hash_.Finish();
}

}  // namespace callsift::diff
