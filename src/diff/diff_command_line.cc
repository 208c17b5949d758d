/*
 * Turns callsift-diff's arguments into DiffOptions. getopt_long reads the options through
 * kOptions, the same table that gives the help lines and the wording of an unknown option. Each
 * value is checked as it arrives: the first problem is kept while reading goes on, so a later
 * --help or --version still wins over a bad value, though not over an unknown option or a missing
 * value. The two logs are then taken from what getopt_long left behind the options, and the
 * combinations of outputs are checked. Last, the rules, call filter, match patterns and folding
 * are settled from choices that may come in any order.
 */
#include "diff/diff_command_line.h"

#include <getopt.h>

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include "cli/call_selection.h"
#include "cli/option_table.h"
#include "cli/shared_options.h"
#include "diff/side_by_side_writer.h"
#include "tables/call_catalogue.h"

#ifndef CALLSIFT_VERSION
#error "CALLSIFT_VERSION must be defined by the build"
#endif

namespace callsift::diff {

namespace {

// An option with a letter uses that letter as its id, so getopt_long returns the same id for -x
// and --long. kFirst starts at 256, above any byte a letter can have.
enum OptionId : int {
  kHelp = 'h',
  kVersion = 'V',
  kUnified = 'U',
  kFormat = 'f',
  kCalls = 'e',
  kQuiet = 'q',
  kSideBySide = 'y',
  kOutput = 'o',
  kFirst = 256,
  kStat,
  kCompare,
  kIgnore,
  kStrings,
  kColor,
  kNoProgress,
  kDecompress,
  kHandles,
  kPointers,
  kMatch,
  kIgnoreCase,
  kPath = 'P',
  kFold,
  kNoFold,
  kAnchor,
  kHtmlRecords,
};

// This one table feeds ShortOptions, LongOptions, OptionHelpLines and OptionProblem, so an entry
// added here is both parsed and listed in the help. Its id also needs a case in the switch below,
// or the option is accepted and does nothing.
constexpr OptionInfo kOptions[] = {
    kHelpOption,
    kVersionOption,
    {"unified", kUnified, "N", OptionValue::kRequired, "N records of context (3 by default)"},
    {"first", kFirst, nullptr, OptionValue::kNone, "only the first difference; stop reading there"},
    {"stat", kStat, nullptr, OptionValue::kNone, "count the calls whose records differ in number"},
    {"side-by-side", kSideBySide, "WIDTH", OptionValue::kLongOnly,
     "OLD and NEW side by side in rows of WIDTH columns\n"
     "(the terminal's, else 160)"},
    {"format", kFormat, "FORMAT", OptionValue::kRequired,
     "text (the default), json or html (a page to open\n"
     "in a browser)"},
    {"compare", kCompare, "MODE", OptionValue::kRequired,
     "values (the default), exact or calls; exact compares\n"
     "handles and pointers by value, calls neither"},
    {"handles", kHandles, "RULE", OptionValue::kRequired,
     "file (the default): by the file each is bound to,\n"
     "else by order of first use; order, mask or exact"},
    {"pointers", kPointers, "RULE", OptionValue::kRequired,
     "mask (the default), order (of first use) or exact"},
    {"fold", kFold, nullptr, OptionValue::kNone,
     "fold blocks of 1 to 8 records repeated in a row into one\n"
     "with a count (the default, but for --format=json)"},
    {"no-fold", kNoFold, nullptr, OptionValue::kNone, "show every record of a repeated block"},
    {"anchor", kAnchor, "HOW", OptionValue::kRequired,
     "none (the default): the fewest records deleted and\n"
     "inserted; unique: align first the records whose key\n"
     "occurs once on each side, then the rest between them"},
    {"calls", kCalls, "LIST", OptionValue::kRequired, "compare only these calls (as callsift -e)"},
    {"ignore", kIgnore, "LIST", OptionValue::kRequired, "leave these calls out on both sides"},
    {"strings", kStrings, nullptr, OptionValue::kNone,
     "compare only the records that carry strings"},
    {"match", kMatch, "TEXT", OptionValue::kRequired,
     "compare only the records whose -v line holds TEXT\n(as callsift --match)"},
    {"ignore-case", kIgnoreCase, nullptr, OptionValue::kNone,
     "--match takes upper and lower case alike"},
    {"path", kPath, "PATTERN", OptionValue::kRequired,
     "compare only the records that name or use a path\nmatching PATTERN (as callsift -P)"},
    {"color", kColor, "WHEN", OptionValue::kLongOnly,
     "colour: auto (the default), always or never"},
    {"output", kOutput, "FILE", OptionValue::kRequired,
     "write the output to FILE, not to standard output"},
    {"html-records", kHtmlRecords, "N", OptionValue::kRequired,
     "the page's rows hold the lines of the first N records\n"
     "of both logs together (default 200000; 0: all)"},
    kQuietOption,
    NoProgressOption(kNoProgress),
    DecompressOption(kDecompress),
};

// A count of context records: decimal digits, at most kMaxContext, so that
// the records held for context stay within the memory bound.
constexpr size_t kMaxContext = 1000;

// The digit check and the cap of 7 characters keep std::stoul from throwing or overflowing.
// Leading zeros are fine: "0003" reads 3. "1001" passes the digit check, sets context to 1001 and
// returns false; the caller then drops the options, so the value written does no harm.
bool ReadContext(std::string_view text, size_t& context) {
  if (text.empty() || text.size() > 7 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  context = std::stoul(std::string(text));
  return context <= kMaxContext;
}

// The width of a side-by-side row: decimal digits, within the writer's bounds.
bool ReadWidth(std::string_view text, size_t& width) {
  if (text.empty() || text.size() > 7 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  // The width is written even when it is out of bounds. The false then becomes a problem, and the
  // options are dropped.
  width = std::stoul(std::string(text));
  return width >= SideBySideWriter::kMinWidth && width <= SideBySideWriter::kMaxWidth;
}

// "file" is a rule for handles only. With handles false it gives nullopt, so --pointers=file is
// reported as an unknown rule.
std::optional<ValueRule> ReadRule(std::string_view text, bool handles) {
  if (text == "mask") return ValueRule::kMask;
  if (text == "order") return ValueRule::kOrder;
  if (text == "exact") return ValueRule::kExact;
  if (handles && text == "file") return ValueRule::kFile;
  return std::nullopt;
}

}  // namespace

// Returns the options with an empty error, or default DiffOptions with the error. For help or
// version it returns options that carry only that request.
DiffCommandLine ParseDiffCommandLine(std::span<const char* const> args) {
  DiffCommandLine result;
  DiffOptions& options = result.options;

  GetoptArguments arguments("callsift-diff", args);
  const int argc = arguments.argc();
  char** const argv = arguments.argv();

  // Options may come anywhere among the logs, as GNU programs take them.
  const std::string short_options = ShortOptions(kOptions, ":");
  const std::vector<option> long_options = LongOptions(kOptions);
  // optind = 0 makes glibc's getopt start over from scratch, so a second call scans from the
  // beginning. opterr = 0 stops getopt_long from printing its own message; OptionProblem words the
  // error instead.
  optind = 0;
  opterr = 0;
  // Only the first bad value is kept. Reading goes on, so that a --help given later still returns
  // help.
  std::string value_problem;
  // -e lists keep calls; an --ignore list leaves its calls out, as a
  // leaving-out list of callsift's -e does.
  CallSelection compared;
  // The mode and the two rules are combined only after every option is read. That way --handles
  // may come before or after --compare.
  CompareMode mode = CompareMode::kValues;
  // Empty unless given; the mode's default then applies.
  std::optional<ValueRule> handles;
  std::optional<ValueRule> pointers;
  // These are held as text because their parsing needs ignore_case, which may come later. With
  // --match=X --ignore-case, X is still taken case-blind.
  std::vector<std::string> match_texts;  // read once --ignore-case is known
  bool ignore_case = false;
  // Unset means the format decides. Of --fold and --no-fold, the last one given wins.
  std::optional<bool> fold;
  // html_records has a default, so its value alone cannot tell whether the option was given.
  bool html_records_given = false;
  for (int id;
       (id = getopt_long(argc, argv, short_options.c_str(), long_options.data(), nullptr)) != -1;) {
    // An unknown option or a missing value ends parsing at once, with no check for help.
    if (id == '?' || id == ':') return {DiffOptions(), OptionProblem(kOptions, argc, argv)};
    // Empty when the option has no value, as with a bare --side-by-side or --color.
    const std::string_view value = optarg != nullptr ? optarg : "";
    std::string problem;
    switch (id) {
      case kHelp:
        options.show_help = true;
        break;
      case kVersion:
        options.show_version = true;
        break;
      case kUnified:
        if (!ReadContext(value, options.context)) {
          problem = "-U needs a count of records from 0 to " + std::to_string(kMaxContext) +
                    ", not '" + std::string(value) + "'";
        }
        break;
      case kFirst:
        options.first_only = true;
        break;
      case kStat:
        options.stat = true;
        break;
      case kSideBySide:
        options.side_by_side = true;
        // Reset to 0 (the terminal's width) first, so a bare --side-by-side after
        // --side-by-side=120 goes back to the terminal's width.
        options.width = 0;
        if (optarg != nullptr && !ReadWidth(value, options.width)) {
          problem = "--side-by-side needs a width of " +
                    std::to_string(SideBySideWriter::kMinWidth) + " to " +
                    std::to_string(SideBySideWriter::kMaxWidth) + " columns, not '" +
                    std::string(value) + "'";
        }
        break;
      case kOutput:
        if (value.empty()) {
          problem = "--output needs a file name";
        } else {
          options.output_path = value;
        }
        break;
      case kFormat:
        if (value == "text") {
          options.format = DiffFormat::kText;
        } else if (value == "json") {
          options.format = DiffFormat::kJson;
        } else if (value == "html") {
          options.format = DiffFormat::kHtml;
        } else {
          problem = "unknown format '" + std::string(value) + "' (text, json or html)";
        }
        break;
      case kCompare:
        if (value == "values") {
          mode = CompareMode::kValues;
        } else if (value == "exact") {
          mode = CompareMode::kExact;
        } else if (value == "calls") {
          mode = CompareMode::kCalls;
        } else {
          problem = "unknown comparison '" + std::string(value) + "' (values, exact or calls)";
        }
        break;
      case kHandles:
        if (const std::optional<ValueRule> rule = ReadRule(value, true)) {
          handles = rule;
        } else {
          problem =
              "unknown --handles rule '" + std::string(value) + "' (file, order, mask or exact)";
        }
        break;
      case kPointers:
        if (const std::optional<ValueRule> rule = ReadRule(value, false)) {
          pointers = rule;
        } else {
          problem = "unknown --pointers rule '" + std::string(value) + "' (mask, order or exact)";
        }
        break;
      case kCalls:
        // Each -e adds to the same selection.
        problem = compared.Add(value, "-e");
        break;
      case kIgnore:
        // "--ignore=!LIST" ignores every call but those of LIST.
        problem = value.starts_with('!') ? compared.Add(value.substr(1), "--ignore")
                                         : compared.Add("!" + std::string(value), "--ignore");
        break;
      case kMatch:
        match_texts.emplace_back(value);
        if (match_texts.back().empty()) problem = "--match needs a text to look for";
        break;
      case kIgnoreCase:
        ignore_case = true;
        break;
      case kPath: {
        PathPattern pattern;
        problem = PathPattern::Parse(value, pattern);
        // The pattern is pushed even when Parse reports a problem. The problem then discards every
        // option, so the pattern is never used.
        options.paths.push_back(std::move(pattern));
        break;
      }
      case kStrings:
        options.strings_only = true;
        break;
      case kFold:
      case kNoFold:
        fold = id == kFold;
        break;
      case kAnchor:
        if (value == "none") {
          options.align.anchor = Anchor::kNone;
        } else if (value == "unique") {
          options.align.anchor = Anchor::kUnique;
        } else {
          problem = "unknown --anchor choice '" + std::string(value) + "' (none or unique)";
        }
        break;
      case kColor:
        // A bare --color means auto.
        if (optarg == nullptr || value == "auto") {
          options.color = ColorWhen::kAuto;
        } else if (value == "always") {
          options.color = ColorWhen::kAlways;
        } else if (value == "never") {
          options.color = ColorWhen::kNever;
        } else {
          problem = "unknown colour choice '" + std::string(value) + "' (auto, always or never)";
        }
        break;
      case kQuiet:
        options.quiet = true;
        break;
      case kNoProgress:
        options.progress = false;
        break;
      case kHtmlRecords:
        html_records_given = true;
        problem = ReadRecordCount(value, options.html_records);
        break;
      case kDecompress:
        problem = ReadDecompressValue(value, options.decompress);
        break;
    }
    // Most options leave problem empty. Only the first non-empty problem is kept; later ones are
    // dropped.
    if (value_problem.empty()) value_problem = std::move(problem);
  }

  if (options.show_help || options.show_version) {
    DiffOptions stop;
    stop.show_help = options.show_help;
    // When both are asked for, only the help is shown.
    stop.show_version = !options.show_help && options.show_version;
    return {stop, {}};
  }
  if (!value_problem.empty()) return {DiffOptions(), value_problem};

  // getopt_long has moved the logs behind the options.
  const std::span<char* const> rest =
      std::span<char* const>(argv, static_cast<size_t>(argc)).subspan(static_cast<size_t>(optind));
  // GNU getopt_long moves the non-options behind the options. For "a --first b", argv becomes
  // "--first a b" and optind is 2, so rest holds a and b.
  if (rest.size() < 2) return {DiffOptions(), rest.empty() ? "no logs given" : "no NEW log given"};
  if (rest.size() > 2) return {DiffOptions(), "more than two logs given"};
  options.old_path = rest[0];
  options.new_path = rest[1];
  // A single "-" is allowed. Both sides cannot read the one stream.
  if (options.old_path == "-" && options.new_path == "-") {
    return {DiffOptions(), "OLD and NEW cannot both be standard input"};
  }
  // These checks run in order, and the first one that fails gives the message. A JSON run with
  // both --stat and --side-by-side reports --stat.
  if (options.stat && options.format == DiffFormat::kJson) {
    return {DiffOptions(), "--stat is a text output, not for --format=json"};
  }
  if (options.side_by_side && options.format != DiffFormat::kText) {
    return {DiffOptions(), "--side-by-side is a text output, not for --format=" +
                               std::string(options.format == DiffFormat::kJson ? "json" : "html")};
  }
  if (options.side_by_side && options.stat) {
    return {DiffOptions(), "--side-by-side and --stat are two outputs; choose one"};
  }
  if (options.format == DiffFormat::kHtml) {
    if (options.stat)
      return {DiffOptions(), "--stat is not for --format=html: the page holds its table"};
    if (options.first_only) {
      return {DiffOptions(),
              "--first is not for --format=html: the page shows the whole comparison"};
    }
  } else if (html_records_given) {
    return {DiffOptions(), "--html-records is for --format=html"};
  }
  if (options.stat && options.first_only) {
    return {DiffOptions(), "--stat counts whole logs and cannot stop at the first difference"};
  }
  // --compare=values names handles by their files; exact and calls set
  // both rules as a mode alone does.
  const CompareRules by_mode = mode == CompareMode::kValues
                                   ? CompareRules(mode, ValueRule::kFile, ValueRule::kMask)
                                   : CompareRules(mode);
  // For --compare=exact --pointers=mask, handles take the exact mode's default and pointers take
  // mask.
  options.rules =
      CompareRules(mode, handles.value_or(by_mode.handles), pointers.value_or(by_mode.pointers));
  options.calls = compared.Filter();
  // A bad --match text is reported only after every earlier check has passed.
  for (const std::string& text : match_texts) {
    LinePattern pattern;
    const std::string problem = LinePattern::Parse(text, ignore_case, pattern);
    if (!problem.empty()) return {DiffOptions(), problem};
    options.match.Add(std::move(pattern));
  }
  // JSON keeps one operation per record unless folding is asked for.
  options.align.fold = fold.value_or(options.format != DiffFormat::kJson);
  // Logs compared on no call at all would always agree.
  if (options.calls.ShownCount() == 0) {
    // For example, -e NtOpenFile --ignore=NtOpenFile leaves nothing to compare.
    return {DiffOptions(), "-e and --ignore leave no call to compare"};
  }
  // The page names the options it was made with: every argument but the
  // logs, which getopt_long has moved to the end.
  for (const char* arg : std::span<char* const>(argv, static_cast<size_t>(argc))
                             .subspan(1, static_cast<size_t>(optind - 1))) {
    // argv[1] to argv[optind - 1] are the options and their separate values after the permutation.
    // For "-U 5 a b" this gives "-U" and "5".
    options.options_given.emplace_back(arg);
  }
  return result;
}

// The usage and summary come first, then kOptions' lines, then the notes on LIST, the formats and
// the exit status.
std::string DiffHelpText() {
  std::string text =
      "Usage: callsift-diff [OPTION]... OLD NEW\n"
      "Compare two kernel call logs record by record and show where they part.\n"
      "Handles compare as the files they are bound to (or by order of first use);\n"
      "pointers and header words are left out unless --compare=exact; either log\n"
      "may be - for standard input.\n";
  text += OptionHelpLines(kOptions);
  text +=
      "LIST is as callsift -e takes it: names, globs (Nt*File), %classes and ordinals,\n"
      "comma-separated; !LIST is every call but these.\n"
      "--format=json writes one JSON object per operation; see callsift-diff(1) and\n"
      "callsift-diff-json.schema.json. --format=html writes a page that shows OLD and\n"
      "NEW side by side, offline in any current browser.\n"
      "Exit status: 0 the logs agree; 1 they differ; 2 trouble: a bad command line,\n"
      "a log that cannot be opened or read or is no call log, or output that cannot\n"
      "be written.\n";
  return text;
}

// The string literals are joined when compiling, so the build must define CALLSIFT_VERSION as a
// string literal; the #error above enforces that it is defined.
std::string DiffVersionText() { return "callsift-diff " CALLSIFT_VERSION "\n"; }

}  // namespace callsift::diff
