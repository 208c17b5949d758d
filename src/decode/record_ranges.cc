/*
 * Parses the --records list into sorted, joined ranges of record numbers and, for any record
 * number, tells how many records from it on lie inside a range or between ranges. Parse reads the
 * comma-separated items one at a time and stops at the first bad one, with a message that quotes
 * that item and the whole text. It then sorts the ranges by start and joins those that overlap or
 * touch. At searches that joined list, so it relies on Parse having sorted it.
 */
#include "decode/record_ranges.h"

#include <algorithm>

namespace callsift {

namespace {

// A record number: decimal digits alone, 1 or more, that fit 64 bits.
bool ReadNumber(std::string_view text, uint64_t& number) {
  // Up to 19 digits always fits 64 bits, so the loop below cannot overflow; a longer number is
  // refused rather than checked.
  if (text.empty() || text.size() > 19) return false;
  uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  // Numbering starts at 1, so "0" and "00" are refused.
  if (value == 0) return false;
  number = value;
  return true;
}

// `text` between single quotes.
std::string Quoted(std::string_view text) {
  std::string quoted;
  quoted.reserve(text.size() + 2);
  quoted += '\'';
  quoted += text;
  quoted += '\'';
  return quoted;
}

}  // namespace

std::string RecordRanges::Parse(std::string_view text, RecordRanges& ranges) {
  const std::string whole = Quoted(text);
  if (text.empty()) return "--records needs record numbers or ranges, as 10-20,35,100-";
  std::vector<Range> read;
  for (std::string_view rest = text;;) {
    const size_t comma = rest.find(',');
    const std::string_view item = rest.substr(0, comma);
    const std::string quoted = Quoted(item);
    // An omitted start means record 1 and an omitted end means kOpenEnd: "-500" reads as {1, 500},
    // "100-" as {100, kOpenEnd}.
    Range range{1, kOpenEnd};
    const size_t dash = item.find('-');
    if (dash == std::string_view::npos) {
      if (!ReadNumber(item, range.first)) {
        return "--records: " + quoted + " in " + whole +
               " is not a record number (1 is the first record)";
      }
      range.last = range.first;
    } else {
      const std::string_view first = item.substr(0, dash);
      const std::string_view last = item.substr(dash + 1);
      // A lone "-" is refused, and so is "5-6-7", since its end part "6-7" is not a number; an
      // empty item such as the middle one in "5,,7" fails ReadNumber above.
      if ((first.empty() && last.empty()) || (!first.empty() && !ReadNumber(first, range.first)) ||
          (!last.empty() && !ReadNumber(last, range.last))) {
        return "--records: " + quoted + " in " + whole +
               " is not a range of record numbers (1 is the first record)";
      }
      if (range.last < range.first) {
        return "--records: the range " + quoted + " in " + whole + " ends before it starts";
      }
    }
    read.push_back(range);
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  std::sort(read.begin(), read.end(),
            [](const Range& a, const Range& b) { return a.first < b.first; });
  ranges.ranges_.clear();
  for (const Range& range : read) {
    if (!ranges.ranges_.empty() &&
        (ranges.ranges_.back().last == kOpenEnd || range.first <= ranges.ranges_.back().last + 1)) {
      ranges.ranges_.back().last = std::max(ranges.ranges_.back().last, range.last);
    } else {
      ranges.ranges_.push_back(range);
    }
  }
  return {};
}

// With ranges {10,20} and {35,kOpenEnd}: At(5) gives {false, 5}, At(15) gives {true, 6}, At(25)
// gives {false, 10}.
RecordRanges::Stretch RecordRanges::At(uint64_t number) const {
  // The first range that does not end before `number`.
  const auto range = std::lower_bound(
      ranges_.begin(), ranges_.end(), number,
      [](const Range& candidate, uint64_t value) { return candidate.last < value; });
  // Past the last range, or with no ranges at all, the count is 0.
  if (range == ranges_.end()) return {};
  if (number < range->first) return {false, range->first - number};
  if (range->last == kOpenEnd) return {true, kOpenEnd};
  return {true, range->last - number + 1};
}

}  // namespace callsift
