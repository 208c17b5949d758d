// The text output: the line that says where the logs part, then a unified
// diff of records with lines of context, hunk headers naming record numbers
// and each side's byte offset, and the arguments of a changed record marked
// on both of its lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "diff/diff_op.h"
#include "diff/diff_text.h"
#include "diff/record_print.h"
#include "output/output_sink.h"

namespace callsift::diff {

struct TextStyle {
  size_t context = 3;
  Colors colors;
  bool escape_controls = false;
  bool first_only = false;  // stop after the first hunk
  std::string_view line_end = "\n";
  size_t window_records = 0;  // named in the note on a cut alignment
};

class TextWriter : public DiffWriter {
 public:
  // A hunk whose text grows past this is written as it stands, and the
  // next one starts where it ended.
  static constexpr size_t kHunkTextLimit = size_t{4} << 20;

  // `printer`, when given, writes the record lines (and must escape
  // control bytes as the style says); the writer makes its own otherwise.
  TextWriter(OutputSink& out, const TextStyle& style, RecordPrinter* printer = nullptr);
  bool Take(DiffOp& op) override;
  bool Finish() override;

 private:
  struct Context {
    DiffRecord record;
    uint64_t old_index, new_index, old_offset, new_offset;
  };
  void OpenHunk(const DiffOp& op);
  void PushContext(DiffOp& op);
  // Adds the ring's records to the hunk as context and empties the ring.
  void TakeRing();
  // Sets where the hunk starts, from its first line.
  void StartAt(uint64_t old_index, uint64_t new_index, uint64_t old_offset, uint64_t new_offset);
  void AddContext(const Context& context);
  void AddLine(char mark, const std::string& text, const char* color);
  void CloseHunk();
  void Write(std::string_view text);
  bool Flush();

  OutputSink& out_;
  TextStyle style_;
  std::unique_ptr<RecordPrinter> own_printer_;
  RecordPrinter& printer_;
  std::string buffer_;
  bool failed_ = false;
  bool first_line_written_ = false;
  // The last equal records, for context: a ring of style_.context slots
  // whose records are swapped in, so that no record is copied.
  std::vector<Context> ring_;
  size_t ring_start_ = 0;
  size_t ring_size_ = 0;
  bool in_hunk_ = false;
  std::string hunk_;
  uint64_t hunk_old_start_ = 0, hunk_new_start_ = 0;
  uint64_t hunk_old_offset_ = 0, hunk_new_offset_ = 0;
  uint64_t hunk_old_count_ = 0, hunk_new_count_ = 0;
  bool start_unset_ = false;
  size_t equal_since_edit_ = 0;
  bool done_ = false;  // first_only: the first hunk is written
};

}  // namespace callsift::diff
