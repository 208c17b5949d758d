/*
 * Finds the rows of a name table that name a value. FlagMatcher turns up to 64 rows into
 * per-nibble row sets once, and KnownMatcher keeps one built matcher for each of four fixed tables
 * so that they are not rebuilt for every value. The exact-match rule scans rows in order instead.
 */
#include "output/name_rules.h"

#include "tables/value_tables.h"

namespace callsift {

FlagMatcher::FlagMatcher(std::span<const NameRow> rows) {
  // Only the first kMaxRows rows count, the same ones the sets below cover.
  for (size_t i = 0; i < rows.size() && i < kMaxRows; ++i) names_size_ += rows[i].name.size() + 1;
  for (int place = 0; place < 8; ++place) {
    for (uint32_t nibble = 0; nibble < 16; ++nibble) {
      uint64_t rows_within = 0;
      for (size_t i = 0; i < rows.size() && i < kMaxRows; ++i) {
        const uint32_t row_nibble = rows[i].value >> (4 * place) & 0xF;
        // Row nibble 0x6 lies within value nibble 0x7 (0x6 & ~0x7 is 0) but not within 0x5 (0x6 &
        // ~0x5 is 0x2), and a zero row nibble lies within every nibble.
        if ((row_nibble & ~nibble) == 0) rows_within |= uint64_t{1} << i;
      }
      rows_within_[place][nibble] = rows_within;
    }
  }
}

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
  // Index 0 is also the fallback when no table starts at `rows`, so the check below is still
  // needed.
  const Known& candidate = known[index];
  const bool same = candidate.rows.data() == rows.data() && candidate.rows.size() == rows.size();
  // A span that starts at a known table but has another length gets null.
  return same ? &candidate.matcher : nullptr;
}

// Rows with duplicate values: the first in table order wins.
const NameRow* FindExactRow(std::span<const NameRow> rows, uint32_t value) {
  for (const NameRow& row : rows) {
    if (row.value == value) return &row;
  }
  return nullptr;
}

}  // namespace callsift
