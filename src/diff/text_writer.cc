/*
 * Writes the diff as unified hunks. Each edit opens or extends a hunk. Equal records before it
 * come from a ring of recent context, and those after it are added directly, up to the context
 * count. A run of more than twice the context in equal records closes the hunk, which writes its
 * @@ header from the first record's indexes and offsets, followed by the lines gathered in hunk_.
 * Output collects in buffer_ and goes to the sink at each edit or once it reaches 1 MiB; after a
 * failed write nothing more is written. Finish closes the last hunk if it holds any record.
 */
#include "diff/text_writer.h"

#include "output/run_messages.h"
#include "output/summary_output.h"

namespace callsift::diff {

// The caller's printer is used when given and, being held by reference, must outlive the writer;
// otherwise the writer owns one made from escape_controls.
TextWriter::TextWriter(OutputSink& out, const TextStyle& style, RecordPrinter* printer)
    : out_(out),
      style_(style),
      own_printer_(printer ? nullptr : std::make_unique<RecordPrinter>(style.escape_controls)),
      printer_(printer ? *printer : *own_printer_),
      ring_(style.context) {}

void TextWriter::PushContext(DiffOp& op) {
  if (ring_.empty()) return;
  // When the ring is full, the oldest slot is overwritten and the start moves on, so the ring
  // keeps the latest records in order.
  size_t slot = (ring_start_ + ring_size_) % ring_.size();
  if (ring_size_ == ring_.size()) {
    slot = ring_start_;
    ring_start_ = (ring_start_ + 1) % ring_.size();
  } else {
    ++ring_size_;
  }
  Context& context = ring_[slot];
  // Only OLD's record is kept, swapped out of the operation; a context line prints the OLD side.
  std::swap(context.record, *op.old_record);
  context.old_index = op.old_index;
  context.new_index = op.new_index;
  context.old_offset = op.old_offset;
  context.new_offset = op.new_offset;
}

void TextWriter::TakeRing() {
  for (size_t i = 0; i < ring_size_; ++i) AddContext(ring_[(ring_start_ + i) % ring_.size()]);
  ring_start_ = 0;
  ring_size_ = 0;
}

void TextWriter::Write(std::string_view text) {
  buffer_ += text;
  if (buffer_.size() >= (size_t{1} << 20)) Flush();
}

bool TextWriter::Flush() {
  if (!failed_ && !buffer_.empty() && !out_.Write(buffer_.data(), buffer_.size())) failed_ = true;
  buffer_.clear();
  return !failed_;
}

void TextWriter::AddLine(char mark, const std::string& text, const char* color) {
  hunk_ += color;
  hunk_ += mark;
  hunk_ += text;
  // Only colored lines get a reset.
  if (color[0] != '\0') hunk_ += style_.colors.Reset();
  hunk_ += style_.line_end;
}

void TextWriter::StartAt(uint64_t old_index, uint64_t new_index, uint64_t old_offset,
                         uint64_t new_offset) {
  // Only the first record of a hunk sets its start; later calls do nothing until OpenHunk or a
  // size split sets start_unset_ again.
  if (!start_unset_) return;
  start_unset_ = false;
  hunk_old_start_ = old_index;
  hunk_new_start_ = new_index;
  hunk_old_offset_ = old_offset;
  hunk_new_offset_ = new_offset;
}

void TextWriter::AddContext(const Context& context) {
  StartAt(context.old_index, context.new_index, context.old_offset, context.new_offset);
  AddLine(' ', printer_.Line(context.record), "");
  ++hunk_old_count_;
  ++hunk_new_count_;
}

void TextWriter::OpenHunk(const DiffOp& op) {
  in_hunk_ = true;
  start_unset_ = true;
  hunk_.clear();
  hunk_old_count_ = hunk_new_count_ = 0;
  // With context waiting in the ring, the start is left to the ring's first entry; otherwise this
  // edit starts the hunk.
  if (ring_size_ == 0) StartAt(op.old_index, op.new_index, op.old_offset, op.new_offset);
}

void TextWriter::CloseHunk() {
  if (!in_hunk_) return;
  in_hunk_ = false;
  // As diff numbers them: an empty side names the record before it.
  auto range = [](uint64_t start, uint64_t count) {
    // Start 9 with count 3 gives "10,3", while an empty side at start 9 gives "9,0".
    return std::to_string(count == 0 ? start : start + 1) + "," + std::to_string(count);
  };
  Write(std::string(style_.colors.Header()) + "@@ -" + range(hunk_old_start_, hunk_old_count_) +
        " +" + range(hunk_new_start_, hunk_new_count_) + " @@ OLD " + Hex32(hunk_old_offset_) +
        " NEW " + Hex32(hunk_new_offset_) + style_.colors.Reset() + std::string(style_.line_end));
  Write(hunk_);
  hunk_.clear();
  // With first_only, the first hunk written ends the output.
  if (style_.first_only) done_ = true;
}

namespace {

// After the line of a record of a moved block: where it went or came from,
// as the other side's record number.
std::string MovedNote(const DiffOp& op) {
  if (!op.moved) return {};
  return std::string(op.kind == OpKind::kDelete ? "  (moved to NEW record "
                                                : "  (moved from OLD record ") +
         GroupedNumber(op.moved_index + 1) + ")";
}

// After the line of a repeated block's first record: how many records the
// block holds and how many times it repeats on each side.
std::string RepeatNote(const DiffOp& op) {
  std::string note = "  (";
  // Old count 5, new count 2 and length 3 give "  (block of 3 records repeated 5 -> 2 times)"; a
  // one-sided repeat shows a single count.
  if (op.repeat_length > 1) note += "block of " + std::to_string(op.repeat_length) + " records ";
  note += "repeated ";
  if (op.old_times > 0 && op.new_times > 0) {
    note += GroupedNumber(op.old_times) + " -> " + GroupedNumber(op.new_times);
  } else {
    note += GroupedNumber(op.old_times + op.new_times);
  }
  return note + " times)";
}

}  // namespace

bool TextWriter::Take(DiffOp& op) {
  if (op.kind == OpKind::kEqual) {
    ++equal_since_edit_;
    // The first context equal records after an edit go straight into the hunk.
    if (in_hunk_ && equal_since_edit_ <= style_.context) {
      AddContext(Context{*op.old_record, op.old_index, op.new_index, op.old_offset, op.new_offset});
    } else {
      // Past twice the context, the hunk ends. The equal records between the two limits went to
      // the ring, and if an edit follows soon they join the hunk as leading context, so nearby
      // edits share one hunk.
      if (in_hunk_ && equal_since_edit_ > 2 * style_.context) CloseHunk();
      PushContext(op);
    }
    // With first_only, the hunk closes once its trailing context is complete.
    if (in_hunk_ && style_.first_only && equal_since_edit_ >= style_.context) CloseHunk();
    return !done_ && !failed_;
  }

  if (!first_line_written_) {
    Write(FirstDifferenceLine(op) + std::string(style_.line_end));
    first_line_written_ = true;
  }
  if (op.after_window_cut) {
    // A cut closes the current hunk and drops the held context, so the note sits between hunks;
    // with first_only, an earlier hunk ends the output here.
    CloseHunk();
    if (done_) return false;
    ring_size_ = 0;
    Write("(the records below could not be aligned within the window of " +
          GroupedNumber(style_.window_records) +
          " records; they are shown as deleted and inserted up to where the logs are back in "
          "step)" +
          std::string(style_.line_end));
  }
  if (!in_hunk_) OpenHunk(op);
  TakeRing();
  equal_since_edit_ = 0;
  // Needed when a size split reopened the hunk with an empty ring: this edit then sets the new
  // hunk's start.
  StartAt(op.old_index, op.new_index, op.old_offset, op.new_offset);

  const Colors& colors = style_.colors;
  if (op.kind == OpKind::kRepeat) {
    // The block's first record, once, marked '~' when the block repeats on
    // both sides; the hunk counts every record the repetitions cover.
    const bool on_old = op.old_times > 0;
    const bool on_new = op.new_times > 0;
    const char mark = on_old && on_new ? '~' : on_old ? '-' : '+';
    // NEW's color when the repetitions grow, OLD's otherwise, equal counts included.
    const char* color = op.new_times > op.old_times ? colors.Inserted() : colors.Deleted();
    AddLine(mark, printer_.Line(on_old ? *op.old_record : *op.new_record) + RepeatNote(op), color);
    // The hunk counts every repeated record: a block of 3 repeated 4 times in OLD adds 12 to OLD's
    // count.
    hunk_old_count_ += op.repeat_length * op.old_times;
    hunk_new_count_ += op.repeat_length * op.new_times;
  } else if (op.kind == OpKind::kChange) {
    const Marks deleted = colors.on ? Marks{"\x1b[7m", "\x1b[27m"} : Marks{"[-", "-]"};
    const Marks inserted = colors.on ? Marks{"\x1b[7m", "\x1b[27m"} : Marks{"{+", "+}"};
    AddLine('-', printer_.Line(*op.old_record, op.changed, deleted), colors.Deleted());
    AddLine('+', printer_.Line(*op.new_record, op.changed, inserted), colors.Inserted());
    ++hunk_old_count_;
    ++hunk_new_count_;
  } else if (op.kind == OpKind::kDelete) {
    AddLine('-', printer_.Line(*op.old_record) + MovedNote(op), colors.Deleted());
    ++hunk_old_count_;
  } else {
    AddLine('+', printer_.Line(*op.new_record) + MovedNote(op), colors.Inserted());
    ++hunk_new_count_;
  }
  // Past kHunkTextLimit the hunk is written at once and a fresh one continues in place; first_only
  // is turned off for that close so that a split does not end the output.
  if (hunk_.size() > kHunkTextLimit) {
    // Written now; the next lines start a hunk of their own.
    const bool first_only = style_.first_only;
    style_.first_only = false;
    CloseHunk();
    style_.first_only = first_only;
    in_hunk_ = true;
    start_unset_ = true;
    hunk_old_count_ = hunk_new_count_ = 0;
  }
  // Flushes at each edit; false ends the run once done_ is set or a write has failed.
  return !done_ && Flush();
}

bool TextWriter::Finish() {
  // A hunk reopened by a split but holding no record is dropped rather than written with empty
  // ranges.
  if (in_hunk_ && hunk_old_count_ + hunk_new_count_ == 0) in_hunk_ = false;
  CloseHunk();
  return Flush();
}

}  // namespace callsift::diff
