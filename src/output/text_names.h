// Names for 32-bit values in the text report: in parentheses behind the value.
#pragma once

#include <cstdint>
#include <span>

#include "output/name_text_cache.h"
#include "output/report_line.h"
#include "tables/arg_types.h"

namespace callsift {

// The flag rule: every row whose bits are all set in the value, in table
// order, separated by "|".
void RenderFlagNames(ReportLine& line, uint32_t value, std::span<const NameRow> table);

// The exact-match rule: the first row whose value equals the value.
void RenderEnumName(ReportLine& line, uint32_t value, std::span<const NameRow> table);

// The names of a value by its table's rule, from `cache` when it holds them
// (a null cache looks every text up).
void RenderNames(ReportLine& line, const NameTable& table, uint32_t value, NameTextCache* cache);

}  // namespace callsift
