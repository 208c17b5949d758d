/*
 * Turns one OptionInfo table into what getopt_long reads and what the help shows. ShortOptions and
 * LongOptions build getopt_long's two option descriptions from the table, and GetoptArguments
 * gives it writable arguments. OptionProblem reads getopt's optopt and optind with argv after a
 * '?' or ':' return, and OptionHelpLines lays out the help. Every function walks the table in its
 * own order and keeps no state of its own, but OptionProblem must run right after the failing
 * getopt_long call, before those globals change.
 */
#include "cli/option_table.h"

#include <algorithm>

namespace callsift {

const OptionInfo* FindOption(OptionTable options, int id) {
  for (const OptionInfo& option : options) {
    if (option.id == id) return &option;
  }
  return nullptr;
}

// An id under 256 is the short letter itself; a larger id marks a long-only option, which gets no
// letter in the short string and no "-x" in the help.
bool HasShortName(const OptionInfo& option) { return option.id < 256; }

std::string LongName(const OptionInfo& option) { return std::string("--") + option.name; }

std::string ShortOptions(OptionTable options, std::string_view prefix) {
  std::string text(prefix);
  for (const OptionInfo& option : options) {
    if (!HasShortName(option)) continue;
    text += static_cast<char>(option.id);
    // The ':' after a letter makes getopt take a value for it; kLongOnly letters get none, so
    // their short form takes no value. For example, {'o', kRequired} and {'q', kNone} with prefix
    // "+:" give "+:o:q".
    if (option.value == OptionValue::kRequired) text += ':';
  }
  return text;
}

std::vector<option> LongOptions(OptionTable options) {
  std::vector<option> long_options;
  for (const OptionInfo& info : options) {
    // getopt_long accepts an optional_argument value only when it is attached as "--name=VALUE",
    // which is what kLongOnly promises.
    const int has_arg = info.value == OptionValue::kRequired   ? required_argument
                        : info.value == OptionValue::kLongOnly ? optional_argument
                                                               : no_argument;
    // With a null flag pointer, getopt_long returns the id itself for this option, whether it is a
    // letter or a number past 255.
    long_options.push_back({info.name, has_arg, nullptr, info.id});
  }
  // getopt_long finds the end of the long options by this all-zero row.
  long_options.push_back({nullptr, 0, nullptr, 0});
  return long_options;
}

GetoptArguments::GetoptArguments(std::string_view program, std::span<const char* const> args) {
  words_.emplace_back(program);
  words_.insert(words_.end(), args.begin(), args.end());
  // The pointers are taken only once words_ has stopped growing, because growing the vector moves
  // its strings and would leave earlier pointers dangling.
  for (std::string& word : words_) pointers_.push_back(word.data());
  pointers_.push_back(nullptr);
}

std::string OptionProblem(OptionTable options, int argc, char* const* argv) {
  // An optopt of zero means getopt could not match a long option, so there is no entry to look up.
  if (const OptionInfo* known = optopt != 0 ? FindOption(options, optopt) : nullptr) {
    // A known option: either a long one given "=VALUE" it does not take, or
    // one whose value is missing, which only happens at the last argument.
    if (known->value == OptionValue::kNone) {
      return "option '" + LongName(*known) + "' takes no value";
    }
    // A missing value only happens at the last argument, so argv[argc - 1] is what was typed, and
    // a "--" start decides whether the message names the long form.
    const bool typed_long = std::string_view(argv[argc - 1]).starts_with("--");
    const std::string name = typed_long || !HasShortName(*known)
                                 ? LongName(*known)
                                 : std::string("-") + static_cast<char>(known->id);
    return "option '" + name + "' needs a value";
  }
  // A non-zero optopt that is not in the table is an unknown short letter.
  if (optopt != 0) return std::string("unknown option '-") + static_cast<char>(optopt) + "'";
  // A long option that is unknown or ambiguous; getopt has stepped past it.
  const std::string_view text = argv[optind - 1];
  if (!text.starts_with("--")) return "unknown option '" + std::string(text) + "'";
  // The name runs from after "--" up to any '='. For "--col=3", find gives 5 and substr(2, 3) is
  // "col"; with no '=', npos - 2 stays huge and substr takes the rest.
  const std::string_view name = text.substr(2, text.find('=') - 2);
  std::string matches;
  int match_count = 0;
  for (const OptionInfo& option : options) {
    // Every table name that the typed text begins is counted; two or more make the message list
    // them, while one or none reports it unknown.
    if (!std::string_view(option.name).starts_with(name)) continue;
    matches += (match_count++ == 0 ? " " : ", ") + LongName(option);
  }
  if (match_count > 1) return "option '--" + std::string(name) + "' is ambiguous:" + matches;
  return "unknown option '--" + std::string(name) + "'";
}

std::string OptionHelpLines(OptionTable options) {
  constexpr size_t kHelpColumn = 24;
  std::string text;
  for (const OptionInfo& option : options) {
    std::string line = HasShortName(option)
                           ? std::string("  -") + static_cast<char>(option.id) + ", "
                           : std::string(6, ' ');
    line += LongName(option);
    if (option.value == OptionValue::kRequired) line += std::string("=") + option.value_name;
    if (option.value == OptionValue::kLongOnly) line += std::string("[=") + option.value_name + "]";
    // A name too long for the column has its description on the next line.
    if (line.size() + 2 > kHelpColumn) line += '\n';
    const size_t line_start = line.ends_with('\n') ? line.size() : 0;
    // Padding is counted from the start of the last line, so after a newline it is a full 24
    // spaces.
    line.append(kHelpColumn - (line.size() - line_start), ' ');
    for (const char c : std::string_view(option.help)) {
      line += c;
      // Each further line of the help text is indented to the same column.
      if (c == '\n') line.append(kHelpColumn, ' ');
    }
    text += line + '\n';
  }
  return text;
}

}  // namespace callsift
