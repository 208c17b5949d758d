#include "driver/command_line.h"

#include <getopt.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <utility>
#include <vector>

#include "tables/call_catalogue.h"

#ifndef CALLSIFT_VERSION
#error "CALLSIFT_VERSION must be defined by the build"
#endif

namespace callsift {

namespace {

bool IsScanSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

struct HexScan {
  uint32_t value = 0;
  bool has_digit = false;  // false where "%lX" would convert nothing
};

HexScan ScanHex(const char* text) {
  const char* p = text;
  while (IsScanSpace(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && HexDigitValue(p[2]) >= 0) p += 2;
  HexScan scan;
  for (int digit; (digit = HexDigitValue(*p)) >= 0; ++p) {
    scan.value = scan.value << 4 | static_cast<uint32_t>(digit);
    scan.has_digit = true;
  }
  if (negative) scan.value = 0u - scan.value;
  return scan;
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
};

struct OptionInfo {
  const char* name;
  int id;
  const char* value_name;  // null for an option without a value
  const char* help;
};

// In the order the help text lists them.
constexpr OptionInfo kOptions[] = {
    {"help", kHelp, nullptr, "write this help and stop"},
    {"version", kVersion, nullptr, "write the version and stop"},
    {"strings", kStrings, nullptr, "just the calls that carry strings, and their strings"},
    {"offset", kOffset, "HEX", "start at this hexadecimal byte offset of the log"},
    {"format", kFormat, "FORMAT", "report as text (the default) or json"},
    {"summary", kSummary, nullptr, "summarise the calls instead of reporting each one"},
    {"verbose", kVerbose, nullptr, "decode every call's arguments by its prototype"},
    {"calls", kCalls, "LIST", "only these calls: names, ordinals, a,b,c; !LIST: all but"},
    {"offsets", kOffsets, nullptr, "start each report line with its record's offset"},
    {"quiet", kQuiet, nullptr, "write no notes; errors are still written"},
    {"no-progress", kNoProgress, nullptr, "do not show the progress line"},
};

const OptionInfo* FindOption(int id) {
  for (const OptionInfo& option : kOptions) {
    if (option.id == id) return &option;
  }
  return nullptr;
}

bool HasShortName(const OptionInfo& option) { return option.id < 256; }

std::string LongName(const OptionInfo& option) { return std::string("--") + option.name; }

// '+': stop at the first argument that is not an option. ':': report a
// missing value apart from an unknown option.
std::string ShortOptions() {
  std::string text = "+:";
  for (const OptionInfo& option : kOptions) {
    if (!HasShortName(option)) continue;
    text += static_cast<char>(option.id);
    if (option.value_name != nullptr) text += ':';
  }
  return text;
}

std::vector<option> LongOptions() {
  std::vector<option> options;
  for (const OptionInfo& info : kOptions) {
    options.push_back({info.name, info.value_name != nullptr ? required_argument : no_argument,
                       nullptr, info.id});
  }
  options.push_back({nullptr, 0, nullptr, 0});
  return options;
}

// The problem getopt_long found when it gave back '?' or ':'. `argv` holds
// `argc` arguments, the program name first.
std::string OptionProblem(int argc, char* const* argv) {
  if (const OptionInfo* known = optopt != 0 ? FindOption(optopt) : nullptr) {
    // A known option: either a long one given "=VALUE" it does not take, or
    // one whose value is missing, which only happens at the last argument.
    if (known->value_name == nullptr) return "option '" + LongName(*known) + "' takes no value";
    const bool typed_long = std::string_view(argv[argc - 1]).starts_with("--");
    const std::string name = typed_long || !HasShortName(*known)
                                 ? LongName(*known)
                                 : std::string("-") + static_cast<char>(known->id);
    return "option '" + name + "' needs a value";
  }
  if (optopt != 0) return std::string("unknown option '-") + static_cast<char>(optopt) + "'";
  // A long option that is unknown or ambiguous; getopt has stepped past it.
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

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Edits between `a` and `b`, ignoring case: insertions, deletions,
// substitutions and swaps of two neighbouring characters.
size_t EditDistance(std::string_view a, std::string_view b) {
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      const bool same = Lower(a[i - 1]) == Lower(b[j - 1]);
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (same ? 0 : 1)});
      if (i > 1 && j > 1 && Lower(a[i - 1]) == Lower(b[j - 2]) &&
          Lower(a[i - 2]) == Lower(b[j - 1])) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

// Up to three catalogue names nearest to `name`, nearest first: the nearest
// ones and those one edit further, none when every name is too far off to be
// what was meant.
std::vector<std::string_view> NearestCallNames(std::string_view name) {
  const size_t reach = std::clamp<size_t>(name.size() / 3, 1, 3);
  std::vector<std::pair<size_t, std::string_view>> near;
  for (uint32_t ordinal = 1; ordinal <= kCallCount; ++ordinal) {
    const std::string_view candidate = LookUpCall(ordinal).name;
    const size_t distance = EditDistance(name, candidate);
    if (distance <= reach) near.emplace_back(distance, candidate);
  }
  std::sort(near.begin(), near.end());
  std::vector<std::string_view> names;
  for (size_t i = 0; i < near.size() && i < 3 && near[i].first <= near[0].first + 1; ++i) {
    names.push_back(near[i].second);
  }
  return names;
}

std::string UnknownCallProblem(std::string_view name) {
  std::string text = "unknown call '" + std::string(name) + "' in --calls";
  const std::vector<std::string_view> nearest = NearestCallNames(name);
  for (size_t i = 0; i < nearest.size(); ++i) {
    text += i == 0 ? "; did you mean " : i + 1 == nearest.size() ? " or " : ", ";
    text += nearest[i];
  }
  if (!nearest.empty()) text += '?';
  return text;
}

// Reads a --calls list into `filter`: names and decimal ordinals separated by
// commas, all of them but these after a leading '!'. Gives the problem, if any.
std::string ReadCallList(std::string_view list, CallFilter& filter) {
  const bool all_but = list.starts_with('!');
  if (all_but) list.remove_prefix(1);
  if (list.empty()) return "--calls needs at least one call";
  std::vector<uint32_t> ordinals;
  for (size_t start = 0;;) {
    const size_t comma = list.find(',', start);
    const std::string_view item = list.substr(
        start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    if (item.empty()) return "empty item in the --calls list '" + std::string(list) + "'";
    if (std::all_of(item.begin(), item.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      uint32_t ordinal = 0;
      for (char c : item) {
        ordinal = ordinal * 10 + static_cast<uint32_t>(c - '0');
        if (ordinal > kCallCount) break;
      }
      if (!IsKnownOrdinal(ordinal)) {
        return "call ordinal " + std::string(item) + " in --calls is out of range (1 to " +
               std::to_string(kCallCount) + ")";
      }
      ordinals.push_back(ordinal);
    } else if (const std::optional<uint32_t> ordinal = FindCallOrdinal(item)) {
      ordinals.push_back(*ordinal);
    } else {
      return UnknownCallProblem(item);
    }
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  filter = all_but ? CallFilter::AllBut(ordinals) : CallFilter::Only(ordinals);
  return {};
}

}  // namespace

uint32_t ScanStartOffset(const char* text) { return ScanHex(text).value; }

CommandLine ParseCommandLine(std::span<const char* const> args) {
  CommandLine result;
  RunOptions& options = result.options;
  if (args.empty()) {
    options.show_usage = true;
    return result;
  }

  // getopt_long takes a writable argv with the program name in front.
  std::vector<std::string> words{"callsift"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(words.size());

  const std::string short_options = ShortOptions();
  const std::vector<option> long_options = LongOptions();
  // optind 0 makes glibc, musl, the BSDs and MinGW-w64 start a fresh scan
  // rather than go on from where the previous parse stopped.
  optind = 0;
  opterr = 0;
  bool offset_given = false;
  std::string value_problem;  // the first option value that does not read
  for (int id; (id = getopt_long(argc, argv.data(), short_options.c_str(), long_options.data(),
                                 nullptr)) != -1;) {
    if (id == '?' || id == ':') return {RunOptions(), OptionProblem(argc, argv.data())};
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
      case kOffset: {
        const HexScan scan = ScanHex(value);
        if (!scan.has_digit) {
          problem = "--offset needs a hexadecimal number, not '" + std::string(value) + "'";
        }
        options.start_offset = static_cast<int32_t>(scan.value);
        offset_given = true;
        break;
      }
      case kFormat:
        if (std::string_view(value) == "text") {
          options.format = ReportFormat::kText;
        } else if (std::string_view(value) == "json") {
          options.format = ReportFormat::kJson;
        } else {
          problem = "unknown format '" + std::string(value) + "' (text or json)";
        }
        break;
      case kSummary:
        options.summary = true;
        break;
      case kCalls:
        problem = ReadCallList(value, options.calls);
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
    }
    if (value_problem.empty()) value_problem = std::move(problem);
  }

  if (options.show_help || options.show_version) {
    RunOptions stop;
    stop.show_help = options.show_help;
    stop.show_version = !options.show_help && options.show_version;
    return {stop, {}};
  }
  if (!value_problem.empty()) return {RunOptions(), value_problem};

  // The forms after the options read as they always have.
  const std::span<const char* const> rest = args.subspan(static_cast<size_t>(optind - 1));
  if (rest.empty()) return {RunOptions(), "no log given"};
  options.log_path = rest[0];
  if (rest.size() == 2) {
    if (offset_given) return {RunOptions(), "an offset given both by --offset and after the log"};
    options.start_offset = static_cast<int32_t>(ScanStartOffset(rest[1]));
  }
  if (rest.size() == 3) options.strings_only = true;

  if (options.offsets && options.format == ReportFormat::kJson) {
    return {RunOptions(), "--offsets is for the text report, not for --format=json"};
  }
  if (options.offsets && options.summary) {
    return {RunOptions(), "--offsets is for the text report, not for --summary"};
  }
  return result;
}

std::string HelpText() {
  constexpr size_t kHelpColumn = 24;
  std::string text(kUsageText);
  text +=
      "   or: callsift [OPTION]... LOG [OFFSET] [ANY ANY]\n"
      "Options come before the log; a LOG of - reads standard input.\n";
  for (const OptionInfo& option : kOptions) {
    std::string line = HasShortName(option)
                           ? std::string("  -") + static_cast<char>(option.id) + ", "
                           : std::string(6, ' ');
    line += LongName(option);
    if (option.value_name != nullptr) line += std::string("=") + option.value_name;
    line.resize(std::max(kHelpColumn, line.size() + 2), ' ');
    text += line + option.help + '\n';
  }
  text +=
      "--format=json writes one JSON object per record: offset, word1, word2, leading,\n"
      "ordinal, call and args, each argument with label, type and value, names,\n"
      "fields, string or hex; see callsift(1) and callsift-json.schema.json.\n"
      "Exit status: 0 done; 1 the log could not be opened or read, or the output\n"
      "not written; 2 a bad command line.\n";
  return text;
}

std::string VersionText() { return "callsift " CALLSIFT_VERSION "\n"; }

}  // namespace callsift
