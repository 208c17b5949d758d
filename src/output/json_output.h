// JSON Lines: one object per record, one line each, ending in a line feed.
//
//   {"offset":N,"word1":N,"word2":N,"leading":N,"ordinal":N,"call":"Name","args":[...]}
//
// Each argument is {"label":..,"type":..} with "value" for a fixed-width
// argument, "names" for a named one, "fields" for the structure block a
// pointer led to, "string" for a string block, "hex" for a raw dump.
//
// The verbose decoding writes a parameter as {"label":..,"type":..,"ctype":..,
// "value":N} with "value_hex" (sixteen digits) for a 64-bit value, "names"
// where a table names it, "remainder" for the bits no flag covers, and "tag"
// for a pool tag's printable characters; its "type" is the ValueKind's name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "decode/call_log.h"
#include "decode/record_walk.h"
#include "decode/verbose_walk.h"
#include "decode/walk_output.h"
#include "output/json_text.h"
#include "output/report_line.h"
#include "tables/call_prototypes.h"
#include "tables/verbose_names.h"

namespace callsift {

// The "type" of an argument in JSON; "raw" for codes outside the known ones.
std::string_view JsonTypeName(ArgType type);

class JsonOutput {
 public:
  // In strings-only mode only records that carry a string are written.
  JsonOutput(ReportLine& line, bool strings_only) : line_(line), strings_only_(strings_only) {}

  void BeginRecord(const RecordFrame& frame);
  void Number(const ArgDescriptor& descriptor, uint32_t value, size_t width);
  void Names(const NameTable& table, uint32_t value);
  void Param(const ParamPrototype& param, uint64_t value);
  void VerboseNames(const VerboseNameTable& table, uint64_t value);
  void BeginBlock() {
    line_.AppendText(",\"fields\":[");
    argument_open_ = false;
    first_in_list_ = true;
  }
  void EndBlock() {
    CloseArgument();
    line_.AppendText("]}");
    first_in_list_ = false;
  }
  void String(std::string_view text) {
    char* out = line_.Reserve(10 + JsonStringRoom(text.size()));
    std::memcpy(out, ",\"string\":", 10);
    line_.CommitTo(PutJsonString(out + 10, text));
    line_.string_seen = true;
  }
  void Raw(const ArgDescriptor& descriptor, std::span<const uint8_t> bytes);
  void Separator() {}
  bool EndRecord();
  void DropRecord() { line_.ResetLine(); }
  bool Finish() {
    line_.ResetLine();
    return line_.Flush();
  }

  // The fast path for runs of records whose argument list is one short raw
  // dump, the bulk of a log: their lines are written one after another
  // straight from the log's buffer.
  bool TakeRecordRun(LogReader& log, const LoopOptions& options, uint64_t& records);

 private:
  // Ends the argument object left open for names, fields or a string.
  void CloseArgument() {
    if (argument_open_) line_.AppendChar('}');
    argument_open_ = false;
  }
  // Closes the argument before and writes the comma and the new one's
  // label and type.
  char* StartArgument(const ArgDescriptor& descriptor, size_t more);

  ReportLine& line_;
  bool strings_only_;
  bool argument_open_ = false;
  bool first_in_list_ = true;
};

static_assert(VerboseOutput<JsonOutput>);

}  // namespace callsift
