/*
 * Turns the stream of diff operations into side-by-side rows. Take sorts each operation into equal
 * or edit. An equal one is written at once as trailing context, kept in a fixed-size ring, or
 * counted as hidden. An edit first writes the hidden count as one row, then the ring's records,
 * then its own row. Every row goes through WriteRow, which fits each side to its column, and
 * WriteLine, which gathers text in buffer_ for the sink; after a failed write nothing more is
 * written, and Take and Finish report false.
 */
#include "diff/side_by_side_writer.h"

#include <algorithm>
#include <utility>

#include "diff/column_text.h"
#include "output/run_messages.h"

namespace callsift::diff {

namespace {

// "×37 " before the line of a repeated record; "×37 (3 records) " before
// the first record of a repeated block.
std::string RepeatText(uint64_t times, size_t length) {
  std::string text = "\xC3\x97" + GroupedNumber(times);
  // A length of 1, a single repeated record, gets no block size.
  if (length > 1) text += " (" + std::to_string(length) + " records)";
  return text + " ";
}

std::string RecordsText(uint64_t count) {
  return GroupedNumber(count) + (count == 1 ? " equal record" : " equal records");
}

std::string RangeText(const char* side, uint64_t start, uint64_t count) {
  // Indexes are 0-based and the text 1-based: start 4 with count 3 gives "OLD 5 to 7", and a count
  // of 1 gives just "OLD 5".
  std::string text = std::string(side) + " " + GroupedNumber(start + 1);
  if (count > 1) text += " to " + GroupedNumber(start + count);
  return text;
}

}  // namespace

// The clamped width, less three columns for the blank, the mark and the blank after it, is split
// in two: width 160 gives 157, a left column of 78 and a right of 79. The ring holds as many
// entries as lines of context, so context 0 leaves it empty and every held record is only counted.
SideBySideWriter::SideBySideWriter(OutputSink& out, const SideBySideStyle& style)
    : out_(out),
      style_(style),
      column_((std::clamp(style.width, kMinWidth, kMaxWidth) - 3) / 2),
      right_column_(std::clamp(style.width, kMinWidth, kMaxWidth) - 3 - column_),
      ring_(style.context) {}

void SideBySideWriter::WriteLine(std::string_view text) {
  buffer_ += text;
  buffer_ += style_.line_end;
  // Text is also written once the buffer reaches 1 MiB, not only at the Flush that follows each
  // edit.
  if (buffer_.size() >= (size_t{1} << 20)) Flush();
}

bool SideBySideWriter::Flush() {
  // After a failure later text is dropped, not written, and the buffer is cleared either way.
  if (!failed_ && !buffer_.empty() && !out_.Write(buffer_.data(), buffer_.size())) failed_ = true;
  buffer_.clear();
  return !failed_;
}

void SideBySideWriter::WriteRow(const Cell& left, char mark, const char* mark_color,
                                const Cell& right) {
  const Colors& colors = style_.colors;
  std::string row;
  // The left side is fitted even when empty, because its width drives the padding; color and reset
  // wrap only non-empty text.
  const FittedText old_side = FitColumn(left.text, column_, left.focus);
  if (!old_side.text.empty()) {
    row += left.color;
    row += old_side.text;
    row += colors.Reset();
  }
  // Padding to the full left column puts the mark in the same column on every row.
  row.append(column_ - old_side.width, ' ');
  row += ' ';
  row += mark_color;
  row += mark;
  // Only a colored mark needs a reset; an empty color string adds nothing.
  if (mark_color[0] != '\0') row += colors.Reset();
  if (!right.text.empty()) {
    const FittedText new_side = FitColumn(right.text, right_column_, right.focus);
    row += ' ';
    row += right.color;
    row += new_side.text;
    row += colors.Reset();
  } else {
    // Nothing after the mark: no blank at the row's end either.
    while (!row.empty() && row.back() == ' ') row.pop_back();
  }
  WriteLine(row);
}

void SideBySideWriter::WriteEqual(const Context& context) {
  std::string prefix =
      context.times == 0 ? std::string() : RepeatText(context.times, context.length);
  // A repeat's prefix goes on both sides, since here its count is the same on each; a plain record
  // (times 0) gets none.
  WriteRow({prefix + printer_.Line(context.old_record)}, ' ', "",
           {prefix + printer_.Line(context.new_record)});
}

// Moves an equal record into the ring's next slot. When the ring is full, the oldest entry is
// overwritten and its records are added to the hidden counts, so the ring keeps the latest entries
// before the next edit.
void SideBySideWriter::Hold(DiffOp& op) {
  Context held;
  std::swap(held.old_record, *op.old_record);
  std::swap(held.new_record, *op.new_record);
  held.old_index = op.old_index;
  held.new_index = op.new_index;
  if (op.kind == OpKind::kRepeat) {
    held.times = op.old_times;
    held.length = op.repeat_length;
  }
  // Past the ring, or out of it, records are only counted.
  auto hide = [this](const Context& context) {
    // The first record hidden since the last count row fixes where the counted range starts.
    if (hidden_old_ == 0 && hidden_new_ == 0) {
      hidden_old_start_ = context.old_index;
      hidden_new_start_ = context.new_index;
    }
    // Both sides grow by the same amount because the records are equal; a repeat of 3 records 37
    // times adds 111.
    hidden_old_ += context.Records();
    hidden_new_ += context.Records();
  };
  if (ring_.empty()) {
    hide(held);
    return;
  }
  // The next free slot after the oldest: start 2, size 1 and a ring of 3 give slot 0.
  size_t slot = (ring_start_ + ring_size_) % ring_.size();
  if (ring_size_ == ring_.size()) {
    slot = ring_start_;
    ring_start_ = (ring_start_ + 1) % ring_.size();
    hide(ring_[slot]);
  } else {
    ++ring_size_;
  }
  ring_[slot] = std::move(held);
}

void SideBySideWriter::WriteHidden(bool all) {
  uint64_t old_count = hidden_old_, new_count = hidden_new_;
  uint64_t old_start = hidden_old_start_, new_start = hidden_new_start_;
  // With all, the ring's entries join the count, and the first of them sets the range's start when
  // nothing was hidden before; the ring is then emptied.
  if (all && ring_size_ > 0) {
    const Context& first = ring_[ring_start_];
    if (old_count == 0 && new_count == 0) {
      old_start = first.old_index;
      new_start = first.new_index;
    }
    for (size_t i = 0; i < ring_size_; ++i) {
      const Context& context = ring_[(ring_start_ + i) % ring_.size()];
      old_count += context.Records();
      new_count += context.Records();
    }
    ring_start_ = ring_size_ = 0;
  }
  hidden_old_ = hidden_new_ = 0;
  if (old_count == 0 && new_count == 0) return;
  const char* color = style_.colors.Header();
  // The two counts are always equal, so only the left side names it: 12 records from OLD index 40
  // and NEW index 41 give "12 equal records, OLD 41 to 52" and "NEW 42 to 53" after the cut mark.
  WriteRow({std::string(kCutMark) + " " + RecordsText(old_count) + ", " +
                RangeText("OLD", old_start, old_count),
            color},
           ' ', "", {std::string(kCutMark) + " " + RangeText("NEW", new_start, new_count), color});
}

void SideBySideWriter::WriteRing() {
  // Writes the held context oldest first, then empties the ring.
  for (size_t i = 0; i < ring_size_; ++i) WriteEqual(ring_[(ring_start_ + i) % ring_.size()]);
  ring_start_ = ring_size_ = 0;
}

void SideBySideWriter::WriteEdit(DiffOp& op) {
  const Colors& colors = style_.colors;
  const char* deleted = colors.Deleted();
  const char* inserted = colors.Inserted();
  switch (op.kind) {
    case OpKind::kChange: {
      // With colors on, the changed arguments are marked with escape sequences on both sides;
      // otherwise [- -] marks them on OLD's side and {+ +} on NEW's.
      const Marks old_marks = colors.on ? Marks{"\x1b[7m", "\x1b[27m"} : Marks{"[-", "-]"};
      const Marks new_marks = colors.on ? Marks{"\x1b[7m", "\x1b[27m"} : Marks{"{+", "+}"};
      Cell left{printer_.Line(*op.old_record, op.changed, old_marks), deleted};
      // focus is the offset of the first mark, or npos when no argument is marked.
      left.focus = left.text.find(old_marks.open);
      Cell right{printer_.Line(*op.new_record, op.changed, new_marks), inserted};
      right.focus = right.text.find(new_marks.open);
      WriteRow(left, '|', "", right);
      break;
    }
    case OpKind::kDelete: {
      Cell note;
      // moved_index is 0-based, so the note shows the other side's record number one higher.
      if (op.moved) note.text = "(moved to NEW record " + GroupedNumber(op.moved_index + 1) + ")";
      WriteRow({printer_.Line(*op.old_record), deleted}, '<', deleted, note);
      break;
    }
    case OpKind::kInsert: {
      Cell note;
      if (op.moved) note.text = "(moved from OLD record " + GroupedNumber(op.moved_index + 1) + ")";
      WriteRow(note, '>', inserted, {printer_.Line(*op.new_record), inserted});
      break;
    }
    case OpKind::kRepeat: {
      // The block's first record and its count, on each side that has it.
      Cell left, right;
      // A repeat may carry either a single record or only a block; the block's first record stands
      // for it.
      const DiffRecord* old_first =
          op.old_record ? op.old_record : (op.old_block.empty() ? nullptr : op.old_block[0]);
      const DiffRecord* new_first =
          op.new_record ? op.new_record : (op.new_block.empty() ? nullptr : op.new_block[0]);
      if (op.old_times > 0 && old_first) {
        left = {RepeatText(op.old_times, op.repeat_length) + printer_.Line(*old_first), deleted};
      }
      if (op.new_times > 0 && new_first) {
        right = {RepeatText(op.new_times, op.repeat_length) + printer_.Line(*new_first), inserted};
      }
      // Only OLD's side filled gives '<', only NEW's gives '>', and both give '|'; when both are
      // empty the mark is '>'.
      const char mark = left.text.empty() ? '>' : right.text.empty() ? '<' : '|';
      WriteRow(left, mark, mark == '<' ? deleted : mark == '>' ? inserted : "", right);
      break;
    }
    case OpKind::kEqual:
      break;
  }
}

bool SideBySideWriter::Take(DiffOp& op) {
  // A repeat counts as equal only when both counts match and both single records are present; any
  // other repeat is an edit.
  const bool equal =
      op.kind == OpKind::kEqual || (op.kind == OpKind::kRepeat && op.old_times == op.new_times &&
                                    op.old_record != nullptr && op.new_record != nullptr);
  if (equal) {
    // Right after an edit, the first context equal records are shown at once; later ones are held
    // for the next edit or counted.
    if (edits_seen_ && trailing_ < style_.context) {
      Context shown;
      std::swap(shown.old_record, *op.old_record);
      std::swap(shown.new_record, *op.new_record);
      if (op.kind == OpKind::kRepeat) {
        shown.times = op.old_times;
        shown.length = op.repeat_length;
      }
      WriteEqual(shown);
      ++trailing_;
    } else {
      Hold(op);
    }
    // With first_only, the last line of trailing context ends the output; with context 0, the
    // first equal record after an edit does.
    if (style_.first_only && edits_seen_ && trailing_ >= style_.context) done_ = true;
    return !done_ && !failed_;
  }

  const bool first_edit = !edits_seen_;
  if (first_edit) {
    // The line naming the first difference comes before any row, and only once.
    WriteLine(FirstDifferenceLine(op));
    edits_seen_ = true;
  }
  if (op.after_window_cut) {
    // With first_only, a cut after the first run ends the output instead of starting a new one.
    if (style_.first_only && !first_edit) {
      done_ = true;
      return false;
    }
    // After a cut, everything held, the ring included, becomes one count row and the note follows.
    WriteHidden(true);
    WriteLine("(the records below could not be aligned within the window of " +
              GroupedNumber(style_.window_records) +
              " records; they are shown as deleted and inserted up to where the logs are back in "
              "step)");
  } else {
    // Otherwise the count row comes first, then the ring's records, so the rows keep the logs'
    // order.
    WriteHidden(false);
    WriteRing();
  }
  // Each edit restarts the trailing count, so the next equal records are shown as context again.
  trailing_ = 0;
  WriteEdit(op);
  return !done_ && Flush();
}

bool SideBySideWriter::Finish() {
  // Equal records after the last trailing context end up in one count row. Logs that agree write
  // no rows at all, and a finished first_only run adds none.
  if (edits_seen_ && !done_) WriteHidden(true);
  return Flush();
}

}  // namespace callsift::diff
