// The page of a run (callsift -f html): one self-contained HTML document
// with the run's shape, its calls, the files it touched and every call as
// its -v line (doc/html-page.md).
//
// HtmlOutput takes the walk's operations as the -v text report does, and
// gathers besides what the page shows of the whole run: the records of each
// call, the activity buckets and the files. The lines go into the page's
// compressed chunks as they are made; everything else has a fixed size, so
// a page of any log is written in memory that does not grow with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "decode/file_activity.h"
#include "decode/run_end.h"
#include "decode/verbose_walk.h"
#include "decode/walk_output.h"
#include "output/activity_buckets.h"
#include "output/output_sink.h"
#include "output/page_chunks.h"
#include "output/report_line.h"
#include "output/text_output.h"
#include "tables/call_catalogue.h"
#include "tables/call_prototypes.h"

namespace callsift {

// What the page says of the run besides its records.
struct PageSettings {
  std::string log_name;
  std::optional<uint64_t> log_size;  // none for a pipe
  std::vector<std::string> options;  // the options given, as given
  // The records the call list holds at most; 0 for all of them.
  uint64_t list_records = 1000000;
};

// Passes the text of the -v lines on to the page's chunks, a line end at a
// time.
class PageLineSink : public OutputSink {
 public:
  explicit PageLineSink(PageChunks& chunks) : chunks_(chunks) {}
  bool Write(const char* data, size_t size) override;
  // Whether the line under way ended since the last look, and clears it.
  bool TakeLineEnd() {
    const bool ended = line_ended_;
    line_ended_ = false;
    return ended;
  }
  // Whether the lines' text goes on to the chunks or is only passed over.
  void set_keeping(bool keeping) { keeping_ = keeping; }

 private:
  PageChunks& chunks_;
  bool line_ended_ = false;
  bool keeping_ = true;
};

// The index's code of the file a record names or uses: 0 for none, else
// (row * 2 + inferred) + 1.
inline uint32_t FileRefCode(const FileRef& ref) {
  if (!ref.has_row()) return 0;
  return (ref.row * 2 + (ref.inferred ? 1 : 0)) + 1;
}

// What a page gathers of the whole run, for its end.
struct PageTotals {
  std::array<uint64_t, kCallCount + 1> calls{};  // the report's records, by ordinal
  uint64_t records = 0;                          // the report's records
  uint64_t listed = 0;                           // the call list's
  ActivityBuckets buckets;
  FileActivity files;
};

// One row of the page's files view as a JSON object: path (in the -v
// form), first, last, calls, access, share, disposition and inferred
// (handles, reads, readBytes, writes, writeBytes, queries, masks, calls).
std::string FileRowJson(const FileActivity& files, const FileRow& row);

// Writes the page's start: its head (with the Content-Security-Policy that
// allows nothing but its own style and script) and its own markup. False
// when it could not be written.
bool WritePageStart(OutputSink& out);

// Writes the page's end: the run's data and the script. False when it
// could not be written.
bool WritePageEnd(OutputSink& out, const PageSettings& settings, const PageTotals& totals,
                  const RunEnd& end);

template <bool kStringsOnly>
class HtmlOutput {
 public:
  static constexpr bool kTakesStringsOnly = kStringsOnly;
  static constexpr bool kWritesRawBytes = !kStringsOnly;

  // `records_read`: the walk's count of records read before the one it
  // tells (LoopOptions::records_so_far).
  HtmlOutput(OutputSink& out, const PageSettings& settings, PageTotals& totals,
             const uint64_t& records_read)
      : settings_(settings),
        totals_(totals),
        records_read_(records_read),
        chunks_(out),
        sink_(chunks_),
        line_(sink_),
        text_(line_, VerboseLineOptions()) {}

  void BeginRecord(const RecordFrame& frame) {
    facts_.number = records_read_ + 1;
    facts_.offset = frame.offset;
    facts_.length = 16 + frame.payload.size();
    facts_.ordinal = frame.ordinal;
    facts_.file_ref = 0;
    args_ = frame.has_leading ? frame.payload.subspan(4) : std::span<const uint8_t>();
    first_string_.clear();
    string_seen_ = false;
    in_string_ = false;
    sink_.set_keeping(Listing());
    text_.BeginRecord(frame);
  }
  // The end of the record in the log, once its side blocks are read.
  void RecordEndsAt(uint64_t offset) { facts_.length = offset - facts_.offset; }

