// GNU-style options described by one table each program keeps: the tables
// that getopt_long reads, the messages for what it refused, and the lines of
// the help text.
#pragma once

#include <getopt.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace callsift {

// How an option takes a value.
enum class OptionValue {
  kNone,
  kRequired,  // "-x VALUE", "-xVALUE", "--name=VALUE" or "--name VALUE"
  kLongOnly,  // optional, and only as "--name=VALUE"; the short form takes none
};

// One option: its long name, its id (the short option's letter, or a number
// past every character for an option that has only a long name), how it
// takes a value and the value's name in the help, and its help text, whose
// lines go on under the first.
struct OptionInfo {
  const char* name;
  int id;
  const char* value_name;
  OptionValue value;
  const char* help;
};

using OptionTable = std::span<const OptionInfo>;

const OptionInfo* FindOption(OptionTable options, int id);
bool HasShortName(const OptionInfo& option);
std::string LongName(const OptionInfo& option);

// The arguments as getopt_long takes them: writable, with the program's name
// in front. Kept in place while getopt_long reads (and reorders) them.
class GetoptArguments {
 public:
  GetoptArguments(std::string_view program, std::span<const char* const> args);
  GetoptArguments(const GetoptArguments&) = delete;
  GetoptArguments& operator=(const GetoptArguments&) = delete;

  int argc() const { return static_cast<int>(words_.size()); }
  char** argv() { return pointers_.data(); }

 private:
  std::vector<std::string> words_;
  std::vector<char*> pointers_;  // into words_, then a null
};

// getopt_long's short options: `prefix` ("+:" to stop at the first argument
// that is not an option, ":" to take options among the arguments; the ':'
// reports a missing value apart from an unknown option), then the letters.
std::string ShortOptions(OptionTable options, std::string_view prefix);
// getopt_long's long options, ending in the empty row.
std::vector<option> LongOptions(OptionTable options);

// The problem getopt_long found when it gave back '?' or ':'. `argv` holds
// `argc` arguments, the program name first.
std::string OptionProblem(OptionTable options, int argc, char* const* argv);

// One help line an option ("  -x, --name=VALUE   what it does"), the text
// from column 24, in the order of the table. The text of an option whose
// name reaches column 22 starts on the line below it.
std::string OptionHelpLines(OptionTable options);

}  // namespace callsift
