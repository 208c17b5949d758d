// The summary as one JSON object on one line.
#pragma once

#include <string>

#include "decode/run_end.h"
#include "output/summary_output.h"

namespace callsift {

std::string SummaryJson(const SummaryOutput& summary, const RunEnd& end);

}  // namespace callsift
