// Which rows of a name table name a value, by the table's own rule. The
// output formats write the names; this only finds them.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

#include "tables/arg_types.h"

namespace callsift {

// Which of up to 64 rows match a value under the flag rule. A row matches
// when each of its eight nibbles is a subset of the value's nibble in the
// same place, so the matching rows are the intersection of eight looked-up
// row sets: no loop over the rows and no branch per row.
class FlagMatcher {
 public:
  static constexpr size_t kMaxRows = 64;

  explicit FlagMatcher(std::span<const NameRow> rows);

  // Bit i is set when row i matches.
  uint64_t Matches(uint32_t value) const {
    uint64_t matches = ~uint64_t{0};
    for (int place = 0; place < 8; ++place) {
      matches &= rows_within_[place][value >> (4 * place) & 0xF];
    }
    return matches;
  }

  // The length of every name together, with a separator after each.
  size_t names_size() const { return names_size_; }

 private:
  uint64_t rows_within_[8][16];
  size_t names_size_ = 0;
};

// The matcher of one of the tables that calls use, built once; null for any
// other table.
const FlagMatcher* KnownMatcher(std::span<const NameRow> rows);

// The first row whose value equals `value`; null when none does.
const NameRow* FindExactRow(std::span<const NameRow> rows, uint32_t value);

// Calls `name_row(row)` for each row that names `value`, in table order:
// under the flag rule every matching row, under the exact-match rule the
// first equal one.
template <typename NameRowFn>
void ForEachName(const NameTable& table, uint32_t value, NameRowFn&& name_row) {
  if (table.rule == NameRule::kExactMatch) {
    if (const NameRow* row = FindExactRow(table.rows, value)) name_row(*row);
    return;
  }
  for (size_t base = 0; base < table.rows.size(); base += FlagMatcher::kMaxRows) {
    const size_t count = table.rows.size() - base < FlagMatcher::kMaxRows ? table.rows.size() - base
                                                                          : FlagMatcher::kMaxRows;
    const std::span<const NameRow> rows = table.rows.subspan(base, count);
    const FlagMatcher* known = base == 0 ? KnownMatcher(rows) : nullptr;
    const uint64_t matches = known ? known->Matches(value) : FlagMatcher(rows).Matches(value);
    for (uint64_t left = matches; left != 0; left &= left - 1) {
      name_row(rows[static_cast<size_t>(std::countr_zero(left))]);
    }
  }
}

}  // namespace callsift
