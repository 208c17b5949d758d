#include "decode/named_value_renderers.h"

#include <algorithm>
#include <bit>

#include "tables/value_tables.h"

namespace callsift {

namespace {

// Which of up to 64 rows match a value under the flag rule. A row matches
// when each of its eight nibbles is a subset of the value's nibble in the
// same place, so the matching rows are the intersection of eight looked-up
// row sets: no loop over the rows and no branch per row.
class FlagMatcher {
 public:
  static constexpr size_t kMaxRows = 64;

  explicit FlagMatcher(std::span<const NameRow> rows) {
    for (size_t i = 0; i < rows.size() && i < kMaxRows; ++i) text_room_ += rows[i].name.size() + 1;
    for (int place = 0; place < 8; ++place) {
      for (uint32_t nibble = 0; nibble < 16; ++nibble) {
        uint64_t rows_within = 0;
        for (size_t i = 0; i < rows.size() && i < kMaxRows; ++i) {
          const uint32_t row_nibble = rows[i].value >> (4 * place) & 0xF;
          if ((row_nibble & ~nibble) == 0) rows_within |= uint64_t{1} << i;
        }
        rows_within_[place][nibble] = rows_within;
      }
    }
  }

  // Bit i is set when row i matches.
  uint64_t Matches(uint32_t value) const {
    uint64_t matches = ~uint64_t{0};
    for (int place = 0; place < 8; ++place) {
      matches &= rows_within_[place][value >> (4 * place) & 0xF];
    }
    return matches;
  }

  // Room for every name, the separators and the parentheses.
  size_t text_room() const { return text_room_; }

 private:
  uint64_t rows_within_[8][16];
  size_t text_room_ = 2;
};

// The matchers of the tables that calls use, built once; other tables (up to
// 64 rows at a time) get one built on the spot.
const FlagMatcher* KnownMatcher(std::span<const NameRow> rows) {
  struct Known {
    std::span<const NameRow> rows;
    FlagMatcher matcher;
  };
  static const Known known[] = {
      {AccessFlagNames, FlagMatcher(AccessFlagNames)},
      {DispositionNames, FlagMatcher(DispositionNames)},
      {CreateOptionNames, FlagMatcher(CreateOptionNames)},
      {ObjectFlagNames, FlagMatcher(ObjectFlagNames)},
  };
  // One predictable test instead of a search: at most one table starts there.
  const size_t index = (rows.data() == known[1].rows.data()) * 1 +
                       (rows.data() == known[2].rows.data()) * 2 +
                       (rows.data() == known[3].rows.data()) * 3;
  const Known& candidate = known[index];
  const bool same = candidate.rows.data() == rows.data() && candidate.rows.size() == rows.size();
  return same ? &candidate.matcher : nullptr;
}

// Writes the names of the matching rows through one reservation, with "("
// before the first chunk of a table and ")" behind the last. Gives whether a
// name has been written, counting the earlier chunks (`named`).
bool PutFlagNames(ReportLine& line, const FlagMatcher& matcher, std::span<const NameRow> rows,
                  uint32_t value, bool named, bool opens, bool closes) {
  char* out = line.Reserve(matcher.text_room());
  if (opens) *out++ = '(';
  for (uint64_t matches = matcher.Matches(value); matches != 0; matches &= matches - 1) {
    if (named) *out++ = '|';
    named = true;
    out = PutText(out, rows[static_cast<size_t>(std::countr_zero(matches))].name);
  }
  if (closes) *out++ = ')';
  line.CommitTo(out);
  return named;
}

}  // namespace

void RenderFlagNames(ReportLine& line, uint32_t value, std::span<const NameRow> table) {
  if (!line.emit_enabled) return;
  if (table.size() <= FlagMatcher::kMaxRows) {
    if (const FlagMatcher* known = KnownMatcher(table)) {
      PutFlagNames(line, *known, table, value, false, true, true);
    } else {
      PutFlagNames(line, FlagMatcher(table), table, value, false, true, true);
    }
    return;
  }
  bool named = false;
  for (size_t base = 0; base < table.size(); base += FlagMatcher::kMaxRows) {
    const std::span<const NameRow> rows =
        table.subspan(base, std::min(table.size() - base, FlagMatcher::kMaxRows));
    named = PutFlagNames(line, FlagMatcher(rows), rows, value, named, base == 0,
                         base + rows.size() == table.size());
  }
}

void RenderEnumName(ReportLine& line, uint32_t value, std::span<const NameRow> table) {
  if (!line.emit_enabled) return;
  std::string_view name;
  for (const NameRow& row : table) {
    if (row.value == value) {
      name = row.name;
      break;
    }
  }
  char* out = line.Reserve(name.size() + 2);
  *out++ = '(';
  out = PutText(out, name);
  *out++ = ')';
  line.CommitTo(out);
}

}  // namespace callsift
