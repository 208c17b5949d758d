// One pass over a log into the chosen output: the text report, JSON Lines,
// or a summary.
#pragma once

#include "decode/call_filter.h"
#include "decode/call_log.h"
#include "decode/record_walk.h"
#include "decode/run_end.h"
#include "output/output_sink.h"
#include "output/report_line.h"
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
  // Hands runs of whole records to the output (see LoopOptions::fast_path).
  bool fast_path = true;
};

// Reads the log from the reader's position on and writes the chosen output
// to `out`. When the run stops at an unknown ordinal, the rest of the log is
// read to say how much was left and whether it was all zero.
RunEnd RunReport(LogReader& log, OutputSink& out, const ReportSettings& settings);

// The text report of every record from the reader's position on, into
// `line`, flushed at the end.
inline LoopResult RunTextReport(LogReader& log, ReportLine& line, bool strings_only,
                                const TextOptions& options = {}) {
  LoopOptions loop;
  loop.strings_only = strings_only;
  loop.verbose = options.verbose;
  if (strings_only) {
    TextOutput<true> text(line, options);
    return RunRecordLoop(log, text, loop);
  }
  TextOutput<false> text(line, options);
  return RunRecordLoop(log, text, loop);
}

}  // namespace callsift
