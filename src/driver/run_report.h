// One pass over a log into the chosen output: the text report, JSON Lines,
// a summary, the page, or the rows of a database.
#pragma once

#include <functional>

#include "decode/call_filter.h"
#include "decode/call_log.h"
#include "decode/record_ranges.h"
#include "decode/record_walk.h"
#include "decode/run_end.h"
#include "output/database_rows.h"
#include "output/filtered_output.h"
#include "output/html_output.h"
#include "output/output_sink.h"
#include "output/report_line.h"
#include "output/summary_output.h"
#include "output/text_output.h"

namespace callsift {

enum class OutputKind { kText, kJson, kSummaryText, kSummaryJson, kHtml, kDatabase };

struct ReportSettings {
  OutputKind kind = OutputKind::kText;
  bool strings_only = false;
  CallFilter calls;
  TextOptions text;                    // text.verbose: every call decoded by its prototype
  SummaryTables summary_tables;        // for the summaries
  PageSettings page;                   // for the page
  DatabaseWriter* database = nullptr;  // for kDatabase: where the rows go
  // When set, counts the records read while the run lasts (see LoopOptions).
  uint64_t* records_so_far = nullptr;
  // Hands runs of whole records to the output (see LoopOptions::fast_path).
  bool fast_path = true;
  // Just these records, by number; empty for all (see LoopOptions::ranges).
  RecordRanges ranges;
  // --match: records whose -v line holds any of these; none for all.
  LinePatterns match;
  // -P: records that name or use a path matching any of these; none for all.
  std::vector<PathPattern> paths;
  // When set, shows the line buffer of the text or JSON report while the run
  // lasts, so that finished lines can be written out while the input is idle.
  ReportLine** live_line = nullptr;
  // Whether the log has a size, as a regular file has. Only then is the rest
  // read after an unknown ordinal, to tell how much was left: a stream may
  // never end.
  bool log_has_size = true;
  // For a followed log: whether the run ended at an interrupt.
  bool (*interrupted)() = nullptr;
  // For a followed log: a reader over the log's new content once the log
  // was truncated or replaced, null when it was not. A reader it gave before
  // is not used again once it gives a new one, and may be gone.
  std::function<LogReader*()> next_content;
  // For a followed log: at a record whose words read are all zero, as in
  // the zero tail of a file made at its full size, waits until the log may
  // have been written to, and gives a reader at that record's offset; null
  // when the run is to end instead. Unset, such a record ends the log.
  std::function<LogReader*(uint64_t record_offset)> written_over;
};

// Reads the log from the reader's position on and writes the chosen output
// to `out`. When the run stops at an unknown ordinal in a log that has a
// size, the rest of the log is read to say how much was left and whether it
// was all zero.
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
