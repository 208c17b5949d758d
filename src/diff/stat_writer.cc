/*
 * Counts each call's records on each side as diff operations arrive. At Finish it writes one row
 * for each call whose counts differ, largest difference first and then by name, followed by a line
 * of totals. Take only tallies, indexing calls_ by each record's ordinal, while Text builds the
 * whole output at once. When no operation made the logs differ, Text is empty and nothing is
 * written.
 */
#include "diff/stat_writer.h"

#include <algorithm>
#include <vector>

#include "output/run_messages.h"
#include "output/summary_output.h"

namespace callsift::diff {

namespace {

constexpr size_t kBarWidth = 40;

uint64_t Distance(uint64_t a, uint64_t b) { return a > b ? a - b : b - a; }

}  // namespace

bool StatWriter::Take(DiffOp& op) {
  // A repeat adds its count for every record of its block: a block of 2 repeated 5 times adds 5 to
  // each record's call and 10 to the total.
  if (op.kind == OpKind::kRepeat) {
    // Every record of every repetition counts.
    for (const DiffRecord* record : op.old_block) calls_[record->ordinal].old_count += op.old_times;
    for (const DiffRecord* record : op.new_block) calls_[record->ordinal].new_count += op.new_times;
    old_total_ += op.repeat_length * op.old_times;
    new_total_ += op.repeat_length * op.new_times;
    // Any repeat marks the logs as differing, even one with equal counts on both sides.
    differ_ = true;
    return true;
  }
  if (op.old_record != nullptr) {
    ++calls_[op.old_record->ordinal].old_count;
    ++old_total_;
  }
  if (op.new_record != nullptr) {
    ++calls_[op.new_record->ordinal].new_count;
    ++new_total_;
  }
  // A change adds to both sides, so a call changed in place keeps equal counts and gets no row,
  // though differ_ is set.
  differ_ |= op.kind != OpKind::kEqual;
  return true;
}

std::string StatWriter::Text() const {
  if (!differ_) return {};
  // The calls whose counts differ; a call whose records only changed in
  // place has the same count on both sides.
  std::vector<uint32_t> rows;
  // Ordinals run from 1 to kCallCount; slot 0 of calls_ is never listed.
  for (uint32_t ordinal = 1; ordinal <= kCallCount; ++ordinal) {
    if (calls_[ordinal].old_count != calls_[ordinal].new_count) rows.push_back(ordinal);
  }
  auto difference = [&](uint32_t ordinal) {
    return Distance(calls_[ordinal].old_count, calls_[ordinal].new_count);
  };
  // Equal differences fall back to name order, so ties always come out the same way.
  std::stable_sort(rows.begin(), rows.end(), [&](uint32_t a, uint32_t b) {
    if (difference(a) != difference(b)) return difference(a) > difference(b);
    return LookUpCall(a).name < LookUpCall(b).name;
  });
  size_t name_width = 0;
  size_t count_width = 0;
  // The rows are sorted, so the first holds the largest difference.
  const uint64_t largest = rows.empty() ? 0 : difference(rows.front());
  for (uint32_t ordinal : rows) {
    name_width = std::max(name_width, LookUpCall(ordinal).name.size());
    count_width = std::max({count_width, GroupedNumber(calls_[ordinal].old_count).size(),
                            GroupedNumber(calls_[ordinal].new_count).size()});
  }
  auto padded_left = [](std::string text, size_t width) {
    return std::string(width > text.size() ? width - text.size() : 0, ' ') + text;
  };
  std::string text;
  for (uint32_t ordinal : rows) {
    const Counts& counts = calls_[ordinal];
    const uint64_t change = difference(ordinal);
    const bool more = counts.new_count > counts.old_count;
    std::string name(LookUpCall(ordinal).name);
    name.resize(name_width, ' ');
    // Bars are scaled only when the largest difference exceeds 40: a largest of 200 and a change
    // of 30 give 30*40/200 = 6 marks, and a nonzero change never drops below one.
    const size_t bar =
        largest <= kBarWidth ? change : std::max<uint64_t>(1, change * kBarWidth / largest);
    text += ' ';
    text += name;
    text += " | ";
    text += padded_left(GroupedNumber(counts.old_count), count_width);
    text += " -> ";
    text += padded_left(GroupedNumber(counts.new_count), count_width);
    text += ' ';
    text += more ? '+' : '-';
    text += GroupedNumber(change);
    text += std::string(" ") + (more ? colors_.Inserted() : colors_.Deleted()) +
            std::string(bar, more ? '+' : '-') + colors_.Reset();
    text += line_end_;
  }
  text += ' ';
  text += GroupedNumber(rows.size());
  text += rows.size() == 1 ? " call differs; " : " calls differ; ";
  text += GroupedNumber(old_total_);
  text += " records in OLD, ";
  text += GroupedNumber(new_total_);
  text += " in NEW";
  text += line_end_;
  return text;
}

bool StatWriter::Finish() {
  const std::string text = Text();
  // Logs that agree write nothing and still count as success.
  return text.empty() || out_.Write(text.data(), text.size());
}

}  // namespace callsift::diff
