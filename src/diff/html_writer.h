// The page of a comparison (callsift-diff -f html): one self-contained HTML
// document showing OLD and NEW side by side (doc/diff-page.md).
//
// The page embeds, compressed, the operations exactly as --format=json
// writes them (the JSON writer's own lines) and, for every record those
// operations cover, its report line: OLD's then NEW's for an equal or
// changed record, the one side's for a deleted or inserted one, each side's
// block for a folded repeat. NEW's line of an equal record is left empty
// when it is OLD's (no record's line is empty). The arguments that differ in a changed record
// are put between the bytes 0x01 and 0x02, which no report line holds
// otherwise. Past a bound on the lines held, operations are only counted,
// so that the page, and the memory it is written in, stay bounded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "diff/diff_op.h"
#include "diff/json_writer.h"
#include "diff/record_print.h"
#include "diff/stat_writer.h"
#include "output/output_sink.h"

namespace callsift::diff {

// What the page says of the comparison besides its operations.
struct DiffPageSettings {
  std::string old_name;
  std::string new_name;
  std::optional<uint64_t> old_size;  // none for a pipe
  std::optional<uint64_t> new_size;
  std::vector<std::string> options;  // the options given, as given
  // The record lines the rows hold at most, both sides together; 0 for all.
  uint64_t records = 200000;
  size_t context = 3;         // equal records shown beside a difference
  size_t window_records = 0;  // named in the note on a cut alignment
};

// A stream of text written into the page as base64 elements of the class
// `callsift-diff-KIND`, each holding one gzip member of about kChunkText
// bytes.
class PageStream {
 public:
  static constexpr size_t kChunkText = size_t{1} << 20;

  PageStream(OutputSink& out, std::string kind);
  ~PageStream();
  PageStream(const PageStream&) = delete;
  PageStream& operator=(const PageStream&) = delete;

  // False once the page could not be written.
  bool Add(std::string_view text);
  // Writes what is left. False when the page could not be written.
  bool Finish();

 private:
  bool WriteElement();

  OutputSink& out_;
  std::string kind_;
  std::string text_;
  std::string compressed_;
  std::string element_;
  void* deflate_ = nullptr;
  bool failed_ = false;
};

class HtmlWriter : public DiffWriter {
 public:
  // The bytes around a changed argument in a line of the page.
  static constexpr char kMarkOpen = '\x01';
  static constexpr char kMarkClose = '\x02';

  HtmlWriter(OutputSink& out, const DiffPageSettings& settings);
  bool Take(DiffOp& op) override;
  bool Finish() override;

 private:
  // Passes the JSON writer's lines on to the operations' stream.
  class OpsSink : public OutputSink {
   public:
    explicit OpsSink(PageStream& stream) : stream_(stream) {}
    bool Write(const char* data, size_t size) override { return stream_.Add({data, size}); }

   private:
    PageStream& stream_;
  };

  bool Start();
  void AddLine(const std::string& line);
  size_t LinesOf(const DiffOp& op) const;

  OutputSink& out_;
  DiffPageSettings settings_;
  bool started_ = false;
  bool failed_ = false;
  PageStream ops_;
  PageStream lines_;
  OpsSink ops_sink_;
  RecordPrinter printer_{true};
  JsonWriter json_;
  StringSink no_output_;
  StatWriter stat_;
  std::optional<std::string> first_difference_;
  uint64_t lines_held_ = 0;
  bool cut_ = false;  // the bound was reached: operations are only counted
  // What the page leaves out past the bound.
  uint64_t old_left_out_ = 0;
  uint64_t new_left_out_ = 0;
  uint64_t differences_left_out_ = 0;
  uint64_t old_records_ = 0;
  uint64_t new_records_ = 0;
};

}  // namespace callsift::diff
