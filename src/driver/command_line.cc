/*
 * Turns the arguments after the program name into RunOptions. getopt_long reads the options listed
 * in kOptions, and a value that does not read is kept until every option has been seen. The
 * classic positional forms after the options then give the log, an offset or strings-only mode.
 * Checks for options that cannot go together follow, each returning a CommandLine whose error
 * names the clash. HelpText and VersionText build the texts for --help and --version, and
 * ScanStartOffset reads the classic offset argument.
 */
#include "driver/command_line.h"

#include <getopt.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

#include "cli/call_selection.h"
#include "cli/option_table.h"
#include "cli/shared_options.h"
#include "tables/call_catalogue.h"

#ifndef CALLSIFT_VERSION
#error "CALLSIFT_VERSION must be defined by the build"
#endif

namespace callsift {

namespace {

// The six characters isspace accepts in the C locale, tested one by one so that the scan does not
// depend on the current locale.
bool IsScanSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Gives -1 for anything that is not a hexadecimal digit, the null terminator included, so the
// digit loops below stop at the end of the text without a length check.
int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Option ids: the short option letter, or a number past every character for
// the options that have only a long name.
enum OptionId : int {
  kHelp = 'h',
  kVersion = 'V',
  kOffset = 's',
  kFormat = 'f',
  kSummary = 'c',
  kCalls = 'e',
  kQuiet = 'q',
  kVerbose = 'v',
  kStrings = 256,
  kOffsets,
  kNoProgress,
  kListCalls,
  kOutput = 'o',
  kFollow = 'F',
  kDecompress = 512,
  kHtmlRecords,
  kRecords,
  kMatch,
  kIgnoreCase,
  kPath = 'P',
};

// In the order the help text lists them.
constexpr OptionInfo kOptions[] = {
    kHelpOption,
    kVersionOption,
    {"list-calls", kListCalls, nullptr, OptionValue::kNone,
     "write each call's ordinal, name and classes, and stop;\n-v adds each call's prototype"},
    {"strings", kStrings, nullptr, OptionValue::kNone,
     "just the calls that carry strings, and their strings"},
    {"offset", kOffset, "HEX", OptionValue::kRequired,
     "start at this byte offset of the log: 1 to 16\nhexadecimal digits, with or without 0x"},
    {"format", kFormat, "FORMAT", OptionValue::kRequired,
     "report as text (the default), json, html: one\n"
     "page to open in a browser (implies -v), or sqlite:\n"
     "a database, with -o FILE (implies -v)"},
    {"summary", kSummary, "PART", OptionValue::kLongOnly,
     "summarise the calls instead of reporting each one;\n"
     "PART calls or strings writes that table alone"},
    {"verbose", kVerbose, nullptr, OptionValue::kNone,
     "decode every call's arguments by its prototype"},
    {"calls", kCalls, "LIST", OptionValue::kRequired,
     "only these calls: names, globs (Nt*File), %classes,\n"
     "ordinals, comma-separated; !LIST: all but these;\n"
     "-e again adds a list"},
    {"records", kRecords, "RANGES", OptionValue::kRequired,
     "just these records, numbered from 1 where reading\n"
     "starts: 10000-12000, 5,7,100-, -500; reading stops\n"
     "after the last one"},
    {"match", kMatch, "TEXT", OptionValue::kRequired,
     "just the records whose -v line holds TEXT; * and ?\n"
     "are globs, \\*, \\? and \\\\ themselves; again: or"},
    {"ignore-case", kIgnoreCase, nullptr, OptionValue::kNone,
     "--match takes upper and lower case alike"},
    {"path", kPath, "PATTERN", OptionValue::kRequired,
     "just the records that name a path matching PATTERN\n"
     "(a glob, any case, whole or last part: -P save.dat)\n"
     "or use a handle opened on one; again: or"},
    {"offsets", kOffsets, nullptr, OptionValue::kNone,
     "start each report line with its record's offset"},
    kQuietOption,
    NoProgressOption(kNoProgress),
    {"output", kOutput, "FILE", OptionValue::kRequired,
     "write the report to FILE instead of standard output"},
    {"follow", kFollow, nullptr, OptionValue::kNone,
     "keep reading a log that is still being written"},
    {"html-records", kHtmlRecords, "N", OptionValue::kRequired,
     "the page's call list holds the first N records\n(default 1000000; 0: all of them)"},
    DecompressOption(kDecompress),
};

// Reads the value of --offset: one to sixteen hexadecimal digits, with or
// without "0x", and nothing else. Values past the largest signed 64-bit
// number lie beyond any log and are kept as that number.
std::string ReadOffsetOption(std::string_view text, int64_t& offset) {
  // Built before any check, so every rejection except the length one returns the same message
  // naming the whole text as it was given.
  const std::string problem =
      "--offset needs a hexadecimal number, not '" + std::string(text) + "'";
  std::string_view digits = text;
  if (digits.starts_with("0x") || digits.starts_with("0X")) digits.remove_prefix(2);
  if (digits.empty()) return problem;
  // Sixteen digits fill exactly 64 bits, so the shifts below cannot lose a digit; a seventeenth
  // digit is refused rather than dropped.
  if (digits.size() > 16) {
    return "--offset takes at most sixteen hexadecimal digits, not '" + std::string(text) + "'";
  }
  uint64_t value = 0;
  for (char c : digits) {
    const int digit = HexDigitValue(c);
    if (digit < 0) return problem;
    value = value << 4 | static_cast<uint64_t>(digit);
  }
  // Example: FFFFFFFFFFFFFFFF reads as 2^64 - 1, which does not fit int64_t and becomes 2^63 - 1;
  // 8000000000000000 becomes the same value.
  offset = static_cast<int64_t>(std::min<uint64_t>(value, INT64_MAX));
  return {};
}

// Whether an argument found after the log is written as one of the options
// would be: "-x..." with a short option's letter, or "--name..." with the
// start of a long option's name.
bool LooksLikeOption(std::string_view arg) {
  if (arg.starts_with("--")) {
    // With no '=', find gives npos, and npos - 2 asks for the rest of the text. "--" alone and
    // "--=x" leave an empty name, which matches nothing. A prefix such as "--fo" counts, since
    // getopt_long also takes a long name shortened to a prefix.
    const std::string_view name = arg.substr(2, arg.find('=') - 2);
    return !name.empty() &&
           std::any_of(std::begin(kOptions), std::end(kOptions), [&](const OptionInfo& option) {
             return std::string_view(option.name).starts_with(name);
           });
  }
  // The letter after a single dash is looked up among the options; "-" alone and arguments not
  // starting with '-' never look like options.
  const OptionInfo* option = arg.size() >= 2 && arg[0] == '-'
                                 ? FindOption(kOptions, static_cast<unsigned char>(arg[1]))
                                 : nullptr;
  return option != nullptr && HasShortName(*option);
}

// The note for a classic form whose arguments after the log hold one that
// looks like an option; empty when none does. Nothing that looks like an
// option reads as an offset above 0.
std::string OptionAfterLogNote(std::span<const char* const> after_log) {
  // Only the first argument that looks like an option is named. The wording follows how many
  // arguments come after the log, because that count fixes which classic form the line takes.
  const auto found = std::find_if(after_log.begin(), after_log.end(), LooksLikeOption);
  if (found == after_log.end()) return {};
  std::string note = "note: '" + std::string(*found) + "' after the log is ";
  // One argument after the log is the offset form, two are the strings-only form, and three or
  // more are the form that reads as the log alone.
  if (after_log.size() == 1) {
    note += "read as the classic offset form (offset 0)";
  } else if (after_log.size() == 2) {
    note += "read as the classic strings-only form";
  } else {
    note += "ignored, as in the classic form with four or more arguments";
  }
  return note + "; options go before the log";
}

}  // namespace

// Example: "  -10" skips the spaces, sets negative, reads 0x10 and gives 0u - 16 = 0xFFFFFFF0.
// "123456789" keeps only 0x23456789, because each left shift pushes the earliest digits out of the
// 32 bits.
uint32_t ScanStartOffset(const char* text) {
  const char* p = text;
  while (IsScanSpace(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  // The 0x is skipped only when a digit follows it, so "0x" alone reads the 0, stops at the x, and
  // gives 0.
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && HexDigitValue(p[2]) >= 0) p += 2;
  uint32_t value = 0;
  for (int digit; (digit = HexDigitValue(*p)) >= 0; ++p) {
    value = value << 4 | static_cast<uint32_t>(digit);
  }
  return negative ? 0u - value : value;
}

CommandLine ParseCommandLine(std::span<const char* const> args) {
  CommandLine result;
  RunOptions& options = result.options;
  // An empty list is the only case that shows the usage text; "--" alone still goes on to the
  // check for a missing log.
  if (args.empty()) {
    options.show_usage = true;
    return result;
  }

  GetoptArguments arguments("callsift", args);
  const int argc = arguments.argc();
  char** const argv = arguments.argv();

  // '+' stops at the first argument that is not an option instead of reordering, so everything
  // from the log on stays positional. ':' makes a missing value come back as ':' rather than '?'.
  const std::string short_options = ShortOptions(kOptions, "+:");
  const std::vector<option> long_options = LongOptions(kOptions);
  // optind 0 makes glibc, musl, the BSDs and MinGW-w64 start a fresh scan
  // rather than go on from where the previous parse stopped.
  optind = 0;
  // getopt_long writes no messages of its own; every problem is reported only through the returned
  // CommandLine.
  opterr = 0;
  CallSelection calls;
  // Read once --ignore-case, wherever it stands, is known.
  std::vector<std::string> match_texts;
  std::string value_problem;  // the first option value that does not read
  // optarg is cleared before each call, so an option given without a value, such as --summary
  // alone, leaves value null instead of the previous option's value.
  for (int id; (optarg = nullptr, id = getopt_long(argc, argv, short_options.c_str(),
                                                   long_options.data(), nullptr)) != -1;) {
    // An unknown option or a missing value ends the parse at once and drops every option read so
    // far, help and version included.
    if (id == '?' || id == ':') return {RunOptions(), OptionProblem(kOptions, argc, argv)};
    const char* value = optarg;
    std::string problem;
    switch (id) {
      case kHelp:
        options.show_help = true;
        break;
      case kVersion:
        options.show_version = true;
        break;
      case kStrings:
        options.strings_only = true;
        break;
      case kOffset:
        problem = ReadOffsetOption(value, options.start_offset);
        options.offset_option = true;
        break;
      case kFormat:
        if (std::string_view(value) == "text") {
          options.format = ReportFormat::kText;
        } else if (std::string_view(value) == "json") {
          options.format = ReportFormat::kJson;
        } else if (std::string_view(value) == "html") {
          options.format = ReportFormat::kHtml;
        } else if (std::string_view(value) == "sqlite") {
          options.format = ReportFormat::kSqlite;
        } else {
          problem = "unknown format '" + std::string(value) + "' (text, json, html or sqlite)";
        }
        break;
      // A later --summary replaces the part chosen by an earlier one.
      case kSummary:
        options.summary = true;
        if (value == nullptr) {
          options.summary_parts = SummaryParts::kBoth;
        } else if (std::string_view(value) == "calls") {
          options.summary_parts = SummaryParts::kCalls;
        } else if (std::string_view(value) == "strings") {
          options.summary_parts = SummaryParts::kStrings;
        } else {
          problem = "unknown summary part '" + std::string(value) + "' (calls or strings)";
        }
        break;
      case kCalls:
        // Each -e adds to the one CallSelection, which becomes a filter only after every option
        // has been read.
        problem = calls.Add(value);
        break;
      case kListCalls:
        options.list_calls = true;
        break;
      case kOffsets:
        options.offsets = true;
        break;
      case kQuiet:
        options.quiet = true;
        break;
      case kVerbose:
        options.verbose = true;
        break;
      case kNoProgress:
        options.progress = false;
        break;
      case kOutput:
        // An empty value, as from --output=, is refused, because an empty output_path means
        // standard output.
        options.output_path = value;
        if (options.output_path.empty()) problem = "--output needs a file name";
        break;
      case kFollow:
        options.follow = true;
        break;
      case kHtmlRecords:
        problem = ReadRecordCount(value, options.html_records);
        break;
      case kRecords:
        problem = RecordRanges::Parse(value, options.record_ranges);
        break;
      case kMatch:
        match_texts.emplace_back(value);
        if (match_texts.back().empty()) problem = "--match needs a text to look for";
        break;
      case kIgnoreCase:
        options.ignore_case = true;
        break;
      case kPath: {
        PathPattern pattern;
        // The pattern is stored even when it fails to parse; the problem then stops the run before
        // options.paths is used.
        problem = PathPattern::Parse(value, pattern);
        options.paths.push_back(std::move(pattern));
        break;
      }
      case kDecompress:
        problem = ReadDecompressValue(value, options.decompress);
        break;
    }
    // Only the first problem is kept. The loop goes on so that a later --help or --version can
    // still win over it.
    if (value_problem.empty()) value_problem = std::move(problem);
  }

  if (options.show_help || options.show_version) {
    RunOptions stop;
    stop.show_help = options.show_help;
    // Help wins over version when both are given, and every other option is dropped.
    stop.show_version = !options.show_help && options.show_version;
    return {stop, {}};
  }
  if (!value_problem.empty()) return {RunOptions(), value_problem};
  options.calls = calls.Filter();
  for (const std::string& text : match_texts) {
    LinePattern pattern;
    const std::string problem = LinePattern::Parse(text, options.ignore_case, pattern);
    if (!problem.empty()) return {RunOptions(), problem};
    options.match.Add(std::move(pattern));
  }

  // The forms after the options read as they always have.
  const std::span<const char* const> rest = args.subspan(static_cast<size_t>(optind - 1));
  // The argument list handed to getopt_long has the program name in front, so optind is one past
  // the index of the same argument in args, and rest holds the log and whatever follows it.
  // --list-calls takes no log and returns before every check that concerns a report.
  if (options.list_calls) {
    if (!rest.empty()) return {RunOptions(), "--list-calls reads no log"};
    return result;
  }
  if (rest.empty()) return {RunOptions(), "no log given"};
  options.log_path = rest[0];
  // Two positional arguments are LOG OFFSET and three are LOG ANY ANY; four or more set nothing
  // and read as LOG alone.
  if (rest.size() == 2) {
    if (options.offset_option) {
      return {RunOptions(), "an offset given both by --offset and after the log"};
    }
    // The 32 bits read as signed: "FFFFFFF0" becomes -16, which reads from the start, while
    // --offset never gives a negative value.
    options.start_offset = static_cast<int32_t>(ScanStartOffset(rest[1]));
  }
  if (rest.size() == 3) options.strings_only = true;
  // The note is worked out for every form, including four or more arguments, where the extra ones
  // are ignored.
  result.note = OptionAfterLogNote(rest.subspan(1));

  if (options.follow && options.log_path == "-") {
    return {RunOptions(), "--follow needs a log file, not standard input"};
  }
  if (options.offsets && options.format == ReportFormat::kJson) {
    return {RunOptions(), "--offsets is for the text report, not for --format=json"};
  }
  if (options.offsets && options.summary) {
    return {RunOptions(), "--offsets is for the text report, not for --summary"};
  }
  // The html and sqlite formats each refuse the options that shape a text report or a read that
  // never ends; sqlite also requires -o FILE.
  if (options.format == ReportFormat::kHtml) {
    if (options.follow) {
      return {RunOptions(), "--follow is not for --format=html: a page is written once, whole"};
    }
    if (options.summary) {
      return {RunOptions(), "--summary is for text and json; the page holds its own summary"};
    }
    if (options.offsets) {
      return {RunOptions(), "--offsets is for the text report; the page shows every offset"};
    }
  }
  if (options.format == ReportFormat::kSqlite) {
    if (options.output_path.empty()) {
      return {RunOptions(), "--format=sqlite needs -o FILE: a database is a file of its own"};
    }
    if (options.follow) {
      return {RunOptions(),
              "--follow is not for --format=sqlite: a database is written once, whole"};
    }
    if (options.summary) {
      return {RunOptions(), "--summary is for text and json; query the database for one"};
    }
    if (options.offsets) {
      return {RunOptions(), "--offsets is for the text report; the database holds every offset"};
    }
    if (options.strings_only) {
      return {RunOptions(), "--strings is for text and json; the database has a strings table"};
    }
  }
  // The page and the database name the options they were made with.
  for (const char* arg : args.subspan(0, static_cast<size_t>(optind - 1))) {
    options.options_given.emplace_back(arg);
  }
  return result;
}

std::string HelpText() {
  // The classic usage text comes first, unchanged, and the added line gives the form with options.
  std::string text(kUsageText);
  text +=
      "   or: callsift [OPTION]... LOG [OFFSET] [ANY ANY]\n"
      "Options come before the log; a LOG of - reads standard input.\n";
  text += OptionHelpLines(kOptions);
  text +=
      "--format=json writes one JSON object per record: offset, word1, word2, leading,\n"
      "ordinal, call and args, each argument with label, type and value, names,\n"
      "fields, string or hex; see callsift(1) and callsift-json.schema.json.\n"
      "gzip and zstd logs are read as they are; -F ends at Ctrl-C, with status 0.\n"
      "Exit status: 0 done; 1 the log could not be opened or read (a damaged\n"
      "compressed log too), or the output not written; 2 a bad command line.\n";
  return text;
}

// Joins string literals with the build's CALLSIFT_VERSION, which must therefore be a string
// literal for this to compile.
std::string VersionText() { return "callsift " CALLSIFT_VERSION "\n"; }

}  // namespace callsift
