// What the files view takes of a record, gathered from the walk's
// operations: its call, its argument bytes and its first string. An output
// that writes records keeps a RecordFileFacts beside its own work and hands
// it the same operations; FileFactsOutput is an output that does nothing
// else, for a pass over a log that only fills a FileActivity.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "decode/file_activity.h"
#include "decode/file_calls.h"
#include "decode/walk_output.h"

namespace callsift {

class RecordFileFacts {
 public:
  // Argument bytes kept of a record: every parameter a file call has lies
  // in its first 40, and a record too long to be held is told with its
  // first 252.
  static constexpr size_t kArgBytes = 252;

  // `string_bytes`: the most of the first string kept. One byte beyond the
  // path book's longest path is enough to know that a path is too long.
  explicit RecordFileFacts(size_t string_bytes = PathBookLimits{}.max_path_bytes + 1)
      : string_bytes_(string_bytes) {}

  // A record begins. Gives whether its call matters to the files view at
  // all: if not, the rest of its operations are passed over cheaply.
  bool Begin(const RecordFrame& frame) {
    ordinal_ = frame.ordinal;
    active_ = FileCallFactsOf(frame.ordinal).role != FileCallRole::kNone;
    string_state_ = StringState::kNone;
    args_size_ = 0;
    if (!active_) return false;
    // The arguments lie behind the leading word; a payload too short for
    // one has none that the decoding reads.
    if (frame.payload.size() >= 4) {
      args_size_ = std::min(frame.payload.size() - 4, kArgBytes);
      std::memcpy(args_, frame.payload.data() + 4, args_size_);
    }
    return true;
  }
  void String(std::string_view text) {
    if (!active_ || string_state_ != StringState::kNone) return;
    string_.assign(text.substr(0, string_bytes_));
    string_state_ = StringState::kWhole;
  }
  // A string too long to be held, told in pieces.
  void BeginString() {
    if (!active_ || string_state_ != StringState::kNone) return;
    string_.clear();
    string_state_ = StringState::kGathering;
  }
  void StringPiece(std::string_view text) {
    if (string_state_ != StringState::kGathering || string_.size() >= string_bytes_) return;
    string_.append(text.substr(0, string_bytes_ - string_.size()));
  }
  void EndString() {
    if (string_state_ == StringState::kGathering) string_state_ = StringState::kWhole;
  }

  // What was gathered of the record since Begin(): its call, its argument
  // bytes (at most kArgBytes) and its first string (at most string_bytes
  // of it), or null when it has none or its call is no file call.
  uint32_t ordinal() const { return ordinal_; }
  std::span<const uint8_t> args() const { return {args_, args_size_}; }
  const std::string_view* first_string() {
    if (!active_ || string_state_ != StringState::kWhole) return nullptr;
    string_view_ = string_;
    return &string_view_;
  }

  // The record, to the files view.
  FileRef NoteTo(FileActivity& files, uint64_t record_number) {
    if (!active_) return {};
    return files.Note(record_number, ordinal_, args(), first_string());
  }

 private:
  enum class StringState : uint8_t { kNone, kGathering, kWhole };

  size_t string_bytes_;
  bool active_ = false;
  uint32_t ordinal_ = 0;
  uint8_t args_[kArgBytes] = {};
  size_t args_size_ = 0;
  std::string string_;
  std::string_view string_view_;
  StringState string_state_ = StringState::kNone;
};

// An output that only fills `files`, numbering the records it is told from
// 1: run it over a log with every call shown and strings-only mode off, so
// that every record read is told and the numbers are the log's. It takes of
// a record's arguments nothing but its strings, and runs of records whole.
class FileFactsOutput {
 public:
  static constexpr bool kTakesStringsOnly = true;

  explicit FileFactsOutput(FileActivity& files) : files_(files) {}

  void BeginRecord(const RecordFrame& frame) {
    ++records_;
    facts_.Begin(frame);
  }
  void Number(const ArgDescriptor&, uint32_t, size_t) {}
  void Names(const NameTable&, uint32_t) {}
  void BeginBlock() {}
  void EndBlock() {}
  void String(std::string_view text) { facts_.String(text); }
  void Raw(const ArgDescriptor&, std::span<const uint8_t>) {}
  void Separator() {}
  void BeginRaw(const ArgDescriptor&, uint64_t) {}
  void RawPiece(std::span<const uint8_t>) {}
  void EndRaw() {}
  void BeginString() { facts_.BeginString(); }
  void StringPiece(std::string_view text) { facts_.StringPiece(text); }
  void EndString() { facts_.EndString(); }
  bool EndRecord() {
    facts_.NoteTo(files_, records_);
    return true;
  }
  void DropRecord() {}
  bool Finish() { return true; }

  void BeginRun() {}
  void CountCall(const RecordFrame& frame) {
    ++records_;
    if (facts_.Begin(frame)) facts_.NoteTo(files_, records_);
  }
  void StringsRecord(const RecordFrame& frame, std::span<const std::string_view> strings) {
    ++records_;
    if (!facts_.Begin(frame)) return;
    if (!strings.empty()) facts_.String(strings.front());
    facts_.NoteTo(files_, records_);
  }
  bool EndRun() { return true; }

  uint64_t records() const { return records_; }

 private:
  FileActivity& files_;
  RecordFileFacts facts_;
  uint64_t records_ = 0;
};
static_assert(HeldStringsOutput<FileFactsOutput> && StringsOnlyOutput<FileFactsOutput>);

}  // namespace callsift
