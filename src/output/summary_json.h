// The summary as one JSON object on one line.
#pragma once

#include <string>

#include "decode/run_end.h"
#include "output/summary_output.h"

namespace callsift {

// A table left out of `tables` is left out, keys and all.
std::string SummaryJson(const SummaryOutput& summary, const RunEnd& end, SummaryTables tables = {});

}  // namespace callsift
