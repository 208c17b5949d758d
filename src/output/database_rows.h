// A run as rows of a database (callsift --format=sqlite): one row per
// record with its -v line and the arguments of its -v JSON record, its
// strings, and at the end the files view of the page.
//
// DatabaseRows takes the walk's operations, writes each record's -v line
// and JSON record with the text and JSON outputs, and hands the row to a
// DatabaseWriter, which stores it (sqlite_database.h) or, for measuring
// what the rows cost, does nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "decode/file_activity.h"
#include "decode/verbose_walk.h"
#include "decode/walk_output.h"
#include "output/json_output.h"
#include "output/output_sink.h"
#include "output/report_line.h"
#include "output/text_output.h"

namespace callsift {

// One record as the database holds it. The views last until the next row.
struct RecordRow {
  uint64_t number = 0;  // 1-based, counting every record read from where reading began
  uint64_t offset = 0;
  uint32_t word1 = 0;
  uint32_t word2 = 0;
  bool has_leading = false;
  uint32_t leading = 0;
  uint32_t ordinal = 0;
  std::string_view call;
  std::string_view line;  // the -v line, without its line end
  std::string_view args;  // the "args" of the -v JSON record; empty when the line was cut
  bool cut = false;       // the record's text was longer than a row keeps
  std::span<const std::string> strings;  // in the -v form
  FileRef file;                          // the files view's row it names or uses
};

class DatabaseWriter {
 public:
  virtual ~DatabaseWriter() = default;
  // Stores a record. False when it could not be stored.
  virtual bool Record(const RecordRow& row) = 0;
  // Stores the files view, once the records are stored.
  virtual bool Files(const FileActivity& files) = 0;
};

// Stores nothing: what preparing the rows costs alone.
class NullDatabaseWriter : public DatabaseWriter {
 public:
  bool Record(const RecordRow& row) override {
    bytes += row.line.size() + row.args.size();
    return true;
  }
  bool Files(const FileActivity&) override { return true; }
  uint64_t bytes = 0;
};

// Gathers a record's text as the report line hands it over, up to a bound;
// what lies beyond is counted, not kept.
class RecordTextSink : public OutputSink {
 public:
  explicit RecordTextSink(size_t bound) : bound_(bound) {}
  bool Write(const char* data, size_t size) override {
    const size_t room = text_.size() < bound_ ? bound_ - text_.size() : 0;
    text_.append(data, std::min(size, room));
    cut_ = cut_ || size > room;
    return true;
  }
  std::string_view text() const { return text_; }
  bool cut() const { return cut_; }
  void Clear() {
    text_.clear();
    cut_ = false;
  }

 private:
  size_t bound_;
  std::string text_;
  bool cut_ = false;
};

class DatabaseRows {
 public:
  // The text a row keeps of a record's -v line and of its JSON record, each;
  // a record whose text is longer keeps the start of its line and no
  // arguments.
  static constexpr size_t kLongestText = size_t{4} << 20;
  // The bytes a row keeps of each string, before escaping.
  static constexpr size_t kLongestString = size_t{1} << 20;

  // `records_read`: the walk's count of records read before the one it
  // tells (LoopOptions::records_so_far).
  DatabaseRows(DatabaseWriter& writer, const uint64_t& records_read)
      : writer_(writer),
        records_read_(records_read),
        text_sink_(kLongestText),
        json_sink_(kLongestText),
        text_line_(text_sink_),
        json_line_(json_sink_),
        text_(text_line_, VerboseLineOptions()),
        json_(json_line_, false) {}

  void BeginRecord(const RecordFrame& frame) {
    row_.number = records_read_ + 1;
    row_.offset = frame.offset;
    row_.word1 = frame.word1;
    row_.word2 = frame.word2;
    row_.has_leading = frame.has_leading;
    row_.leading = frame.leading;
    row_.ordinal = frame.ordinal;
    row_.call = frame.name;
    args_ = frame.has_leading ? frame.payload.subspan(4) : std::span<const uint8_t>();
    string_count_ = 0;
    in_string_ = false;
    text_.BeginRecord(frame);
    json_.BeginRecord(frame);
    // The JSON record up to the opening of its list.
    args_start_ = json_line_.Line().size() - 1;
  }

  void Number(const ArgDescriptor& descriptor, uint32_t value, size_t width) {
    text_.Number(descriptor, value, width);
    json_.Number(descriptor, value, width);
  }
  void Names(const NameTable& table, uint32_t value) {
    text_.Names(table, value);
    json_.Names(table, value);
  }
  void BeginBlock() {
    text_.BeginBlock();
    json_.BeginBlock();
  }
  void EndBlock() {
    text_.EndBlock();
    json_.EndBlock();
  }
  void String(std::string_view text) {
    NewString().append(text.substr(0, kLongestString));
    text_.String(text);
    json_.String(text);
  }
  void Raw(const ArgDescriptor& descriptor, std::span<const uint8_t> bytes) {
    text_.Raw(descriptor, bytes);
    json_.Raw(descriptor, bytes);
  }
  void Separator() {
    text_.Separator();
    json_.Separator();
  }
  void BeginRaw(const ArgDescriptor& descriptor, uint64_t size) {
    text_.BeginRaw(descriptor, size);
    json_.BeginRaw(descriptor, size);
  }
  void RawPiece(std::span<const uint8_t> bytes) {
    text_.RawPiece(bytes);
    json_.RawPiece(bytes);
  }
  void EndRaw() {
    text_.EndRaw();
    json_.EndRaw();
  }
  void BeginString() {
    NewString();
    in_string_ = true;
    text_.BeginString();
    json_.BeginString();
  }
  void StringPiece(std::string_view text) {
    if (in_string_) {
      std::string& kept = raw_strings_[string_count_ - 1];
      kept.append(text.substr(0, kLongestString - std::min(kLongestString, kept.size())));
    }
    text_.StringPiece(text);
    json_.StringPiece(text);
  }
  void EndString() {
    in_string_ = false;
    text_.EndString();
    json_.EndString();
  }
  void Param(const ParamPrototype& param, uint64_t value) {
    text_.Param(param, value);
    json_.Param(param, value);
  }
  void VerboseNames(const VerboseNameTable& table, uint64_t value) {
    text_.VerboseNames(table, value);
    json_.VerboseNames(table, value);
  }

  bool EndRecord();
  // A record the log ends inside: not stored.
  void DropRecord();
  bool Finish() { return true; }
  // Stores the files view, once the run's records are stored.
  bool StoreFiles() { return writer_.Files(files_); }

  // Records stored.
  uint64_t records() const { return records_; }
  const FileActivity& files() const { return files_; }

 private:
  std::string& NewString() {
    if (raw_strings_.size() == string_count_) raw_strings_.emplace_back();
    std::string& text = raw_strings_[string_count_++];
    text.clear();
    return text;
  }

  DatabaseWriter& writer_;
  const uint64_t& records_read_;
  RecordTextSink text_sink_;
  RecordTextSink json_sink_;
  ReportLine text_line_;
  ReportLine json_line_;
  TextOutput<false> text_;
  JsonOutput json_;
  RecordRow row_;
  std::span<const uint8_t> args_;
  size_t args_start_ = 0;
  // The record's strings as read, and as the row holds them; the first
  // string_count_ are this record's.
  std::vector<std::string> raw_strings_;
  std::vector<std::string> strings_;
  size_t string_count_ = 0;
  bool in_string_ = false;
  FileActivity files_;
  uint64_t records_ = 0;
};

static_assert(VerboseOutput<DatabaseRows>);

}  // namespace callsift
