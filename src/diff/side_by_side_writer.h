// The side-by-side output: OLD's records in the left column and NEW's in the
// right, a mark between them (' ' equal, '|' changed, '<' only in OLD, '>'
// only in NEW), each line cut to its column; a changed record's arguments
// marked on both sides; a folded repeat as one row with its count on each
// side; and the equal records beyond the context collapsed into one row that
// counts them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "diff/diff_op.h"
#include "diff/diff_text.h"
#include "diff/record_print.h"
#include "output/output_sink.h"

namespace callsift::diff {

struct SideBySideStyle {
  size_t width = 160;  // of a whole row, in columns
  size_t context = 3;
  Colors colors;
  bool first_only = false;  // stop after the first run of differences
  std::string_view line_end = "\n";
  size_t window_records = 0;  // named in the note on a cut alignment
};

class SideBySideWriter : public DiffWriter {
 public:
  // The narrowest and widest rows: each column holds at least a few
  // characters, and a row's text stays small.
  static constexpr size_t kMinWidth = 20;
  static constexpr size_t kMaxWidth = 1000;

  SideBySideWriter(OutputSink& out, const SideBySideStyle& style);
  bool Take(DiffOp& op) override;
  bool Finish() override;

 private:
  // An equal record (or an equal repeat) held for context, swapped in from
  // its operation so that no record is copied.
  struct Context {
    DiffRecord old_record;
    DiffRecord new_record;
    uint64_t old_index = 0;
    uint64_t new_index = 0;
    // For a repeat with the same count on both sides: the count and the
    // block's length; 0 for a record.
    uint64_t times = 0;
    size_t length = 0;
    uint64_t Records() const { return times == 0 ? 1 : times * length; }
  };
  struct Cell {
    std::string text;
    const char* color = "";
    size_t focus = std::string::npos;
  };

  void Hold(DiffOp& op);
  // Writes a row for the equal records held back and not shown, if any; with
  // `all`, the ring's too.
  void WriteHidden(bool all);
  void WriteRing();
  void WriteEqual(const Context& context);
  void WriteEdit(DiffOp& op);
  void WriteRow(const Cell& left, char mark, const char* mark_color, const Cell& right);
  void WriteLine(std::string_view text);
  bool Flush();

  OutputSink& out_;
  SideBySideStyle style_;
  size_t column_;        // the width of OLD's side
  size_t right_column_;  // and of NEW's, which takes the odd column
  RecordPrinter printer_{true};
  std::string buffer_;
  bool failed_ = false;
  bool edits_seen_ = false;
  bool done_ = false;    // first_only: the first run of differences is written
  size_t trailing_ = 0;  // equal rows written since the last difference
  // The last equal records, for context before the next difference.
  std::vector<Context> ring_;
  size_t ring_start_ = 0;
  size_t ring_size_ = 0;
  // The equal records held back before the ring's: their count on each side
  // and where they start.
  uint64_t hidden_old_ = 0, hidden_new_ = 0;
  uint64_t hidden_old_start_ = 0, hidden_new_start_ = 0;
};

}  // namespace callsift::diff
