#include "driver/run_report.h"

#include <string>

#include "decode/record_walk.h"
#include "output/json_output.h"
#include "output/report_line.h"
#include "output/summary_json.h"
#include "output/summary_output.h"
#include "output/summary_text.h"

namespace callsift {

namespace {

// Where and how the loop stopped; at an unknown ordinal, reads the rest of
// the log to tell how much was left and whether all of it was zero.
void NoteEnd(LogReader& log, const LoopResult& result, RunEnd& end) {
  end.loop = result;
  end.end_offset = log.offset();
  if (result.end != LoopEnd::kUnknownOrdinal) return;
  // The header words of the record with the unknown ordinal belong to the
  // bytes left unread, however many of them the loop had looked at.
  end.end_offset = result.record_offset;
  bool all_zero = false;
  log.DrainRest(all_zero);
  end.bytes_unread = log.offset() - result.record_offset;
  end.unread_all_zero = all_zero && result.zero_words;
  if (log.error() != 0) end.loop.end = LoopEnd::kReadError;
}

void RunSummary(LogReader& log, OutputSink& out, const ReportSettings& settings,
                const LoopOptions& options, RunEnd& end) {
  SummaryOutput summary(settings.strings_only);
  NoteEnd(log, RunRecordLoop(log, summary, options), end);
  if (end.loop.end == LoopEnd::kReadError) return;
  const std::string text = settings.kind == OutputKind::kSummaryJson
                               ? SummaryJson(summary, end)
                               : SummaryText(summary, end, settings.text);
  if (!out.Write(text.data(), text.size())) end.loop.end = LoopEnd::kWriteError;
}

}  // namespace

RunEnd RunReport(LogReader& log, OutputSink& out, const ReportSettings& settings) {
  RunEnd end;
  end.start_offset = log.offset();
  const LoopOptions options{settings.strings_only, settings.calls, settings.records_so_far,
                            settings.fast_path, settings.text.verbose};
  if (settings.kind == OutputKind::kSummaryText || settings.kind == OutputKind::kSummaryJson) {
    RunSummary(log, out, settings, options, end);
    return end;
  }
  ReportLine line(out);
  LoopResult result;
  if (settings.kind == OutputKind::kJson) {
    JsonOutput json(line, settings.strings_only);
    result = RunRecordLoop(log, json, options);
  } else if (settings.strings_only) {
    TextOutput<true> text(line, settings.text);
    result = RunRecordLoop(log, text, options);
  } else {
    TextOutput<false> text(line, settings.text);
    result = RunRecordLoop(log, text, options);
  }
  NoteEnd(log, result, end);
  return end;
}

}  // namespace callsift
