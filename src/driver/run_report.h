// One pass over a log into the chosen output: the text report, JSON Lines,
// or a summary.
#pragma once

#include "decode/call_filter.h"
#include "decode/call_log.h"
#include "output/output_sink.h"
#include "output/summary_output.h"
#include "output/text_output.h"

namespace callsift {

enum class OutputKind { kText, kJson, kSummaryText, kSummaryJson };

struct ReportSettings {
  OutputKind kind = OutputKind::kText;
  bool strings_only = false;
  CallFilter calls;
  TextOptions text;  // text.verbose: every call decoded by its prototype
  // When set, counts the records read while the run lasts (see LoopOptions).
  uint64_t* records_so_far = nullptr;
};

// Reads the log from the reader's position on and writes the chosen output
// to `out`. When the run stops at an unknown ordinal, the rest of the log is
// read to say how much was left and whether it was all zero.
RunEnd RunReport(LogReader& log, OutputSink& out, const ReportSettings& settings);

}  // namespace callsift
