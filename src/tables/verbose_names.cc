// The rows of the verbose name tables, checked when they are compiled, and
// the naming of a value by a table's rule.

#include "tables/verbose_names.h"

#include <algorithm>

namespace callsift {
namespace {

// Every row of every table, table after table.
constexpr NameRow kAllRows[] = {
#define CALLSIFT_NAME_TABLE(id, rule)
#define CALLSIFT_NAME(name, value) {#name, value},
#include "tables/verbose_names.def"
#undef CALLSIFT_NAME
#undef CALLSIFT_NAME_TABLE
};

// The number of rows of each table by id (kNone first, with none).
constexpr size_t kRowCounts[] = {0
#define CALLSIFT_NAME_TABLE(id, rule) , 0
#define CALLSIFT_NAME(name, value) +1
#include "tables/verbose_names.def"
#undef CALLSIFT_NAME
#undef CALLSIFT_NAME_TABLE
};

constexpr std::string_view kTitles[] = {
    "",
#define CALLSIFT_NAME_TABLE(id, rule) #id,
#define CALLSIFT_NAME(name, value)
#include "tables/verbose_names.def"
#undef CALLSIFT_NAME
#undef CALLSIFT_NAME_TABLE
};

constexpr size_t kTableCount = static_cast<size_t>(NameTableId::kEnd);
static_assert(std::size(kRowCounts) == kTableCount && std::size(kTitles) == kTableCount);

constexpr std::array<VerboseNameTable, kTableCount> kTables = [] {
  std::array<VerboseNameTable, kTableCount> tables{};
  size_t offset = 0;
  for (size_t id = 0; id < kTableCount; ++id) {
    tables[id] = {kTitles[id], kVerboseRuleOf[id],
                  std::span<const NameRow>(kAllRows).subspan(offset, kRowCounts[id])};
    offset += kRowCounts[id];
  }
  return tables;
}();

// An enumeration's rows ascend strictly, so that a value has at most one
// name and can be found by halving.
constexpr bool AscendsStrictly(std::span<const NameRow> rows) {
  for (size_t i = 1; i < rows.size(); ++i) {
    if (rows[i - 1].value >= rows[i].value) return false;
  }
  return true;
}

// A flag table's rows are non-zero and share no bit, so that every bit is
// named once or falls into the remainder.
constexpr bool RowsAreDisjointMasks(std::span<const NameRow> rows) {
  uint32_t seen = 0;
  for (const NameRow& row : rows) {
    if (row.value == 0 || (seen & row.value) != 0) return false;
    seen |= row.value;
  }
  return true;
}

constexpr bool EveryTableKeepsItsRule() {
  for (size_t id = 1; id < kTableCount; ++id) {
    const VerboseNameTable& table = kTables[id];
    if (table.rows.empty()) return false;
    if (table.rule != VerboseRule::kFlags && !AscendsStrictly(table.rows)) return false;
    if (table.rule == VerboseRule::kFlags && !RowsAreDisjointMasks(table.rows)) return false;
  }
  return kTables[0].rows.empty();
}
static_assert(EveryTableKeepsItsRule(),
              "an enumeration's rows must ascend; a flag table's rows must be disjoint masks");

}  // namespace

constinit const std::array<VerboseNameTable, kTableCount> kVerboseTables = kTables;

NamedValue NameValue(const VerboseNameTable& table, uint64_t value) {
  NamedValue named;
  if (table.rule != VerboseRule::kFlags) {
    if (value > UINT32_MAX) return named;
    const auto row = std::lower_bound(table.rows.begin(), table.rows.end(), value,
                                      [](const NameRow& r, uint64_t v) { return r.value < v; });
    if (row != table.rows.end() && row->value == value) named.name_slots[named.count++] = row->name;
    return named;
  }
  uint64_t left = value;
  for (const NameRow& row : table.rows) {
    if ((value & row.value) == row.value) {
      named.name_slots[named.count++] = row.name;
      left &= ~uint64_t{row.value};
    }
  }
  named.remainder = left;
  return named;
}

}  // namespace callsift