  void Number(const ArgDescriptor& descriptor, uint32_t value, size_t width) {
    text_.Number(descriptor, value, width);
  }
  void Names(const NameTable& table, uint32_t value) { text_.Names(table, value); }
  void BeginBlock() { text_.BeginBlock(); }
  void EndBlock() { text_.EndBlock(); }
  void String(std::string_view text) {
    NoteString(text);
    string_seen_ = true;
    text_.String(text);
  }
  void Raw(const ArgDescriptor& descriptor, std::span<const uint8_t> bytes) {
    text_.Raw(descriptor, bytes);
  }
  void Separator() { text_.Separator(); }
  void BeginRaw(const ArgDescriptor& descriptor, uint64_t size) {
    text_.BeginRaw(descriptor, size);
  }
  void RawPiece(std::span<const uint8_t> bytes) { text_.RawPiece(bytes); }
  void EndRaw() { text_.EndRaw(); }
  void BeginString() {
    in_string_ = !string_seen_;
    text_.BeginString();
  }
  void StringPiece(std::string_view text) {
    if (in_string_) NoteString(text);
    text_.StringPiece(text);
  }
  void EndString() {
    string_seen_ = true;
    in_string_ = false;
    text_.EndString();
  }
  void Param(const ParamPrototype& param, uint64_t value) { text_.Param(param, value); }
  void Params(std::span<const ParamPrototype> params, const uint8_t* bytes) {
    text_.Params(params, bytes);
  }
  void VerboseNames(const VerboseNameTable& table, uint64_t value) {
    text_.VerboseNames(table, value);
  }

  bool EndRecord() {
    if (!text_.EndRecord() || !line_.Flush()) return false;
    return sink_.TakeLineEnd() ? HoldRecord() : true;
  }
  // A record whose line was partly written already (a long run, from a log
  // that cannot tell its size) keeps that part, its line ended there.
  void DropRecord() {
    text_.DropRecord();
    if (line_.Flush() && sink_.TakeLineEnd()) dropped_held_ok_ = HoldRecord();
  }
  bool CutRecordShownInPart() const { return text_.CutRecordShownInPart(); }
  bool Finish() { return dropped_held_ok_ && text_.Finish() && chunks_.Finish(); }

 private:
  bool Listing() const {
    return settings_.list_records == 0 || totals_.listed < settings_.list_records;
  }
  // The first string of a record, as far as a path is ever kept.
  void NoteString(std::string_view text) {
    if (string_seen_) return;
    const size_t room = kLongestPath - first_string_.size();
    first_string_.append(text.substr(0, room));
  }
  // A record the report holds: counted, and listed while there is room.
  bool HoldRecord() {
    ++totals_.records;
    ++totals_.calls[facts_.ordinal];
    totals_.buckets.Add(facts_.number, facts_.ordinal);
    const std::string_view first(first_string_);
    facts_.file_ref = FileRefCode(
        totals_.files.Note(facts_.number, facts_.ordinal, args_, string_seen_ ? &first : nullptr));
    if (!Listing()) return true;
    ++totals_.listed;
    return chunks_.EndLine(facts_);
  }

  static constexpr size_t kLongestPath = size_t{64} << 10;

  const PageSettings& settings_;
  PageTotals& totals_;
  const uint64_t& records_read_;
  PageChunks chunks_;
  PageLineSink sink_;
  ReportLine line_;
  TextOutput<kStringsOnly> text_;
  PageRecordFacts facts_;
  std::span<const uint8_t> args_;
  std::string first_string_;
  bool string_seen_ = false;
  bool in_string_ = false;
  bool dropped_held_ok_ = true;
};

static_assert(VerboseOutput<HtmlOutput<false>> && VerboseOutput<HtmlOutput<true>>);
static_assert(StringsOnlyOutput<HtmlOutput<true>>);

}  // namespace callsift
