// The command line: which log, from which offset, in which mode.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "decode/call_filter.h"
#include "decode/record_ranges.h"
#include "decode/text_patterns.h"

namespace callsift {

inline constexpr std::string_view kUsageText =
    "Varno's Callsift - Version 2.0\n"
    "Usage: Callsift <filename> [offset (in Hex)] [/STRINGS][>Siftlog.txt]\n";

enum class ReportFormat { kText, kJson, kHtml, kSqlite };

// Which tables a summary holds.
enum class SummaryParts { kBoth, kCalls, kStrings };

struct RunOptions {
  bool show_usage = false;  // no arguments at all: write the usage text and stop
  bool show_help = false;
  bool show_version = false;
  bool list_calls = false;  // write the calls callsift knows, not a report
  std::string log_path;     // "-" reads standard input
  // Bytes from the start. The classic offset argument is a signed 32-bit
  // number, and a negative one reads from the start; --offset takes up to
  // 64 bits, and one past 2^63 - 1 counts as that, beyond any log.
  int64_t start_offset = 0;
  bool offset_option = false;  // the offset came from --offset
  bool strings_only = false;
  ReportFormat format = ReportFormat::kText;
  bool summary = false;
  SummaryParts summary_parts = SummaryParts::kBoth;
  CallFilter calls;
  // --records: just these records, counted from where reading starts; empty
  // for all of them.
  RecordRanges record_ranges;
  // --match (with --ignore-case) and -P: the record filters on what a call
  // says and on paths; none for all records.
  LinePatterns match;
  bool ignore_case = false;
  std::vector<PathPattern> paths;
  bool offsets = false;  // text report lines start with the record's byte offset
  bool quiet = false;    // no notes; errors are still written
  bool progress = true;
  // Input and output.
  bool decompress = true;   // gzip and zstd logs are recognised and read
  bool follow = false;      // keep reading a log that is still being written
  std::string output_path;  // the report goes here; empty for standard output
  bool verbose = false;     // every call decoded by its prototype
  // The page: the records its call list holds at most (0 for all), and the
  // options given, as the page names them.
  uint64_t html_records = 1000000;
  std::vector<std::string> options_given;
};

struct CommandLine {
  CommandLine(RunOptions run_options = {}, std::string problem = {})
      : options(std::move(run_options)), error(std::move(problem)) {}

  RunOptions options;
  // Set for a bad command line: the one line that names the problem, without
  // the program name in front and without a newline.
  std::string error;
  // A note on a line that reads other than it may look, as for an option
  // written after the log; empty when there is none. Also one line.
  std::string note;
};

// Reads the arguments that follow the program name. Options come first, GNU
// style; the first argument that is not an option, or the one after "--",
// starts the forms below, which read exactly as they did before there were
// options:
//   none              the usage text (only when there are no arguments at all)
//   LOG               the log from its first byte; "-" is standard input
//   LOG OFFSET        from a hexadecimal offset
//   LOG ANY ANY       strings-only mode, from the first byte
//   four or more      as LOG alone
// An argument after the log that looks like an option gives a note.
// --help and --version win over anything but an option that cannot be read
// at all. Uses getopt_long, so it is not safe to call from two threads at once.
CommandLine ParseCommandLine(std::span<const char* const> args);

// The usage text, then one line for each option.
std::string HelpText();

// "callsift VERSION" and a newline.
std::string VersionText();

// Scans a hexadecimal number the way "%lX" does: leading white space, an
// optional sign and "0x", digits of either case up to the first non-digit.
// Only the last eight digits count; no digit at all gives 0.
uint32_t ScanStartOffset(const char* text);

}  // namespace callsift
