/*
 * Lists the calls made, each with its count, and adds them into the caller's total.
 */
#include "output/summary_output.h"

#include <algorithm>

namespace callsift {

std::vector<SummaryOutput::CallRow> SummaryOutput::CallRows(uint64_t& total) const {
  std::vector<CallRow> rows;
  total = 0;
  for (uint32_t ordinal = 1; ordinal <= kCallCount; ++ordinal) {
    const uint64_t count = calls_[ordinal];
    if (count == 0) continue;
    rows.push_back({ordinal, count});
    total += count;
  }
  // Rows go in by rising ordinal, and ordinal 0 is skipped, so the stable sort keeps ordinal order
  // among equal counts.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const CallRow& a, const CallRow& b) { return a.count > b.count; });
  return rows;
}

}  // namespace callsift
