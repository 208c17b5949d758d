#include "driver/run_report.h"

#include <memory>
#include <optional>
#include <string>

#include "decode/record_walk.h"
#include "output/json_output.h"
#include "output/report_line.h"
#include "output/summary_json.h"
#include "output/summary_output.h"
#include "output/summary_text.h"

namespace callsift {

namespace {

// Where and how the loop stopped; at an unknown ordinal in a log that has a
// size, reads the rest of the log to tell how much was left and whether all
// of it was zero. A stream is left where it is: it may never end.
// `waited_at` is the offset of an all-zero record of a followed log at
// which an interrupt came: the log ends there.
void NoteEnd(LogReader& log, const LoopResult& result, const ReportSettings& settings, RunEnd& end,
             std::optional<uint64_t> waited_at = std::nullopt) {
  end.loop = result;
  end.end_offset = waited_at.value_or(log.offset());
  if (result.end == LoopEnd::kEndOfLog || result.end == LoopEnd::kRecordCut) {
    end.interrupted = settings.interrupted != nullptr && settings.interrupted();
  }
  if (result.end != LoopEnd::kUnknownOrdinal) return;
  // The header words of the record with the unknown ordinal belong to the
  // bytes left unread, however many of them the loop had looked at.
  end.end_offset = result.record_offset;
  if (!settings.log_has_size) return;
  bool all_zero = false;
  log.DrainRest(all_zero);
  end.bytes_unread = log.offset() - result.record_offset;
  end.unread_all_zero = all_zero && result.zero_words;
  if (log.error() != 0) end.loop.end = LoopEnd::kReadError;
}

// The record loop over the log, over its new content each time a followed
// log starts again, and on from an all-zero record of a followed log once it
// was written; `log` is left at the reader last read. `waited_at` is set
// when an interrupt ended the wait at an all-zero record.
template <RecordOutput Output>
LoopResult RunUnfilteredLoops(LogReader*& log, Output& out, const ReportSettings& settings,
                              const LoopOptions& options, RunEnd& end,
                              std::optional<uint64_t>& waited_at) {
  LoopResult result = RunRecordLoop(*log, out, options);
  uint64_t records = result.records;
  for (;;) {
    LogReader* next = nullptr;
    if ((result.end == LoopEnd::kEndOfLog || result.end == LoopEnd::kRecordCut) &&
        settings.next_content) {
      // The reader read so far may be gone once the next one is made.
      const uint64_t bytes_read = log->offset() - end.start_offset;
      next = settings.next_content();
      if (next == nullptr) break;
      end.earlier_bytes += bytes_read;
      end.start_offset = next->offset();
    } else if (result.end == LoopEnd::kUnknownOrdinal && result.zero_words &&
               settings.written_over) {
      // The same content, read on from the record that was not written yet.
      const uint64_t record_offset = result.record_offset;
      next = settings.written_over(record_offset);
      if (next == nullptr) {
        // An interrupt in the wait ends the log where it was written up to.
        if (settings.interrupted != nullptr && settings.interrupted()) {
          result.end = LoopEnd::kEndOfLog;
          waited_at = record_offset;
        }
        break;
      }
    } else {
      break;
    }
    log = next;
    LoopOptions next_options = options;
    next_options.records_before = records;
    result = RunRecordLoop(*log, out, next_options);
    records += result.records;
  }
  result.records = records;
  return result;
}

// RunUnfilteredLoops, through the filters on what a call says and on paths
// when any is given. With paths, the walk tells every record read, so that
// the handle table follows every open and close, and the filter applies the
// calls, strings-only mode and the ranges instead.
template <RecordOutput Output>
LoopResult RunLoops(LogReader*& log, Output& out, const ReportSettings& settings,
                    const LoopOptions& options, RunEnd& end, std::optional<uint64_t>& waited_at) {
  if (settings.match.empty() && settings.paths.empty()) {
    return RunUnfilteredLoops(log, out, settings, options, end, waited_at);
  }
  RecordFilters filters;
  filters.lines = settings.match;
  WalkFilters walk;
  LoopOptions walk_options = options;
  if (!settings.paths.empty()) {
    filters.paths.emplace(settings.paths);
    walk.calls = options.calls;
    walk.strings_only = options.strings_only;
    walk.ranges = options.ranges != nullptr && options.ranges->Limits() ? options.ranges : nullptr;
    walk_options.calls = CallFilter();
    walk_options.strings_only = false;
    walk_options.tell_every_record = true;
  }
  FilteredOutput<Output> filtered(out, filters, options.verbose, walk);
  return RunUnfilteredLoops(log, filtered, settings, walk_options, end, waited_at);
}

void RunSummary(LogReader& first, OutputSink& out, const ReportSettings& settings,
                const LoopOptions& options, RunEnd& end) {
  SummaryOutput summary(settings.strings_only);
  LogReader* log = &first;
  std::optional<uint64_t> waited_at;
  const LoopResult result = RunLoops(log, summary, settings, options, end, waited_at);
  NoteEnd(*log, result, settings, end, waited_at);
  if (end.loop.end == LoopEnd::kReadError) return;
  bool written = false;
  if (settings.kind == OutputKind::kSummaryJson) {
    const std::string text = SummaryJson(summary, end, settings.summary_tables);
    written = out.Write(text.data(), text.size());
  } else {
    written = WriteSummaryText(summary, end, settings.text, settings.summary_tables, out);
  }
  if (!written) end.loop.end = LoopEnd::kWriteError;
}

// The page: its start, the records' chunks as they are read, and its end
// once the run's end is known.
template <bool kStringsOnly>
void RunPage(LogReader& first, OutputSink& out, const ReportSettings& settings, LoopOptions options,
             RunEnd& end) {
  uint64_t records_read = 0;
  if (options.records_so_far == nullptr) options.records_so_far = &records_read;
  // The totals hold the activity buckets: too large for the stack.
  auto totals = std::make_unique<PageTotals>();
  if (!WritePageStart(out)) {
    end.loop.end = LoopEnd::kWriteError;
    return;
  }
  LoopResult result;
  {
    HtmlOutput<kStringsOnly> page(out, settings.page, *totals, *options.records_so_far);
    LogReader* log = &first;
    std::optional<uint64_t> waited_at;
    result = RunLoops(log, page, settings, options, end, waited_at);
    NoteEnd(*log, result, settings, end, waited_at);
  }
  if (end.loop.end == LoopEnd::kReadError || end.loop.end == LoopEnd::kWriteError) return;
  if (!WritePageEnd(out, settings.page, *totals, end)) end.loop.end = LoopEnd::kWriteError;
}

// The rows of a database, and the files view once the run's records are in.
void RunDatabase(LogReader& first, const ReportSettings& settings, LoopOptions options,
                 RunEnd& end) {
  uint64_t records_read = 0;
  if (options.records_so_far == nullptr) options.records_so_far = &records_read;
  // The rows hold the files view: too large for the stack.
  auto rows = std::make_unique<DatabaseRows>(*settings.database, *options.records_so_far);
  LogReader* log = &first;
  std::optional<uint64_t> waited_at;
  const LoopResult result = RunLoops(log, *rows, settings, options, end, waited_at);
  NoteEnd(*log, result, settings, end, waited_at);
  if (end.loop.end == LoopEnd::kReadError || end.loop.end == LoopEnd::kWriteError) return;
  if (!rows->StoreFiles()) end.loop.end = LoopEnd::kWriteError;
}

}  // namespace

RunEnd RunReport(LogReader& log, OutputSink& out, const ReportSettings& settings) {
  RunEnd end;
  end.start_offset = log.offset();
  const LoopOptions options{settings.strings_only, settings.calls,        settings.records_so_far,
                            settings.fast_path,    settings.text.verbose, &settings.ranges};
  if (settings.kind == OutputKind::kSummaryText || settings.kind == OutputKind::kSummaryJson) {
    RunSummary(log, out, settings, options, end);
    return end;
  }
  if (settings.kind == OutputKind::kHtml) {
    LoopOptions page_options = options;
    page_options.verbose = true;
    if (settings.strings_only) {
      RunPage<true>(log, out, settings, page_options, end);
    } else {
      RunPage<false>(log, out, settings, page_options, end);
    }
    return end;
  }
  if (settings.kind == OutputKind::kDatabase) {
    LoopOptions database_options = options;
    database_options.verbose = true;
    RunDatabase(log, settings, database_options, end);
    return end;
  }
  ReportLine line(out);
  if (settings.live_line != nullptr) *settings.live_line = &line;
  LogReader* reader = &log;
  LoopResult result;
  std::optional<uint64_t> waited_at;
  if (settings.kind == OutputKind::kJson) {
    JsonOutput json(line, settings.strings_only);
    result = RunLoops(reader, json, settings, options, end, waited_at);
  } else if (settings.strings_only) {
    TextOutput<true> text(line, settings.text);
    result = RunLoops(reader, text, settings, options, end, waited_at);
  } else {
    TextOutput<false> text(line, settings.text);
    result = RunLoops(reader, text, settings, options, end, waited_at);
  }
  if (settings.live_line != nullptr) *settings.live_line = nullptr;
  NoteEnd(*reader, result, settings, end, waited_at);
  return end;
}

}  // namespace callsift
