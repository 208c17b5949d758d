#include "diff/diff_command_line.h"

#include <getopt.h>

#include <algorithm>
#include <string_view>
#include <vector>

#include "driver/call_selection.h"
#include "tables/call_catalogue.h"

#ifndef CALLSIFT_VERSION
#error "CALLSIFT_VERSION must be defined by the build"
#endif

namespace callsift::diff {

namespace {

enum OptionId : int {
  kHelp = 'h',
  kVersion = 'V',
  kUnified = 'U',
  kFormat = 'f',
  kCalls = 'e',
  kQuiet = 'q',
  kFirst = 256,
  kStat,
  kCompare,
  kIgnore,
  kStrings,
  kColor,
  kNoProgress,
};

struct OptionInfo {
  const char* name;
  int id;
  int has_value;  // no_argument, required_argument or optional_argument
  const char* value_name;
  const char* help;
};

constexpr OptionInfo kOptions[] = {
    {"help", kHelp, no_argument, nullptr, "write this help and stop"},
    {"version", kVersion, no_argument, nullptr, "write the version and stop"},
    {"unified", kUnified, required_argument, "N", "N records of context (3 by default)"},
    {"first", kFirst, no_argument, nullptr, "only the first difference; stop reading there"},
    {"stat", kStat, no_argument, nullptr, "count each call's records in OLD and NEW"},
    {"format", kFormat, required_argument, "FORMAT", "text (the default) or json"},
    {"compare", kCompare, required_argument, "MODE", "values (the default), exact or calls"},
    {"calls", kCalls, required_argument, "LIST", "compare only these calls (as callsift -e)"},
    {"ignore", kIgnore, required_argument, "LIST", "leave these calls out on both sides"},
    {"strings", kStrings, no_argument, nullptr, "compare only the records that carry strings"},
    {"color", kColor, optional_argument, "WHEN", "colour: auto (the default), always or never"},
    {"quiet", kQuiet, no_argument, nullptr, "write no notes; errors are still written"},
    {"no-progress", kNoProgress, no_argument, nullptr, "do not show the progress line"},
};

const OptionInfo* FindOption(int id) {
  for (const OptionInfo& option : kOptions) {
    if (option.id == id) return &option;
  }
  return nullptr;
}

bool HasShortName(const OptionInfo& option) { return option.id < 256; }

std::string LongName(const OptionInfo& option) { return std::string("--") + option.name; }

// Options may come anywhere among the logs, as GNU programs take them; ':'
// reports a missing value apart from an unknown option.
std::string ShortOptions() {
  std::string text = ":";
  for (const OptionInfo& option : kOptions) {
    if (!HasShortName(option)) continue;
    text += static_cast<char>(option.id);
    if (option.has_value == required_argument) text += ':';
  }
  return text;
}

std::vector<option> LongOptions() {
  std::vector<option> options;
  for (const OptionInfo& info : kOptions)
    options.push_back({info.name, info.has_value, nullptr, info.id});
  options.push_back({nullptr, 0, nullptr, 0});
  return options;
}

std::string OptionProblem(int argc, char* const* argv) {
  if (const OptionInfo* known = optopt != 0 ? FindOption(optopt) : nullptr) {
    if (known->has_value == no_argument) return "option '" + LongName(*known) + "' takes no value";
    const bool typed_long = std::string_view(argv[argc - 1]).starts_with("--");
    const std::string name = typed_long || !HasShortName(*known)
                                 ? LongName(*known)
                                 : std::string("-") + static_cast<char>(known->id);
    return "option '" + name + "' needs a value";
  }
  if (optopt != 0) return std::string("unknown option '-") + static_cast<char>(optopt) + "'";
  const std::string_view text = argv[optind - 1];
  if (!text.starts_with("--")) return "unknown option '" + std::string(text) + "'";
  const std::string_view name = text.substr(2, text.find('=') - 2);
  std::string matches;
  int match_count = 0;
  for (const OptionInfo& option : kOptions) {
    if (!std::string_view(option.name).starts_with(name)) continue;
    matches += (match_count++ == 0 ? " " : ", ") + LongName(option);
  }
  if (match_count > 1) return "option '--" + std::string(name) + "' is ambiguous:" + matches;
  return "unknown option '--" + std::string(name) + "'";
}

// A count of context records: decimal digits, at most kMaxContext, so that
// the records held for context stay within the memory bound.
constexpr size_t kMaxContext = 1000;

bool ReadContext(std::string_view text, size_t& context) {
  if (text.empty() || text.size() > 7 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  context = std::stoul(std::string(text));
  return context <= kMaxContext;
}

}  // namespace

DiffCommandLine ParseDiffCommandLine(std::span<const char* const> args) {
  DiffCommandLine result;
  DiffOptions& options = result.options;

  std::vector<std::string> words{"callsift-diff"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(words.size());

  const std::string short_options = ShortOptions();
  const std::vector<option> long_options = LongOptions();
  optind = 0;
  opterr = 0;
  std::string value_problem;
  // -e lists keep calls; an --ignore list leaves its calls out, as a
  // leaving-out list of callsift's -e does.
  CallSelection compared;
  for (int id; (id = getopt_long(argc, argv.data(), short_options.c_str(), long_options.data(),
                                 nullptr)) != -1;) {
    if (id == '?' || id == ':') return {DiffOptions(), OptionProblem(argc, argv.data())};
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
      case kFormat:
        if (value == "text") {
          options.format = DiffFormat::kText;
        } else if (value == "json") {
          options.format = DiffFormat::kJson;
        } else {
          problem = "unknown format '" + std::string(value) + "' (text or json)";
        }
        break;
      case kCompare:
        if (value == "values") {
          options.mode = CompareMode::kValues;
        } else if (value == "exact") {
          options.mode = CompareMode::kExact;
        } else if (value == "calls") {
          options.mode = CompareMode::kCalls;
        } else {
          problem = "unknown comparison '" + std::string(value) + "' (values, exact or calls)";
        }
        break;
      case kCalls:
        problem = compared.Add(value, "-e");
        break;
      case kIgnore:
        // "--ignore=!LIST" ignores every call but those of LIST.
        problem = value.starts_with('!') ? compared.Add(value.substr(1), "--ignore")
                                         : compared.Add("!" + std::string(value), "--ignore");
        break;
      case kStrings:
        options.strings_only = true;
        break;
      case kColor:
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
    }
    if (value_problem.empty()) value_problem = std::move(problem);
  }

  if (options.show_help || options.show_version) {
    DiffOptions stop;
    stop.show_help = options.show_help;
    stop.show_version = !options.show_help && options.show_version;
    return {stop, {}};
  }
  if (!value_problem.empty()) return {DiffOptions(), value_problem};

  // getopt_long has moved the logs behind the options.
  const std::span<char* const> rest =
      std::span<char* const>(argv).subspan(static_cast<size_t>(optind), argc - optind);
  if (rest.size() < 2) return {DiffOptions(), rest.empty() ? "no logs given" : "no NEW log given"};
  if (rest.size() > 2) return {DiffOptions(), "more than two logs given"};
  options.old_path = rest[0];
  options.new_path = rest[1];
  if (options.old_path == "-" && options.new_path == "-") {
    return {DiffOptions(), "OLD and NEW cannot both be standard input"};
  }
  if (options.stat && options.format == DiffFormat::kJson) {
    return {DiffOptions(), "--stat is a text output, not for --format=json"};
  }
  if (options.stat && options.first_only) {
    return {DiffOptions(), "--stat counts whole logs and cannot stop at the first difference"};
  }
  options.calls = compared.Filter();
  return result;
}

std::string DiffHelpText() {
  constexpr size_t kHelpColumn = 24;
  std::string text =
      "Usage: callsift-diff [OPTION]... OLD NEW\n"
      "Compare two kernel call logs record by record and show where they part.\n"
      "Pointers, handles and header words are left out of the comparison unless\n"
      "--compare=exact; either log may be - for standard input.\n";
  for (const OptionInfo& option : kOptions) {
    std::string line = HasShortName(option)
                           ? std::string("  -") + static_cast<char>(option.id) + ", "
                           : std::string(6, ' ');
    line += LongName(option);
    if (option.has_value == required_argument) line += std::string("=") + option.value_name;
    if (option.has_value == optional_argument) line += std::string("[=") + option.value_name + "]";
    line.resize(std::max(kHelpColumn, line.size() + 2), ' ');
    text += line + option.help + '\n';
  }
  text +=
      "LIST is names and ordinals separated by commas; !LIST is all calls but these.\n"
      "--format=json writes one JSON object per operation; see callsift-diff(1) and\n"
      "callsift-diff-json.schema.json.\n"
      "Exit status: 0 the logs agree; 1 they differ; 2 trouble: a bad command line,\n"
      "a log that cannot be opened or read, or output that cannot be written.\n";
  return text;
}

std::string DiffVersionText() { return "callsift-diff " CALLSIFT_VERSION "\n"; }

}  // namespace callsift::diff
