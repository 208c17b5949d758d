// Counts written with their thousands grouped, as the summary and the
// progress line show them.
#pragma once

#include <cstdint>
#include <string>

namespace callsift {

// "1,234,567".
std::string GroupedNumber(uint64_t value);

}  // namespace callsift
