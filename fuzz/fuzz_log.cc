// Feeds arbitrary bytes to the whole decoding path as a call log: the record
// loop, the argument walk and the side blocks, in normal and in strings-only
// mode, into the text report, JSON Lines and the summary. Besides the
// sanitizers' findings it stops on a broken invariant: report text that is
// not whole lines, a report that depends on the size of the read blocks, the
// two modes consuming the log differently, a JSON line that does not parse,
// JSON Lines holding other records than the text report, a summary whose
// counts differ from the report's lines per call, or a summary whose strings
// differ when records with side blocks are handed over whole. The verbose decoding runs
// in every format too, and must read the same records as the classic walk,
// each beginning where it begins there, with runs handed over whole or
// walked alike, and write every string in a form that reads back to its
// bytes. A call list that shows every other call narrows the classic and the
// verbose report, handed over whole or walked, to just those calls' lines of
// the full report. Record ranges narrow the classic and the verbose report,
// handed over whole or walked, to the lines of the records in them, and end
// the run after the last. The page of every input holds the -v report's lines,
// compressed, and an index entry for each.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#ifdef CALLSIFT_HAVE_ZLIB
#include <zlib.h>
#endif
#ifdef CALLSIFT_FUZZ_PARSE_JSON
#include <nlohmann/json.hpp>
#endif

#include "decode/call_log.h"
#include "decode/decompressing_source.h"
#include "decode/record_walk.h"
#include "driver/run_report.h"
#include "output/database_rows.h"
#include "output/json_output.h"
#include "output/output_sink.h"
#include "output/report_line.h"
#include "output/summary_json.h"
#include "output/summary_output.h"
#include "output/summary_text.h"
#include "output/text_output.h"
#include "output/verbose_string.h"
#include "page_reader.h"
#include "tables/call_catalogue.h"

