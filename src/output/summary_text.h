// The summary as aligned text: the calls by count, the strings by count, and
// a sentence on how the run ended.
#pragma once

#include <string>

#include "decode/run_end.h"
#include "output/summary_output.h"
#include "output/text_output.h"

namespace callsift {

// Takes its line end from `options`, and shows control bytes in strings as
// \xHH when they ask for it.
std::string SummaryText(const SummaryOutput& summary, const RunEnd& end,
                        const TextOptions& options);

}  // namespace callsift
