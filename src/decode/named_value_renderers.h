// Names for 32-bit values, in parentheses behind the value.
#pragma once

#include <cstdint>
#include <span>

#include "driver/report_line.h"
#include "tables/arg_types.h"

namespace callsift {

// The flag rule: every row whose bits are all set in the value, in table
// order, separated by "|".
void RenderFlagNames(ReportLine& line, uint32_t value, std::span<const NameRow> table);

// The exact-match rule: the first row whose value equals the value.
void RenderEnumName(ReportLine& line, uint32_t value, std::span<const NameRow> table);

}  // namespace callsift
