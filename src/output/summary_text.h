// The summary as aligned text: the calls by count, the strings by count, and
// a sentence on how the run ended.
#pragma once

#include <string>

#include "decode/run_end.h"
#include "output/output_sink.h"
#include "output/summary_output.h"
#include "output/text_output.h"

namespace callsift {

// Takes its line end from `options`, and shows control bytes in strings as
// \xHH when they ask for it. A table left out of `tables` is left out.
std::string SummaryText(const SummaryOutput& summary, const RunEnd& end, const TextOptions& options,
                        SummaryTables tables = {});
// The same text written to `out` as it is made, a long string table in
// pieces; false when a write failed (the rest is then not written).
bool WriteSummaryText(const SummaryOutput& summary, const RunEnd& end, const TextOptions& options,
                      SummaryTables tables, OutputSink& out);

}  // namespace callsift
