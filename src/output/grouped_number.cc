/*
 * Decimal text of a count, with a comma between each group of three digits counted from the right.
 */
#include "output/grouped_number.h"

namespace callsift {

std::string GroupedNumber(uint64_t value) {
  const std::string digits = std::to_string(value);
  std::string grouped;
  for (size_t i = 0; i < digits.size(); ++i) {
    // With seven digits, commas go before indices 1 and 4, so 1234567 gives 1,234,567.
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped.push_back(',');
    grouped.push_back(digits[i]);
  }
  return grouped;
}

}  // namespace callsift
