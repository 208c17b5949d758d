#include "driver/command_line.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "call_ordinals.h"

namespace callsift {
namespace {

TEST(CommandLineTest, FormsByArgumentCount) {
  struct Case {
    std::vector<const char*> args;
    bool usage;
    int32_t offset;
    bool strings_only;
  };
  const Case cases[] = {
      {{}, true, 0, false},
      {{"game.calllog"}, false, 0, false},
      {{"game.calllog", "10"}, false, 0x10, false},
      // "/STRINGS" alone is an offset without digits.
      {{"game.calllog", "/STRINGS"}, false, 0, false},
      // Three arguments: strings-only, the offset is not applied.
      {{"game.calllog", "10", "/STRINGS"}, false, 0, true},
      {{"game.calllog", "10", "anything"}, false, 0, true},
      // Four or more: the log alone.
      {{"game.calllog", "10", "/STRINGS", "x"}, false, 0, false},
      {{"game.calllog", "10", "/STRINGS", "x", "y"}, false, 0, false},
  };
  for (const Case& c : cases) {
    const RunOptions options = ParseCommandLine(c.args).options;
    SCOPED_TRACE(c.args.size());
    EXPECT_EQ(options.show_usage, c.usage);
    if (!c.usage) {
      EXPECT_EQ(options.log_path, "game.calllog");
    }
    EXPECT_EQ(options.start_offset, c.offset);
    EXPECT_EQ(options.strings_only, c.strings_only);
  }
}

TEST(CommandLineTest, OffsetScanFollowsHexConversion) {
  struct Case {
    const char* text;
    uint32_t value;
  };
  const Case cases[] = {
      {"1a", 0x1A},
      {"1A", 0x1A},
      {"0x1A", 0x1A},
      {"0X1a", 0x1A},
      {"+1a", 0x1A},
      {"1AZZ", 0x1A},
      {"  \t1a", 0x1A},
      {"10000001A", 0x1A},  // only the last eight digits count
      {"-1", 0xFFFFFFFF},   // two's complement
      {"-0x10", 0xFFFFFFF0},
      {"80000000", 0x80000000},
      {"", 0},
      {"/STRINGS", 0},
      {"zz", 0},
      {"-", 0},
      {"0x", 0},
      {"0xg", 0},
      {"DeadBeef", 0xDEADBEEF},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScanStartOffset(c.text), c.value) << '"' << c.text << '"';
  }
}

TEST(CommandLineTest, OffsetsThatDoNotFitASignedWordBecomeNegative) {
  const char* args[] = {"log", "80000000"};
  EXPECT_LT(ParseCommandLine(args).options.start_offset, 0);
  const char* minus_one[] = {"log", "-1"};
  EXPECT_EQ(ParseCommandLine(minus_one).options.start_offset, -1);
}

// A parse outcome in one line: the error, or the settings that differ from a
// plain run, e.g. "log=game.calllog offset=24 strings calls=!187".
std::string Outcome(const CommandLine& command_line) {
  if (!command_line.error.empty()) return "error: " + command_line.error;
  const RunOptions& o = command_line.options;
  std::ostringstream text;
  if (o.show_usage) text << " usage";
  if (o.show_help) text << " help";
  if (o.show_version) text << " version";
  if (!o.show_usage && !o.show_help && !o.show_version) text << " log=" << o.log_path;
  if (o.start_offset != 0) text << " offset=" << o.start_offset;
  if (o.strings_only) text << " strings";
  if (o.format == ReportFormat::kJson) text << " json";
  if (o.summary) text << " summary";
  if (!o.calls.ShowsEveryCall()) {
    // The shown ordinals, or "!" and the hidden ones when fewer are hidden.
    const bool list_hidden = o.calls.ShownCount() > kCallCount / 2;
    text << " calls=" << (list_hidden ? "!" : "");
    const char* separator = "";
    for (uint32_t ordinal = 1; ordinal <= kCallCount; ++ordinal) {
      if (o.calls.Shows(ordinal) == list_hidden) continue;
      text << separator << ordinal;
      separator = ",";
    }
  }
  if (o.offsets) text << " offsets";
  if (o.quiet) text << " quiet";
  if (!o.progress) text << " no-progress";
  return text.str().substr(1);
}

std::string Parse(const std::vector<const char*>& args) { return Outcome(ParseCommandLine(args)); }

struct ParseCase {
  std::vector<const char*> args;
  std::string outcome;
};

void ExpectOutcomes(std::span<const ParseCase> cases) {
  for (const ParseCase& c : cases) {
    std::string line;
    for (const char* arg : c.args) line += std::string(" [") + arg + "]";
    EXPECT_EQ(Parse(c.args), c.outcome) << "callsift" << line;
  }
}

TEST(CommandLineTest, ALineThatStartsWithoutAnOptionReadsAsItAlwaysHas) {
  const ParseCase cases[] = {
      {{}, "usage"},
      {{"game.calllog"}, "log=game.calllog"},
      {{""}, "log="},
      {{"game.calllog", "18"}, "log=game.calllog offset=24"},
      {{"game.calllog", "-1"}, "log=game.calllog offset=-1"},
      {{"game.calllog", "80000000"}, "log=game.calllog offset=-2147483648"},
      {{"game.calllog", "zz"}, "log=game.calllog"},
      {{"game.calllog", "0", "/STRINGS"}, "log=game.calllog strings"},
      {{"game.calllog", "10", "/STRINGS", "x"}, "log=game.calllog"},
      // Option-like words after the log are the old positional arguments.
      {{"game.calllog", "--help"}, "log=game.calllog"},
      {{"game.calllog", "-s"}, "log=game.calllog"},
      {{"game.calllog", "-s", "18"}, "log=game.calllog strings"},
      {{"game.calllog", "--offsets", "-f", "json"}, "log=game.calllog"},
      {{"game.calllog", "--bogus", "x"}, "log=game.calllog strings"},
      {{"game.calllog", "--"}, "log=game.calllog"},
      // A lone "-" is no option: standard input.
      {{"-"}, "log=-"},
      {{"-", "18"}, "log=- offset=24"},
      {{"-", "-s", "18"}, "log=- strings"},
  };
  ExpectOutcomes(cases);
}

TEST(CommandLineTest, OptionsBeforeTheLog) {
  const ParseCase cases[] = {
      {{"--strings", "log"}, "log=log strings"},
      {{"--strings", "log", "a", "b"}, "log=log strings"},
      {{"--strings", "log", "18"}, "log=log offset=24 strings"},
      {{"-f", "json", "log"}, "log=log json"},
      {{"--format=json", "log"}, "log=log json"},
      {{"--format", "json", "log"}, "log=log json"},
      {{"-fjson", "log"}, "log=log json"},
      {{"--form=json", "log"}, "log=log json"},  // a unique prefix
      {{"-f", "json", "-f", "text", "log"}, "log=log"},
      {{"-c", "log"}, "log=log summary"},
      {{"--summary", "-f", "json", "log"}, "log=log json summary"},
      {{"--offsets", "log"}, "log=log offsets"},
      {{"--offsets", "-f", "text", "--strings", "log"}, "log=log strings offsets"},
      {{"-q", "--no-progress", "log"}, "log=log quiet no-progress"},
      {{"-cq", "log"}, "log=log summary quiet"},
      {{"--quiet", "-", "18"}, "log=- offset=24 quiet"},
      // Parsing stops at the first argument that is not an option.
      {{"-q", "log", "-c", "x"}, "log=log strings quiet"},
      // "--" ends the options.
      {{"--", "-x"}, "log=-x"},
      {{"--", "-x", "18"}, "log=-x offset=24"},
      {{"-q", "--", "--"}, "log=-- quiet"},
      {{"--", "-"}, "log=-"},
      // Options and no log.
      {{"--"}, "error: no log given"},
      {{"--strings"}, "error: no log given"},
      {{"-q", "--"}, "error: no log given"},
  };
  ExpectOutcomes(cases);
}

TEST(CommandLineTest, OffsetOptionReadsItsValueAsTheOffsetArgument) {
  const ParseCase cases[] = {
      {{"-s", "18", "log"}, "log=log offset=24"},
      {{"-s18", "log"}, "log=log offset=24"},
      {{"--offset=0x18", "log"}, "log=log offset=24"},
      {{"--offset", "18", "log"}, "log=log offset=24"},
      {{"-s", "+18zz", "log"}, "log=log offset=24"},
      {{"-s", " \t18", "log"}, "log=log offset=24"},
      {{"-s", "100000018", "log"}, "log=log offset=24"},
      {{"-s", "0x", "log"}, "log=log"},  // the 0 is the digit
      {{"-s", "-1", "log"}, "log=log offset=-1"},
      {{"-s", "80000000", "log"}, "log=log offset=-2147483648"},
      {{"-s", "7FFFFFFF", "log"}, "log=log offset=2147483647"},
      {{"-s", "1", "-s", "18", "log"}, "log=log offset=24"},
      // With strings-only or four-argument forms there is no offset argument
      // to contradict it.
      {{"-s", "18", "log", "a", "b"}, "log=log offset=24 strings"},
      {{"-s", "18", "log", "a", "b", "c"}, "log=log offset=24"},
      // Values where "%lX" would convert nothing.
      {{"-s", "zz", "log"}, "error: --offset needs a hexadecimal number, not 'zz'"},
      {{"-s", "", "log"}, "error: --offset needs a hexadecimal number, not ''"},
      {{"--offset=", "log"}, "error: --offset needs a hexadecimal number, not ''"},
      {{"-s", "/STRINGS", "log"}, "error: --offset needs a hexadecimal number, not '/STRINGS'"},
      {{"-s", "zz18", "log"}, "error: --offset needs a hexadecimal number, not 'zz18'"},
      {{"-s", "-", "log"}, "error: --offset needs a hexadecimal number, not '-'"},
      {{"-s", "0xg", "log"}, "log=log"},
      // Two offsets.
      {{"-s", "18", "log", "20"}, "error: an offset given both by --offset and after the log"},
      {{"--offset=0", "log", "0"}, "error: an offset given both by --offset and after the log"},
  };
  ExpectOutcomes(cases);
}

TEST(CommandLineTest, CallListsByNameAndOrdinal) {
  const ParseCase cases[] = {
      {{"-e", "NtCreateFile", "log"}, "log=log calls=190"},
      {{"--calls=NtOpenFile,190,NtClose", "log"}, "log=log calls=187,190,202"},
      {{"-e", "1,371", "log"}, "log=log calls=1,371"},
      {{"-e", "190,NtCreateFile,0190", "log"}, "log=log calls=190"},
      {{"-e", "!NtClose", "log"}, "log=log calls=!187"},
      {{"-e", "!1,MmDbgWriteCheck", "log"}, "log=log calls=!1,371"},
      {{"-e", "READ_PORT_BUFFER_UCHAR", "log"}, "log=log calls=329"},
      {{"-e", "NtClose", "-e", "NtOpenFile", "log"}, "log=log calls=202"},
      {{"-e", "NtClose", "--strings", "log"}, "log=log strings calls=187"},
      // Empty lists and items.
      {{"-e", "", "log"}, "error: --calls needs at least one call"},
      {{"-e", "!", "log"}, "error: --calls needs at least one call"},
      {{"--calls=", "log"}, "error: --calls needs at least one call"},
      {{"-e", "NtClose,", "log"}, "error: empty item in the --calls list 'NtClose,'"},
      {{"-e", ",NtClose", "log"}, "error: empty item in the --calls list ',NtClose'"},
      {{"-e", "!1,,2", "log"}, "error: empty item in the --calls list '1,,2'"},
      // Ordinals outside the catalogue.
      {{"-e", "0", "log"}, "error: call ordinal 0 in --calls is out of range (1 to 371)"},
      {{"-e", "1,372", "log"}, "error: call ordinal 372 in --calls is out of range (1 to 371)"},
      {{"-e", "99999999999999999999", "log"},
       "error: call ordinal 99999999999999999999 in --calls is out of range (1 to 371)"},
      {{"-e", "4294967487", "log"},  // 2^32 + 191: must not wrap to an ordinal
       "error: call ordinal 4294967487 in --calls is out of range (1 to 371)"},
      // Names are spelt exactly; near misses get suggestions.
      {{"-e", "NtCreateFil", "log"},
       "error: unknown call 'NtCreateFil' in --calls; did you mean NtCreateFile?"},
      {{"-e", "ntclose", "log"}, "error: unknown call 'ntclose' in --calls; did you mean NtClose?"},
      {{"-e", "NtClose,NTOPENFILE", "log"},
       "error: unknown call 'NTOPENFILE' in --calls; did you mean NtOpenFile?"},
      {{"-e", "!NtRaedFile", "log"},
       "error: unknown call 'NtRaedFile' in --calls; did you mean NtReadFile?"},
      {{"-e", "CreateFile", "log"},
       "error: unknown call 'CreateFile' in --calls; did you mean IoCreateFile or NtCreateFile?"},
      {{"-e", " NtClose", "log"},
       "error: unknown call ' NtClose' in --calls; did you mean NtClose?"},
      {{"-e", "Frobnicate", "log"}, "error: unknown call 'Frobnicate' in --calls"},
      {{"-e", "12x", "log"}, "error: unknown call '12x' in --calls"},
      {{"-e", "-5", "log"}, "error: unknown call '-5' in --calls"},
  };
  ExpectOutcomes(cases);
}

TEST(CommandLineTest, BadOptionsAndContradictions) {
  const ParseCase cases[] = {
      {{"-x", "log"}, "error: unknown option '-x'"},
      {{"-S", "log"}, "error: unknown option '-S'"},
      {{"-qx", "log"}, "error: unknown option '-x'"},
      {{"-xq", "log"}, "error: unknown option '-x'"},
      {{"--bogus", "log"}, "error: unknown option '--bogus'"},
      {{"--bogus=3", "log"}, "error: unknown option '--bogus'"},
      {{"--Help"}, "error: unknown option '--Help'"},
      {{"--off", "log"}, "error: option '--off' is ambiguous: --offset, --offsets"},
      {{"--offsetx", "log"}, "error: unknown option '--offsetx'"},
      {{"-s"}, "error: option '-s' needs a value"},
      {{"-qs"}, "error: option '-s' needs a value"},
      {{"--offset"}, "error: option '--offset' needs a value"},
      {{"--calls"}, "error: option '--calls' needs a value"},
      {{"-f"}, "error: option '-f' needs a value"},
      {{"--summary=yes", "log"}, "error: option '--summary' takes no value"},
      {{"--no-progress=1", "log"}, "error: option '--no-progress' takes no value"},
      {{"--offsets=1", "log"}, "error: option '--offsets' takes no value"},
      {{"-f", "xml", "log"}, "error: unknown format 'xml' (text or json)"},
      {{"-f", "JSON", "log"}, "error: unknown format 'JSON' (text or json)"},
      {{"--offsets", "-f", "json", "log"},
       "error: --offsets is for the text report, not for --format=json"},
      {{"-f", "json", "--offsets", "-c", "log"},
       "error: --offsets is for the text report, not for --format=json"},
      {{"--offsets", "--summary", "log"},
       "error: --offsets is for the text report, not for --summary"},
      // The first bad value is the one named.
      {{"-f", "xml", "-s", "zz", "log"}, "error: unknown format 'xml' (text or json)"},
  };
  ExpectOutcomes(cases);
}

TEST(CommandLineTest, HelpAndVersionWinOverAllButUnreadableOptions) {
  const ParseCase cases[] = {
      {{"-h"}, "help"},
      {{"--help"}, "help"},
      {{"--he"}, "help"},
      {{"-V"}, "version"},
      {{"--version"}, "version"},
      {{"--version", "-h"}, "help"},
      {{"-hV"}, "help"},
      {{"--help", "log", "18"}, "help"},
      {{"-V", "--strings"}, "version"},
      {{"--help", "--offsets", "--summary", "log"}, "help"},
      {{"-s", "zz", "--help"}, "help"},
      {{"-e", "Frobnicate", "-V"}, "version"},
      {{"-s", "18", "-h", "log", "20"}, "help"},
      {{"--help", "--bogus"}, "error: unknown option '--bogus'"},
      {{"-V", "-s"}, "error: option '-s' needs a value"},
      {{"--help=1"}, "error: option '--help' takes no value"},
  };
  ExpectOutcomes(cases);
}

TEST(CommandLineTest, EachParseStartsAfresh) {
  // An error inside a cluster leaves getopt half way through an argument;
  // the next parse must not go on from there.
  EXPECT_EQ(Parse({"-xc", "log"}), "error: unknown option '-x'");
  EXPECT_EQ(Parse({"log"}), "log=log");
  EXPECT_EQ(Parse({"-cq", "--", "a"}), "log=a summary quiet");
  EXPECT_EQ(Parse({"-c", "b"}), "log=b summary");
  EXPECT_EQ(Parse({"--", "c"}), "log=c");
  EXPECT_EQ(Parse({"-s"}), "error: option '-s' needs a value");
  EXPECT_EQ(Parse({"d", "18"}), "log=d offset=24");
}

TEST(CommandLineTest, HelpListsEachOptionAsTheParserReadsIt) {
  const std::string help = HelpText();
  ASSERT_TRUE(help.starts_with(kUsageText));
  std::istringstream lines(help.substr(kUsageText.size()));
  // Sample values by the name the help gives them.
  const std::pair<std::string, const char*> values[] = {
      {"HEX", "18"}, {"FORMAT", "json"}, {"LIST", "NtClose"}};
  std::vector<std::string> long_names;
  for (std::string line; std::getline(lines, line);) {
    SCOPED_TRACE(line);
    // "  -x, --name=VALUE   what it does" or "      --name   what it does";
    // the lines around them say how the command line and the output go.
    if (!line.starts_with("  -") && !line.starts_with("      --")) continue;
    ASSERT_GE(line.size(), 10u);
    ASSERT_EQ(line.substr(0, 2), "  ");
    const size_t dashes = line.find("--");
    ASSERT_TRUE(dashes == 6 &&
                (line.substr(2, 4) == "    " || (line[2] == '-' && line.substr(4, 2) == ", ")));
    const size_t end = line.find(' ', dashes);
    ASSERT_NE(end, std::string::npos);
    ASSERT_NE(line.find_first_not_of(' ', end), std::string::npos);  // a description
    std::string long_form = line.substr(dashes, end - dashes);
    const size_t equals = long_form.find('=');
    const char* value = nullptr;
    if (equals != std::string::npos) {
      for (const auto& [name, sample] : values) {
        if (long_form.substr(equals + 1) == name) value = sample;
      }
      ASSERT_NE(value, nullptr);
      long_form = long_form.substr(0, equals + 1) + value;
    }
    long_names.push_back(
        long_form.substr(2, equals == std::string::npos ? std::string::npos : equals - 2));
    const std::string by_long = Parse({long_form.c_str(), "log"});
    EXPECT_FALSE(by_long.starts_with("error")) << by_long;
    if (line[2] == '-') {
      const std::string short_form = line.substr(2, 2);
      std::vector<const char*> args = {short_form.c_str()};
      if (value != nullptr) args.push_back(value);
      args.push_back("log");
      EXPECT_EQ(Parse(args), by_long);
    }
  }
  EXPECT_EQ(long_names,
            (std::vector<std::string>{"help", "version", "strings", "offset", "format", "summary",
                                      "verbose", "calls", "offsets", "quiet", "no-progress"}));
}

TEST(CommandLineTest, CallFilterShowsKnownOrdinalsOnly) {
  const CallFilter every;
  EXPECT_TRUE(every.ShowsEveryCall());
  EXPECT_EQ(every.ShownCount(), kCallCount);
  for (uint32_t ordinal : {0u, 372u, 0xFFFFFFFFu}) EXPECT_FALSE(every.Shows(ordinal)) << ordinal;
  EXPECT_TRUE(every.Shows(1));
  EXPECT_TRUE(every.Shows(kCallCount));

  const uint32_t listed[] = {0, kNtClose, 372, kNtOpenFile};
  const CallFilter only = CallFilter::Only(listed);
  EXPECT_FALSE(only.ShowsEveryCall());
  EXPECT_EQ(only.ShownCount(), 2u);
  EXPECT_TRUE(only.Shows(kNtClose));
  EXPECT_TRUE(only.Shows(kNtOpenFile));
  EXPECT_FALSE(only.Shows(0));
  EXPECT_FALSE(only.Shows(kNtCreateFile));

  const CallFilter all_but = CallFilter::AllBut(listed);
  EXPECT_EQ(all_but.ShownCount(), kCallCount - 2);
  EXPECT_FALSE(all_but.Shows(kNtClose));
  EXPECT_FALSE(all_but.Shows(0));
  EXPECT_FALSE(all_but.Shows(372));
  EXPECT_TRUE(all_but.Shows(kNtCreateFile));
  EXPECT_NE(all_but, every);
  EXPECT_EQ(CallFilter::AllBut({}), every);
}

}  // namespace
}  // namespace callsift
