// The name tables of the verbose decoding, and the rule that names a value
// from one of them. The rows live in verbose_names.def.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "tables/arg_types.h"

namespace callsift {

// Which table names a parameter: a column of the prototype rows.
enum class NameTableId : uint8_t {
  kNone,
#define CALLSIFT_NAME_TABLE(id, rule) k##id,
#define CALLSIFT_NAME(name, value)
#include "tables/verbose_names.def"
#undef CALLSIFT_NAME
#undef CALLSIFT_NAME_TABLE
  kEnd,  // one past the last table
};

// How a table names a value.
enum class VerboseRule : uint8_t {
  kOneName,  // an enumeration: the row equal to the value, or no name
  kFlags,    // the rows whose bits are set, then the bits no row covers
  // An I/O control code: the row equal to the value, as kOneName, and the
  // code's four fields besides (control_code.h).
  kControlCode,
};

// The rule of each table by id, known when the prototypes are compiled.
inline constexpr VerboseRule kVerboseRuleOf[] = {
    VerboseRule::kOneName,  // kNone: no rows, so never a name
#define CALLSIFT_NAME_TABLE(id, rule) VerboseRule::k##rule,
#define CALLSIFT_NAME(name, value)
#include "tables/verbose_names.def"
#undef CALLSIFT_NAME
#undef CALLSIFT_NAME_TABLE
};
static_assert(std::size(kVerboseRuleOf) == static_cast<size_t>(NameTableId::kEnd));

constexpr VerboseRule RuleOf(NameTableId id) { return kVerboseRuleOf[static_cast<size_t>(id)]; }

struct VerboseNameTable {
  std::string_view title;  // the table's id as written in the .def ("FileAccess")
  VerboseRule rule;
  std::span<const NameRow> rows;
};

// The tables by id, laid out when they are compiled.
extern const std::array<VerboseNameTable, static_cast<size_t>(NameTableId::kEnd)> kVerboseTables;

// The table of an id; kNone gives a table without rows.
inline const VerboseNameTable& VerboseTableOf(NameTableId id) {
  return kVerboseTables[static_cast<size_t>(id)];
}

// The names of a value, as data. No flag table has more than 32 rows (its rows
// are disjoint 32-bit masks), so the names fit without allocating.
struct NamedValue {
  static constexpr size_t kMaxNames = 32;
  std::array<std::string_view, kMaxNames> name_slots{};
  uint8_t count = 0;
  // Flags: the set bits that no row covers (bits above 32 included).
  // An enumeration (or a control code) has no remainder: its value has a name
  // or has none.
  uint64_t remainder = 0;

  std::span<const std::string_view> names() const { return {name_slots.data(), count}; }
};

// Names `value` from `table` by the table's rule.
NamedValue NameValue(const VerboseNameTable& table, uint64_t value);

}  // namespace callsift