namespace callsift {
namespace {

// Keeps the report, checking that it only ever arrives as whole lines.
class LineCheckingSink : public OutputSink {
 public:
  bool Write(const char* data, size_t size) override {
    if (size == 0 || data[size - 1] != '\n') std::abort();
    text.append(data, size);
    return true;
  }
  std::string text;
};

// The ways an input is reported: normal mode through two read block sizes
// and with every record walked rather than handed over whole,
// strings-only mode, the text report with offsets (control bytes in strings
// escaped, so that each record is one line), and JSON Lines.
enum Run {
  kNormalSmallBlocks,
  kNormalLargerBlocks,
  kNormalWalked,
  kStringsOnly,
  kTextWithOffsets,
  kJsonLines,
  kThroughGzip,
  kAsCompressed,
  kVerboseWithOffsets,
  kVerboseWalked,
  kVerboseStringsOnly,
  kVerboseJsonLines,
  kVerboseSummary,
  kListedWithOffsets,
  kListedVerbose,
  kListedVerboseWalked,
  kRangedWithOffsets,
  kRangedVerbose,
  kRangedVerboseWalked,
  kRunCount
};

// The records the runs with ranges read: a record, a range and a record or an
// open end, placed by the input's first byte, so that range edges fall on
// records of every kind.
const RecordRanges& RangesFor(std::span<const uint8_t> bytes) {
  static RecordRanges ranges;
  const unsigned b = bytes.empty() ? 0u : bytes[0];
  const std::string text = std::to_string(b % 3 + 1) + "," + std::to_string(b % 5 + 3) + "-" +
                           std::to_string(b % 5 + 5) + "," + std::to_string(b % 7 + 9) +
                           ((b & 1) != 0 ? "-" : "");
  if (!RecordRanges::Parse(text, ranges).empty()) std::abort();
  return ranges;
}

// The calls that the runs with a call list show: every other ordinal, the
// odd or the even ones by the input's last byte, so that shown and hidden
// calls stand side by side in a log.
const CallFilter& ListedCalls(std::span<const uint8_t> bytes) {
  static const std::vector<uint32_t> odd = [] {
    std::vector<uint32_t> ordinals;
    for (uint32_t ordinal = 1; ordinal <= kCallCount; ordinal += 2) ordinals.push_back(ordinal);
    return ordinals;
  }();
  static const CallFilter halves[2] = {CallFilter::AllBut(odd), CallFilter::Only(odd)};
  return halves[bytes.empty() ? 0 : bytes.back() & 1];
}

// One report line per run lives across inputs, as it lives across a whole
// log in a run: a fresh megabyte buffer per input would leave the fuzzer
// timing the sanitizer's allocator. Each input must find its line as the
// previous run left it, empty, or the inputs would not be independent.
struct RunState {
  LineCheckingSink sink;
  ReportLine line{sink};
};

RunState& StateOf(Run run) {
  static RunState states[kRunCount];
  return states[run];
}

LoopResult Report(std::span<const uint8_t> bytes, Run run, size_t block_size) {
  RunState& state = StateOf(run);
  ReportLine& line = state.line;
  if (!line.Line().empty() || line.string_seen) std::abort();
  state.sink.text.clear();
  MemorySource source(bytes);
  LogReader log(source, block_size);
  if (run == kJsonLines) {
    JsonOutput json(line, false);
    return RunRecordLoop(log, json, LoopOptions{});
  }
  if (run == kNormalWalked) {
    // Every record through the walk, none handed over whole.
    TextOutput<false> text(line);
    return RunRecordLoop(log, text, LoopOptions{.fast_path = false});
  }
  if (run == kTextWithOffsets)
    return RunTextReport(log, line, false, TextOptions{.offsets = true, .escape_controls = true});
  const CallFilter& listed = ListedCalls(bytes);
  if (run == kListedWithOffsets) {
    TextOutput<false> text(line, TextOptions{.offsets = true, .escape_controls = true});
    return RunRecordLoop(log, text, LoopOptions{.calls = listed});
  }
  if (run == kListedVerbose || run == kListedVerboseWalked) {
    TextOutput<false> text(line, TextOptions{.offsets = true, .verbose = true});
    return RunRecordLoop(
        log, text,
        LoopOptions{.calls = listed, .fast_path = run == kListedVerbose, .verbose = true});
  }
  if (run == kRangedWithOffsets) {
    TextOutput<false> text(line, TextOptions{.offsets = true, .escape_controls = true});
    return RunRecordLoop(log, text, LoopOptions{.ranges = &RangesFor(bytes)});
  }
  if (run == kRangedVerbose || run == kRangedVerboseWalked) {
    TextOutput<false> text(line, TextOptions{.offsets = true, .verbose = true});
    return RunRecordLoop(
        log, text,
        LoopOptions{
            .fast_path = run == kRangedVerbose, .verbose = true, .ranges = &RangesFor(bytes)});
  }
  LoopOptions verbose;
  verbose.verbose = true;
  switch (run) {
    case kVerboseJsonLines: {
      JsonOutput json(line, false);
      return RunRecordLoop(log, json, verbose);
    }
    case kVerboseWalked: {
      TextOutput<false> text(line, TextOptions{.offsets = true, .verbose = true});
      verbose.fast_path = false;
      return RunRecordLoop(log, text, verbose);
    }
    case kVerboseWithOffsets:
      return RunTextReport(log, line, false, TextOptions{.offsets = true, .verbose = true});
    case kVerboseStringsOnly:
      return RunTextReport(log, line, true, TextOptions{.verbose = true});
    case kVerboseSummary: {
      SummaryOutput summary(false);
      const LoopResult result = RunRecordLoop(log, summary, verbose);
      RunEnd end;
      end.loop = result;
      const std::string text = SummaryText(summary, end, TextOptions{.verbose = true});
      state.sink.Write(text.data(), text.size());
      return result;
    }
    default:
      return RunTextReport(log, line, run == kStringsOnly);
  }
}

// The report of `file` read as callsift reads a log file: decompressed when
// its first bytes say it is compressed, and its next blocks read ahead.
LoopResult ReportDecompressed(std::span<const uint8_t> file, Run run, size_t block_size) {
  RunState& state = StateOf(run);
  if (!state.line.Line().empty() || state.line.string_seen) std::abort();
  state.sink.text.clear();
  MemorySource memory(file);
  SniffedSource sniffed(memory);
  const Compression compression = CompressionOfStart(sniffed.start());
  std::unique_ptr<DecompressingSource> decompressor;
  if (compression != Compression::kNone && CanDecompress(compression)) {
    decompressor = DecompressingSource::Make(sniffed, compression);
  }
  LogReader log(decompressor ? static_cast<ByteSource&>(*decompressor) : sniffed, block_size);
  log.ReadAhead();
  return RunTextReport(log, state.line, false);
}

#ifdef CALLSIFT_HAVE_ZLIB
// One gzip member holding `bytes`, at the fastest level.
std::vector<uint8_t> Gzip(std::span<const uint8_t> bytes) {
  z_stream stream{};
  if (deflateInit2(&stream, 1, Z_DEFLATED, 16 + 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) std::abort();
  std::vector<uint8_t> out(deflateBound(&stream, static_cast<uLong>(bytes.size())) + 64);
  stream.next_in = const_cast<Bytef*>(bytes.data());
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  if (deflate(&stream, Z_FINISH) != Z_STREAM_END) std::abort();
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}
#endif

// Records per call in the summary of the input.
std::map<std::string_view, uint64_t> SummaryCounts(std::span<const uint8_t> bytes) {
  MemorySource source(bytes);
  LogReader log(source, 17);
  SummaryOutput summary(false);
  RunRecordLoop(log, summary, LoopOptions{});
  std::map<std::string_view, uint64_t> counts;
  for (uint32_t ordinal = 1; ordinal <= kCallCount; ++ordinal) {
    if (summary.calls()[ordinal] != 0) counts[LookUpCall(ordinal).name] = summary.calls()[ordinal];
  }
  return counts;
}

// The text summary of the input, strings and all, read through blocks of
// `block_size` bytes, with runs of records handed over whole or not.
std::string SummaryTextOf(std::span<const uint8_t> bytes, size_t block_size, bool fast_path) {
  MemorySource source(bytes);
  LogReader log(source, block_size);
  SummaryOutput summary(false);
  LoopOptions options;
  options.fast_path = fast_path;
  RunEnd end;
  end.loop = RunRecordLoop(log, summary, options);
  return SummaryText(summary, end, TextOptions{});
}

// Takes the text before the first `end` in `text` and the `end` with it.
std::string_view TakeUntil(std::string_view& text, char end) {
  const size_t at = text.find(end);
  if (at == std::string_view::npos) std::abort();
  const std::string_view taken = text.substr(0, at);
  text.remove_prefix(at + 1);
  return taken;
}

// The JSON Lines hold the records of the text report with offsets, line for
// line; each line parses; the summary counts the report's lines per call.
void CheckJsonAndSummary(std::span<const uint8_t> bytes) {
  std::string_view text = StateOf(kTextWithOffsets).sink.text;
  std::string_view json = StateOf(kJsonLines).sink.text;
  std::map<std::string_view, uint64_t> lines_per_call;
  while (!text.empty()) {
    const std::string_view text_line = TakeUntil(text, '\n');
    const std::string_view json_line = TakeUntil(json, '\n');
    // "OFFSET 0xWORD1 0xWORD2 [0xLEADING ]Name(..."
    const uint64_t offset =
        std::stoull(std::string(text_line.substr(0, text_line.find(' '))), nullptr, 16);
    const size_t open = text_line.find('(');
    const std::string_view call = text_line.substr(0, open).substr(text_line.rfind(' ', open) + 1);
    ++lines_per_call[call];
    constexpr std::string_view kOffsetKey = "{\"offset\":";
    if (!json_line.starts_with(kOffsetKey) ||
        std::stoull(std::string(json_line.substr(kOffsetKey.size(), 20))) != offset) {
      std::abort();
    }
#ifdef CALLSIFT_FUZZ_PARSE_JSON
    const nlohmann::json record = nlohmann::json::parse(json_line, nullptr, false);
    if (record.is_discarded() || record.value("offset", ~uint64_t{0}) != offset ||
        record.value("call", std::string()) != call) {
      std::abort();
    }
#endif
  }
  if (!json.empty()) std::abort();
  if (SummaryCounts(bytes) != lines_per_call) std::abort();
}

// The offset at the start of each line of a text report with offsets.
std::vector<uint64_t> LineOffsets(std::string_view text) {
  std::vector<uint64_t> offsets;
  while (!text.empty()) {
    const std::string_view line = TakeUntil(text, '\n');
    offsets.push_back(std::stoull(std::string(line.substr(0, line.find(' '))), nullptr, 16));
  }
  return offsets;
}

// The lines of `report` (a text report with offsets, a record a line) whose
// call `calls` shows.
std::string LinesOfListedCalls(std::string_view report, const CallFilter& calls) {
  static const std::map<std::string_view, uint32_t> ordinals = [] {
    std::map<std::string_view, uint32_t> by_name;
    for (uint32_t ordinal = 1; ordinal <= kCallCount; ++ordinal) {
      by_name.emplace(LookUpCall(ordinal).name, ordinal);
    }
    return by_name;
  }();
  std::string kept;
  while (!report.empty()) {
    const std::string_view line = TakeUntil(report, '\n');
    // "OFFSET 0xWORD1 0xWORD2 [0xLEADING ]Name(..."
    const size_t open = line.find('(');
    const std::string_view call = line.substr(0, open).substr(line.rfind(' ', open) + 1);
    const auto found = ordinals.find(call);
    if (found == ordinals.end()) std::abort();
    if (calls.Shows(found->second)) {
      kept.append(line);
      kept += '\n';
    }
  }
  return kept;
}

// A call list narrows each report to the lines of its calls, whether runs
// of records are handed over whole or walked, and ends it where the full
// report ends.
void CheckListedCalls(std::span<const uint8_t> bytes, const LoopResult& full) {
  // Blocks that hold many records whole, so that runs of them are handed
  // over whole.
  const LoopResult listed = Report(bytes, kListedWithOffsets, 256);
  const LoopResult verbose = Report(bytes, kListedVerbose, LogReader::kDefaultBlockSize);
  const LoopResult verbose_walked = Report(bytes, kListedVerboseWalked, 64);
  for (const LoopResult& run : {listed, verbose, verbose_walked}) {
    if (run.end != full.end || run.record_offset != full.record_offset ||
        run.records != full.records) {
      std::abort();
    }
  }
  const CallFilter& calls = ListedCalls(bytes);
  if (StateOf(kListedWithOffsets).sink.text !=
          LinesOfListedCalls(StateOf(kTextWithOffsets).sink.text, calls) ||
      StateOf(kListedVerbose).sink.text !=
          LinesOfListedCalls(StateOf(kVerboseWithOffsets).sink.text, calls) ||
      StateOf(kListedVerboseWalked).sink.text != StateOf(kListedVerbose).sink.text) {
    std::abort();
  }
}

// The lines of `report` (a text report, a record a line) whose records lie
// in `ranges`.
std::string LinesInRanges(std::string_view report, const RecordRanges& ranges) {
  std::string kept;
  for (uint64_t number = 1; !report.empty(); ++number) {
    const std::string_view line = TakeUntil(report, '\n');
    if (ranges.At(number).inside) {
      kept.append(line);
      kept += '\n';
    }
  }
  return kept;
}

// Ranges of records narrow each report to the lines of their records,
// whether runs are handed over whole or walked, and the run stops after
// the last range, or ends where the full report ends.
void CheckRanges(std::span<const uint8_t> bytes, const LoopResult& full) {
  const RecordRanges& ranges = RangesFor(bytes);
  const bool stops = ranges.At(full.records + 1).count == 0;
  const uint64_t last = ranges.ranges().back().last;
  const LoopResult classic = Report(bytes, kRangedWithOffsets, 256);
  const LoopResult verbose = Report(bytes, kRangedVerbose, LogReader::kDefaultBlockSize);
  const LoopResult verbose_walked = Report(bytes, kRangedVerboseWalked, 64);
  for (const LoopResult& run : {classic, verbose, verbose_walked}) {
    if (stops ? run.end != LoopEnd::kRecordsDone || run.records != last
              : run.end != full.end || run.record_offset != full.record_offset ||
                    run.records != full.records) {
      std::abort();
    }
  }
  if (StateOf(kRangedWithOffsets).sink.text !=
          LinesInRanges(StateOf(kTextWithOffsets).sink.text, ranges) ||
      StateOf(kRangedVerbose).sink.text !=
          LinesInRanges(StateOf(kVerboseWithOffsets).sink.text, ranges) ||
      StateOf(kRangedVerboseWalked).sink.text != StateOf(kRangedVerbose).sink.text) {
    std::abort();
  }
}

// Keeps every string the walk meets, record by record.
struct StringCollector : NullOutput {
  void BeginRecord(const RecordFrame&) { record_start = strings.size(); }
  void String(std::string_view text) { strings.emplace_back(text); }
  void DropRecord() { strings.resize(record_start); }
  std::vector<std::string> strings;
  size_t record_start = 0;
};

// The verbose report reads the records of the classic one, each from the
// same offset, whether runs are handed over whole or walked; each string of
// its strings-only report reads back to the bytes the walk met.
void CheckVerbose(std::span<const uint8_t> bytes) {
  if (LineOffsets(StateOf(kVerboseWithOffsets).sink.text) !=
          LineOffsets(StateOf(kTextWithOffsets).sink.text) ||
      StateOf(kVerboseWalked).sink.text != StateOf(kVerboseWithOffsets).sink.text) {
    std::abort();
  }
  MemorySource source(bytes);
  LogReader log(source, 19);
  StringCollector collector;
  RunRecordLoop(log, collector, LoopOptions{});
  size_t next = 0;
  std::string_view text = StateOf(kVerboseStringsOnly).sink.text;
  while (!text.empty()) {
    std::string_view line = TakeUntil(text, '\n');
    line.remove_prefix(line.find('(') + 1);
    while (line.starts_with("{\"")) {
      const ReadVerboseText read = ReadVerboseString(line.substr(2));
      if (next >= collector.strings.size() || read.bytes != collector.strings[next++]) std::abort();
      line.remove_prefix(2 + read.length);
      if (!line.starts_with("\"}")) std::abort();
      line.remove_prefix(2);
    }
    if (line != ");") std::abort();
  }
  if (next != collector.strings.size()) std::abort();
}

// Takes a database's rows, in order, as text: the -v lines and the args,
// a line each.
class RowText : public DatabaseWriter {
 public:
  bool Record(const RecordRow& row) override {
    if (row.number != ++records || row.cut || row.line.find('\n') != std::string_view::npos) {
      std::abort();
    }
    lines.append(row.line).push_back('\n');
    args.append(row.args).push_back('\n');
    return true;
  }
  bool Files(const FileActivity&) override { return true; }
  uint64_t records = 0;
  std::string lines;
  std::string args;
};

// The rows of a database of the log hold the lines of the -v report and
// the args of its JSON records.
void CheckDatabaseRows(std::span<const uint8_t> bytes, const LoopResult& full) {
  ReportSettings settings;
  settings.text.verbose = true;
  MemorySource text_source(bytes);
  LogReader text_log(text_source, 17);
  StringSink verbose;
  RunReport(text_log, verbose, settings);
  RowText rows;
  settings.kind = OutputKind::kDatabase;
  settings.database = &rows;
  MemorySource rows_source(bytes);
  LogReader rows_log(rows_source, 37);
  const RunEnd end = RunReport(rows_log, verbose, settings);
  if (end.loop.end != full.end || end.loop.records != full.records || rows.lines != verbose.text) {
    std::abort();
  }
  std::string args;
  std::string_view json = StateOf(kVerboseJsonLines).sink.text;
  while (!json.empty()) {
    std::string_view line = TakeUntil(json, '\n');
    const size_t at = line.find(",\"args\":[");
    if (at == std::string_view::npos || !line.ends_with('}')) std::abort();
    line.remove_prefix(at + 8);
    line.remove_suffix(1);
    args.append(line).push_back('\n');
  }
  if (rows.args != args) std::abort();
}

// The record filters: --match keeps exactly the -v lines that hold the
// text, in the classic report as in -v, and -P with --match keeps a subset of
// those lines, each a line of the -v report.
void CheckFilters(std::span<const uint8_t> bytes) {
  ReportSettings settings;
  settings.text.verbose = true;
  MemorySource full_source(bytes);
  LogReader full_log(full_source, 17);
  StringSink full;
  const RunEnd full_end = RunReport(full_log, full, settings);
  std::string expected;
  std::string_view lines = full.text;
  while (!lines.empty()) {
    const size_t end = lines.find('\n');
    if (end == std::string_view::npos) std::abort();
    const std::string_view line = lines.substr(0, end + 1);
    if (line.substr(0, end).find("File") != std::string_view::npos) expected.append(line);
    lines.remove_prefix(end + 1);
  }
  LinePattern pattern;
  if (!LinePattern::Parse("File", false, pattern).empty()) std::abort();
  settings.match.Add(pattern);
  MemorySource match_source(bytes);
  LogReader match_log(match_source, 29);
  StringSink matched;
  const RunEnd match_end = RunReport(match_log, matched, settings);
  if (matched.text != expected || match_end.loop.end != full_end.loop.end ||
      match_end.loop.records != full_end.loop.records) {
    std::abort();
  }
  // The classic report keeps as many records as -v. Its lines are counted
  // only where the whole classic report has a line a record, as -v has: the
  // classic form writes a string's bytes raw, newlines among them.
  settings.text.verbose = false;
  MemorySource classic_source(bytes);
  LogReader classic_log(classic_source, 23);
  StringSink classic;
  RunReport(classic_log, classic, settings);
  ReportSettings unfiltered;
  MemorySource classic_full_source(bytes);
  LogReader classic_full_log(classic_full_source, 19);
  StringSink classic_full;
  RunReport(classic_full_log, classic_full, unfiltered);
  const auto line_count = [](const std::string& text) {
    return std::count(text.begin(), text.end(), '\n');
  };
  if (line_count(classic_full.text) == line_count(full.text) &&
      line_count(classic.text) != line_count(expected)) {
    std::abort();
  }
  PathPattern any_path;
  if (!PathPattern::Parse("*", any_path).empty()) std::abort();
  settings.paths.push_back(any_path);
  settings.text.verbose = true;
  settings.kind = OutputKind::kJson;
  MemorySource path_source(bytes);
  LogReader path_log(path_source, 31);
  StringSink by_path;
  const RunEnd path_end = RunReport(path_log, by_path, settings);
  if (path_end.loop.records != full_end.loop.records ||
      std::count(by_path.text.begin(), by_path.text.end(), '\n') >
          std::count(expected.begin(), expected.end(), '\n')) {
    std::abort();
  }
}

#ifdef CALLSIFT_HAVE_ZLIB
// The page of the log: its lines' chunks inflate to the -v report, line
// for line (a line cut past 64 KiB to its start), its index holds one entry
// a line with records in order, and nothing of the log ends an element
// early: every element the page opens is closed by its own tag.
void CheckPage(std::span<const uint8_t> bytes) {
  ReportSettings settings;
  settings.text.verbose = true;
  MemorySource text_source(bytes);
  LogReader text_log(text_source, 17);
  StringSink verbose;
  RunReport(text_log, verbose, settings);
  settings.kind = OutputKind::kHtml;
  settings.page.list_records = 0;
  MemorySource page_source(bytes);
  LogReader page_log(page_source, 29);
  StringSink page;
  RunReport(page_log, page, settings);
  const PageData data = ReadPageData(page.text);
  if (!data.whole) std::abort();
  const std::string& lines = data.lines;
  std::string expected;
  for (size_t at = 0; at < verbose.text.size();) {
    const size_t end = verbose.text.find('\n', at);
    if (end == std::string::npos) std::abort();
    expected.append(verbose.text, at, std::min<size_t>(end - at, 64 << 10));
    expected.push_back('\n');
    at = end + 1;
  }
  if (lines != expected) std::abort();
  // Record numbers rise; records do not overlap.
  uint64_t last_end = 0;
  for (size_t i = 0; i < data.records.size(); ++i) {
    const PageIndexEntry& entry = data.records[i];
    if ((i > 0 && entry.number <= data.records[i - 1].number) || entry.offset < last_end ||
        entry.length < 16 || entry.length > bytes.size()) {
      std::abort();
    }
    last_end = entry.offset + entry.length;
  }
  if (data.records.size() != static_cast<size_t>(std::count(lines.begin(), lines.end(), '\n'))) {
    std::abort();
  }
}
#endif

}  // namespace
}  // namespace callsift

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace callsift;
  const std::span<const uint8_t> bytes(data, size);
  // Small, unequal blocks put words and byte runs across block boundaries at
  // different places in each run; blocks of 64 bytes also let runs of short
  // records be written straight from the block.
  const LoopResult normal = Report(bytes, kNormalSmallBlocks, 7);
  const LoopResult larger = Report(bytes, kNormalLargerBlocks, 64);
  const LoopResult walked = Report(bytes, kNormalWalked, 64);
  if (StateOf(kNormalWalked).sink.text != StateOf(kNormalLargerBlocks).sink.text ||
      walked.end != larger.end || walked.records != larger.records) {
    std::abort();
  }
  const LoopResult strings_only = Report(bytes, kStringsOnly, 13);
  if (StateOf(kNormalSmallBlocks).sink.text != StateOf(kNormalLargerBlocks).sink.text ||
      normal.end != larger.end || normal.record_offset != larger.record_offset) {
    std::abort();
  }
  if (normal.end != strings_only.end || normal.record_offset != strings_only.record_offset) {
    std::abort();
  }
  const LoopResult with_offsets = Report(bytes, kTextWithOffsets, 11);
  const LoopResult json = Report(bytes, kJsonLines, 5);
  if (with_offsets.end != normal.end || json.end != normal.end || json.records != normal.records) {
    std::abort();
  }
  CheckJsonAndSummary(bytes);
  CheckFilters(bytes);
  const std::string walked_summary = SummaryTextOf(bytes, 64, false);
  if (SummaryTextOf(bytes, LogReader::kDefaultBlockSize, true) != walked_summary ||
      SummaryTextOf(bytes, 256, true) != walked_summary) {
    std::abort();
  }
#ifdef CALLSIFT_HAVE_ZLIB
  const LoopResult through_gzip = ReportDecompressed(Gzip(bytes), kThroughGzip, 9);
  if (StateOf(kThroughGzip).sink.text != StateOf(kNormalSmallBlocks).sink.text ||
      through_gzip.end != normal.end || through_gzip.record_offset != normal.record_offset) {
    std::abort();
  }
#endif
  ReportDecompressed(bytes, kAsCompressed, 9);
  const LoopResult verbose = Report(bytes, kVerboseWithOffsets, 9);
  const LoopResult verbose_walked = Report(bytes, kVerboseWalked, 64);
  const LoopResult verbose_strings = Report(bytes, kVerboseStringsOnly, 23);
  const LoopResult verbose_json = Report(bytes, kVerboseJsonLines, 31);
  const LoopResult verbose_summary = Report(bytes, kVerboseSummary, 3);
  for (const LoopResult& run :
       {verbose, verbose_walked, verbose_strings, verbose_json, verbose_summary}) {
    if (run.end != normal.end || run.record_offset != normal.record_offset ||
        run.records != normal.records) {
      std::abort();
    }
  }
  CheckVerbose(bytes);
  CheckDatabaseRows(bytes, normal);
  CheckListedCalls(bytes, normal);
  CheckRanges(bytes, normal);
#ifdef CALLSIFT_HAVE_ZLIB
  CheckPage(bytes);
#endif
  return 0;
}
