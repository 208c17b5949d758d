/*
 * Tests ParseCommandLine and ScanStartOffset in process. The classic positional forms are chosen
 * by argument count, and options come before the log. The cases cover the --offset hex rule, and
 * call lists by name, ordinal, glob and %class. They also cover errors and notes, the precedence
 * of help and version, and the help text's layout checked against the parser itself. Most cases go
 * through Outcome, which turns a CommandLine into one line naming only the settings that differ
 * from a plain run, so each expected string states exactly what the arguments changed. Parses
 * follow one another in the same process, and one test checks that no parse carries over from the
 * last. CallFilter is checked on its own at the end.
 */
#include "driver/command_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "call_ordinals.h"
#include "diff/diff_command_line.h"
#include "tables/call_classes.h"

namespace callsift {
namespace {

TEST(CommandLineTest, FormsByArgumentCount) {
  // One case: the arguments, and the usage flag, offset and strings-only flag they should produce.
  struct Case {
    std::vector<const char*> args;
    bool usage;
    int32_t offset;
    bool strings_only;
  };
  // Three arguments give strings-only with offset 0 even though "10" alone would scan as 0x10;
  // four or more arguments give the log alone.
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
  // The classic scan is lenient: leading blanks, a sign and 0x are accepted, and trailing junk
  // stops it. Overflow keeps the last eight digits, so "10000001A" gives 0x1A. A minus sign gives
  // the two's complement, so "-0x10" gives 0xFFFFFFF0. Text without digits gives 0.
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

// start_offset is signed, so the scanned 0x80000000 is stored as −2147483648, below zero.
TEST(CommandLineTest, OffsetsThatDoNotFitASignedWordBecomeNegative) {
  const char* args[] = {"log", "80000000"};
  EXPECT_LT(ParseCommandLine(args).options.start_offset, 0);
  const char* minus_one[] = {"log", "-1"};
  EXPECT_EQ(ParseCommandLine(minus_one).options.start_offset, -1);
}

// A parse outcome in one line: the error, or the settings that differ from a
// plain run, e.g. "log=game.calllog offset=24 strings calls=!187".
std::string Outcome(const CommandLine& command_line) {
  // An error hides every other setting.
  if (!command_line.error.empty()) return "error: " + command_line.error;
  const RunOptions& o = command_line.options;
  std::ostringstream text;
  if (o.show_usage) text << " usage";
  if (o.show_help) text << " help";
  if (o.show_version) text << " version";
  if (o.list_calls) text << " list-calls";
  // The log is written only for a run that reads one; usage, help, version and --list-calls read
  // none.
  if (!o.show_usage && !o.show_help && !o.show_version && !o.list_calls) {
    text << " log=" << o.log_path;
  }
  if (o.start_offset != 0) text << " offset=" << o.start_offset;
  if (o.strings_only) text << " strings";
  if (o.format == ReportFormat::kJson) text << " json";
  if (o.summary) text << " summary";
  if (o.summary_parts == SummaryParts::kCalls) text << "=calls";
  if (o.summary_parts == SummaryParts::kStrings) text << "=strings";
  if (!o.calls.ShowsEveryCall()) {
    // The shown ordinals, or "!" and the hidden ones when fewer are hidden.
    const bool list_hidden = o.calls.ShownCount() > kCallCount / 2;
    text << " calls=" << (list_hidden ? "!" : "");
    const char* separator = "";
    for (uint32_t ordinal = 1; ordinal <= kCallCount; ++ordinal) {
      // When hidden ones are listed the shown ones are skipped, and the other way round.
      if (o.calls.Shows(ordinal) == list_hidden) continue;
      text << separator << ordinal;
      separator = ",";
    }
  }
  if (o.offsets) text << " offsets";
  if (o.quiet) text << " quiet";
  // Progress is on in a plain run, so only its absence is written.
  if (!o.progress) text << " no-progress";
  // Each piece starts with a blank, and substr drops the first; some piece is always written, a
  // mode word or "log=".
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
    // The label repeats the arguments in brackets so a blank or empty argument is visible in the
    // failure.
    EXPECT_EQ(Parse(c.args), c.outcome) << "callsift" << line;
  }
}

TEST(CommandLineTest, ALineThatStartsWithoutAnOptionReadsAsItAlwaysHas) {
  // A line whose first argument is not an option keeps the classic count-based forms. Option-like
  // words after the log are just positional arguments: "-s 18" there is the three-argument
  // strings-only form.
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
  // Parsing stops at the first non-option, so in "-q log -c x" the "-c x" makes the classic
  // three-argument strings-only form. "--" ends the options, so a log may start with a dash.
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

TEST(CommandLineTest, OffsetOptionTakesOneToSixteenHexDigits) {
  // --offset takes one to sixteen hex digits with an optional 0x and nothing else. Leading zeros
  // count toward the sixteen, so 0x and seventeen digits are refused. Values above
  // 7FFFFFFFFFFFFFFF are kept as that largest offset. "00000000000001EB" is 491. An offset given
  // both by the option and after the log is an error.
  const ParseCase cases[] = {
      {{"-s", "18", "log"}, "log=log offset=24"},
      {{"-s18", "log"}, "log=log offset=24"},
      {{"--offset=0x18", "log"}, "log=log offset=24"},
      {{"--offset", "0X18", "log"}, "log=log offset=24"},
      {{"-s", "0", "log"}, "log=log"},
      {{"-s", "00000000000001EB", "log"}, "log=log offset=491"},  // as --offsets writes it
      // Past 2 GiB and 4 GiB, where the classic argument reads from the start.
      {{"-s", "80000000", "log"}, "log=log offset=2147483648"},
      {{"-s", "100000018", "log"}, "log=log offset=4294967320"},
      {{"-s", "7FFFFFFFFFFFFFFF", "log"}, "log=log offset=9223372036854775807"},
      // Past any log: kept as the largest offset.
      {{"-s", "FFFFFFFFFFFFFFFF", "log"}, "log=log offset=9223372036854775807"},
      {{"-s", "1", "-s", "18", "log"}, "log=log offset=24"},
      // With strings-only or four-argument forms there is no offset argument
      // to contradict it.
      {{"-s", "18", "log", "a", "b"}, "log=log offset=24 strings"},
      {{"-s", "18", "log", "a", "b", "c"}, "log=log offset=24"},
      // Anything but digits and a leading 0x.
      {{"-s", "zz", "log"}, "error: --offset needs a hexadecimal number, not 'zz'"},
      {{"-s", "", "log"}, "error: --offset needs a hexadecimal number, not ''"},
      {{"--offset=", "log"}, "error: --offset needs a hexadecimal number, not ''"},
      {{"-s", "0x", "log"}, "error: --offset needs a hexadecimal number, not '0x'"},
      {{"-s", "+18", "log"}, "error: --offset needs a hexadecimal number, not '+18'"},
      {{"-s", "-1", "log"}, "error: --offset needs a hexadecimal number, not '-1'"},
      {{"-s", " 18", "log"}, "error: --offset needs a hexadecimal number, not ' 18'"},
      {{"-s", "18 ", "log"}, "error: --offset needs a hexadecimal number, not '18 '"},
      {{"-s", "18zz", "log"}, "error: --offset needs a hexadecimal number, not '18zz'"},
      {{"-s", "0x0x18", "log"}, "error: --offset needs a hexadecimal number, not '0x0x18'"},
      {{"-s", "18h", "log"}, "error: --offset needs a hexadecimal number, not '18h'"},
      {{"-s", "/STRINGS", "log"}, "error: --offset needs a hexadecimal number, not '/STRINGS'"},
      {{"-s", "10000000000000000", "log"},
       "error: --offset takes at most sixteen hexadecimal digits, not '10000000000000000'"},
      {{"-s", "0x00000000000000001", "log"},
       "error: --offset takes at most sixteen hexadecimal digits, not '0x00000000000000001'"},
      // Two offsets.
      {{"-s", "18", "log", "20"}, "error: an offset given both by --offset and after the log"},
      {{"--offset=0", "log", "0"}, "error: an offset given both by --offset and after the log"},
  };
  ExpectOutcomes(cases);
}

TEST(CommandLineTest, CallListsByNameAndOrdinal) {
  // Duplicates and leading zeros fold together, so "190,NtCreateFile,0190" shows 190 once. When
  // more than half the calls show, Outcome writes the hidden ones, as for "!Xc*", which hides 335
  // to 351. Keeping lists combine by union and '!' lists are taken away, so "!NtClose" with
  // "NtClose,NtOpenFile" leaves 202.
  const ParseCase cases[] = {
      {{"-e", "NtCreateFile", "log"}, "log=log calls=190"},
      {{"--calls=NtOpenFile,190,NtClose", "log"}, "log=log calls=187,190,202"},
      {{"-e", "1,371", "log"}, "log=log calls=1,371"},
      {{"-e", "190,NtCreateFile,0190", "log"}, "log=log calls=190"},
      {{"-e", "!NtClose", "log"}, "log=log calls=!187"},
      {{"-e", "!1,MmDbgWriteCheck", "log"}, "log=log calls=!1,371"},
      {{"-e", "READ_PORT_BUFFER_UCHAR", "log"}, "log=log calls=329"},
      {{"-e", "NtClose", "--strings", "log"}, "log=log strings calls=187"},
      // Names match regardless of case; blanks around items and lists go.
      {{"-e", "ntclose", "log"}, "log=log calls=187"},
      {{"-e", "NtClose,NTOPENFILE", "log"}, "log=log calls=187,202"},
      {{"-e", "read_port_buffer_uchar", "log"}, "log=log calls=329"},
      {{"-e", " NtClose", "log"}, "log=log calls=187"},
      {{"-e", "NtClose , \tNtOpenFile\t", "log"}, "log=log calls=187,202"},
      {{"-e", " ! NtClose", "log"}, "log=log calls=!187"},
      {{"-e", " 190 ", "log"}, "log=log calls=190"},
      // Globs: '*' any run, '?' one character.
      {{"-e", "Nt*File", "log"},
       "log=log calls=190,195,196,198,200,202,207,210,211,218,219,226,236"},
      {{"-e", "nt?lose", "log"}, "log=log calls=187"},
      {{"-e", "Nt*Event", "log"}, "log=log calls=186,189,205,209,225"},
      {{"-e", "*WriteCheck", "log"}, "log=log calls=371"},
      {{"-e", "!Xc*", "log"},
       "log=log calls=!335,336,337,338,339,340,341,342,343,344,345,346,347,348,349,350,351"},
      {{"-e", "*", "log"}, "log=log"},
      // Each -e adds a list: a call shows when some keeping list names it
      // (or there is none) and no list that starts with '!' does.
      {{"-e", "NtClose", "-e", "NtOpenFile", "log"}, "log=log calls=187,202"},
      {{"-e", "Nt*File", "-e", "!NtCreateFile,NtReadFile,NtWriteFile", "log"},
       "log=log calls=195,196,198,200,202,207,210,211,218,226"},
      {{"-e", "!NtClose", "-e", "!NtOpenFile", "log"}, "log=log calls=!187,202"},
      {{"-e", "!NtClose", "-e", "NtClose,NtOpenFile", "log"}, "log=log calls=202"},
      {{"-e", "NtClose", "-e", "!*", "log"}, "log=log calls="},
      // Empty lists and items.
      {{"-e", "", "log"}, "error: --calls needs at least one call"},
      {{"-e", "!", "log"}, "error: --calls needs at least one call"},
      {{"-e", " ! ", "log"}, "error: --calls needs at least one call"},
      {{"--calls=", "log"}, "error: --calls needs at least one call"},
      {{"-e", "NtClose,", "log"}, "error: empty item in the --calls list 'NtClose,'"},
      {{"-e", ",NtClose", "log"}, "error: empty item in the --calls list ',NtClose'"},
      {{"-e", "!1,,2", "log"}, "error: empty item in the --calls list '1,,2'"},
      {{"-e", "1, ,2", "log"}, "error: empty item in the --calls list '1, ,2'"},
      {{"-e", "NtClose,!NtOpenFile", "log"},
       "error: '!NtOpenFile' in --calls: '!' leaves out a whole list and goes at its start; give "
       "it a -e of its own"},
      {{"-e", "!!NtClose", "log"},
       "error: '!NtClose' in --calls: '!' leaves out a whole list and goes at its start; give it "
       "a -e of its own"},
      // Ordinals outside the catalogue.
      {{"-e", "0", "log"}, "error: call ordinal 0 in --calls is out of range (1 to 371)"},
      {{"-e", "1,372", "log"}, "error: call ordinal 372 in --calls is out of range (1 to 371)"},
      {{"-e", "99999999999999999999", "log"},
       "error: call ordinal 99999999999999999999 in --calls is out of range (1 to 371)"},
      {{"-e", "4294967487", "log"},  // 2^32 + 191: must not wrap to an ordinal
       "error: call ordinal 4294967487 in --calls is out of range (1 to 371)"},
      // Near misses get suggestions, globs as well as names; a bad item in a
      // later list fails the whole line.
      {{"-e", "NtCreateFil", "log"},
       "error: unknown call 'NtCreateFil' in --calls; did you mean NtCreateFile?"},
      {{"-e", "!NtRaedFile", "log"},
       "error: unknown call 'NtRaedFile' in --calls; did you mean NtReadFile?"},
      {{"-e", "CreateFile", "log"},
       "error: unknown call 'CreateFile' in --calls; did you mean IoCreateFile or NtCreateFile?"},
      {{"-e", "NtClose", "-e", "ntopenfiel", "log"},
       "error: unknown call 'ntopenfiel' in --calls; did you mean NtOpenFile?"},
      {{"-e", "Nt*Fiel", "log"},
       "error: no call matches 'Nt*Fiel' in --calls; did you mean NtCreateFile, NtDeleteFile or "
       "NtDeviceIoControlFile?"},
      {{"-e", "Kx*", "log"}, "error: no call matches 'Kx*' in --calls"},
      {{"-e", "NtClose?", "log"},
       "error: no call matches 'NtClose?' in --calls; did you mean NtClose?"},
      {{"-e", "Frobnicate", "log"}, "error: unknown call 'Frobnicate' in --calls"},
      {{"-e", "12x", "log"}, "error: unknown call '12x' in --calls"},
      {{"-e", "-5", "log"}, "error: unknown call '-5' in --calls"},
  };
  ExpectOutcomes(cases);
}

TEST(CommandLineTest, LongCallListItemsReadAsShortOnes) {
  // A run of stars matches as one star does, and a name longer than any
  // call's is unknown at once, however long the argument.
  const std::string stars = "Nt" + std::string(100'000, '*') + "File";
  // The 100,000 stars must act as one, giving the same shown set as "Nt*File".
  EXPECT_EQ(Parse({"-e", stars.c_str(), "log"}), Parse({"-e", "Nt*File", "log"}));
  const std::string long_name(100'000, 'a');
  // A name longer than every call name is unknown without a suggestion, and a glob wrapped round
  // it matches nothing.
  EXPECT_EQ(Parse({"-e", long_name.c_str(), "log"}),
            "error: unknown call '" + long_name + "' in --calls");
  const std::string long_glob = "*" + long_name + "*";
  EXPECT_EQ(Parse({"-e", long_glob.c_str(), "log"}),
            "error: no call matches '" + long_glob + "' in --calls");
}

TEST(CommandLineTest, ClassesNameTheirCallsInAnyList) {
  // Adding a class's own member to the class, NtCreateFile to %file, changes nothing, so the
  // expected outcome is the class parsed alone. Class names ignore case and blanks. Unknown ones
  // are suggested against, and a bare "%" lists all twelve.
  const ParseCase cases[] = {
      // Anchors from the kernel's own grouping: a file call, a data export.
      {{"-e", "%file", "-e", "NtCreateFile", "--list-calls"},
       Parse({"-e", "%file", "--list-calls"})},
      {{"-e", "%data", "-e", "ExEventObjectType", "--list-calls"},
       Parse({"-e", "%data", "--list-calls"})},
      {{"-e", "%FILE", "log"}, Parse({"-e", "%file", "log"})},
      {{"-e", " %file ", "log"}, Parse({"-e", "%file", "log"})},
      {{"-e", "%fiel", "log"}, "error: unknown class '%fiel' in --calls; did you mean %file?"},
      {{"-e", "!%hall", "log"}, "error: unknown class '%hall' in --calls; did you mean %hal?"},
      {{"-e", "%", "log"},
       "error: unknown class '%' in --calls (the classes: %file, %memory, %thread, %sync, "
       "%object, %io, %time, %string, %crypto, %debug, %hal, %data)"},
      {{"-e", "%files", "log"}, "error: unknown class '%files' in --calls; did you mean %file?"},
      {{"-e", "%f*", "log"}, "error: unknown class '%f*' in --calls; did you mean %file?"},
  };
  ExpectOutcomes(cases);

  // Each class keeps exactly its calls, and '!' leaves exactly them out.
  for (const CallClassName& call_class : kCallClassNames) {
    SCOPED_TRACE(call_class.name);
    const std::string item = std::string("%").append(call_class.name);
    const std::string left_out = std::string("!").append(item);
    // For each class, the keeping list and its '!' form must split the ordinals exactly by that
    // class's bit in ClassesOfCall.
    const CallFilter kept =
        ParseCommandLine(std::vector<const char*>{"-e", item.c_str(), "log"}).options.calls;
    const CallFilter rest =
        ParseCommandLine(std::vector<const char*>{"-e", left_out.c_str(), "log"}).options.calls;
    EXPECT_GT(kept.ShownCount(), 0u);
    for (uint32_t ordinal = 1; ordinal <= kCallCount; ++ordinal) {
      const bool in_class = (ClassesOfCall(ordinal) & call_class.bit) != 0;
      EXPECT_EQ(kept.Shows(ordinal), in_class) << ordinal;
      EXPECT_EQ(rest.Shows(ordinal), !in_class) << ordinal;
    }
  }
  const CallFilter file =
      ParseCommandLine(std::vector<const char*>{"-e", "%file", "log"}).options.calls;
  EXPECT_TRUE(file.Shows(kNtCreateFile));
  EXPECT_TRUE(file.Shows(kNtReadFile));
  EXPECT_FALSE(file.Shows(kKeQuerySystemTime));
  const CallFilter data =
      ParseCommandLine(std::vector<const char*>{"-e", "%data", "log"}).options.calls;
  // Ordinal 16 is a data export; the data class selects variables and not calls like
  // ExAllocatePool.
  EXPECT_TRUE(data.Shows(16));  // ExEventObjectType, a variable
  EXPECT_FALSE(data.Shows(kExAllocatePool));
}

TEST(CommandLineTest, BadOptionsAndContradictions) {
  // Short clusters are read left to right, but "-qx" and "-xq" both name -x. Option names and
  // format words are case-sensitive. A prefix shared by two long options is ambiguous. --offsets
  // is refused with JSON or --summary in either order. With two bad values, the first in argument
  // order is reported.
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
      {{"--summary=yes", "log"}, "error: unknown summary part 'yes' (calls or strings)"},
      {{"--summary=", "log"}, "error: unknown summary part '' (calls or strings)"},
      {{"--summary=Calls", "log"}, "error: unknown summary part 'Calls' (calls or strings)"},
      {{"--list-calls", "log"}, "error: --list-calls reads no log"},
      {{"--list-calls=1"}, "error: option '--list-calls' takes no value"},
      {{"--no-progress=1", "log"}, "error: option '--no-progress' takes no value"},
      {{"--offsets=1", "log"}, "error: option '--offsets' takes no value"},
      {{"-f", "xml", "log"}, "error: unknown format 'xml' (text, json, html or sqlite)"},
      {{"-f", "JSON", "log"}, "error: unknown format 'JSON' (text, json, html or sqlite)"},
      {{"--offsets", "-f", "json", "log"},
       "error: --offsets is for the text report, not for --format=json"},
      {{"-f", "json", "--offsets", "-c", "log"},
       "error: --offsets is for the text report, not for --format=json"},
      {{"--offsets", "--summary", "log"},
       "error: --offsets is for the text report, not for --summary"},
      // The first bad value is the one named.
      {{"-f", "xml", "-s", "zz", "log"},
       "error: unknown format 'xml' (text, json, html or sqlite)"},
  };
  ExpectOutcomes(cases);
}

TEST(CommandLineTest, SummaryPartsFollowAnEqualsSignOnly) {
  // --summary takes a part only after '=', and the last --summary or -c wins. Without '=' the next
  // word is the log. "-ccalls" reads as the cluster -c, -c, -a, so the error names -a.
  const ParseCase cases[] = {
      {{"--summary", "log"}, "log=log summary"},
      {{"--summary=calls", "log"}, "log=log summary=calls"},
      {{"--summary=strings", "log"}, "log=log summary=strings"},
      {{"--sum=strings", "log"}, "log=log summary=strings"},
      {{"-f", "json", "--summary=calls", "log"}, "log=log json summary=calls"},
      // The last one given counts, as for --format.
      {{"--summary=calls", "--summary=strings", "log"}, "log=log summary=strings"},
      {{"--summary=calls", "-c", "log"}, "log=log summary"},
      // Without '=' the word is the log; -c takes no value.
      {{"--summary", "calls"}, "log=calls summary"},
      {{"--summary", "calls", "1eb"}, "log=calls offset=491 summary"},
      {{"-c", "strings"}, "log=strings summary"},
      {{"-ccalls", "log"}, "error: unknown option '-a'"},
  };
  ExpectOutcomes(cases);
}

TEST(CommandLineTest, ListCallsNeedsNoLog) {
  // --list-calls needs no log and still takes call lists, whose errors are reported. --help wins
  // over it.
  const ParseCase cases[] = {
      {{"--list-calls"}, "list-calls"},
      {{"--list-calls", "-f", "json"}, "list-calls json"},
      {{"-e", "Nt*File", "--list-calls", "-e", "!NtReadFile"},
       "list-calls calls=190,195,196,198,200,202,207,210,211,218,226,236"},
      {{"--list-calls", "--"}, "list-calls"},
      {{"--list-calls", "--help"}, "help"},
      {{"--list-calls", "-e", "Frobnicate"}, "error: unknown call 'Frobnicate' in --calls"},
  };
  ExpectOutcomes(cases);
}

// What the classic forms make of words after the log that look like the
// options: the same as ever, and one note that says so.
TEST(CommandLineTest, AnOptionAfterTheLogGetsANote) {
  struct Case {
    std::vector<const char*> args;
    std::string outcome;
    std::string note;
  };
  const std::string go_before = "; options go before the log";
  // "-e" after the log scans as the classic offset, -0xE = −14. Unknown words such as "-x",
  // "--bogus" or "-S" get no note, since they are not callsift's options. A leading "--" makes
  // "-e" the log itself.
  const Case cases[] = {
      {{"log", "-e"},
       "log=log offset=-14",
       "note: '-e' after the log is read as the classic offset form (offset 0)" + go_before},
      {{"log", "--format=json"},
       "log=log",
       "note: '--format=json' after the log is read as the classic offset form (offset 0)" +
           go_before},
      {{"log", "--sum"},
       "log=log",
       "note: '--sum' after the log is read as the classic offset form (offset 0)" + go_before},
      {{"log", "-qc"},
       "log=log",
       "note: '-qc' after the log is read as the classic offset form (offset 0)" + go_before},
      {{"log", "-e", "NtClose"},
       "log=log strings",
       "note: '-e' after the log is read as the classic strings-only form" + go_before},
      {{"log", "0", "--strings"},
       "log=log strings",
       "note: '--strings' after the log is read as the classic strings-only form" + go_before},
      {{"-q", "log", "-s", "18"},
       "log=log strings quiet",
       "note: '-s' after the log is read as the classic strings-only form" + go_before},
      {{"log", "-f", "json", "-c"},
       "log=log",
       "note: '-f' after the log is ignored, as in the classic form with four or more "
       "arguments" +
           go_before},
      {{"-", "--offsets"},
       "log=-",
       "note: '--offsets' after the log is read as the classic offset form (offset 0)" + go_before},
      // Words that are no option of callsift's: negative offsets, the
      // strings switch, a lone dash, the end of the options.
      {{"log", "-1"}, "log=log offset=-1", ""},
      {{"log", "-0x10"}, "log=log offset=-16", ""},
      {{"log", "0", "/STRINGS"}, "log=log strings", ""},
      {{"log", "-"}, "log=log", ""},
      {{"log", "--"}, "log=log", ""},
      {{"log", "-x"}, "log=log", ""},
      {{"log", "--bogus"}, "log=log", ""},
      {{"log", "-S", "x"}, "log=log strings", ""},
      // Before the log an option is an option.
      {{"-e", "NtClose", "log"}, "log=log calls=187", ""},
      {{"--", "-e", "log"}, "log=-e", ""},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const char* arg : c.args) line += std::string(" [") + arg + "]";
    const CommandLine command_line = ParseCommandLine(c.args);
    EXPECT_EQ(Outcome(command_line), c.outcome) << "callsift" << line;
    EXPECT_EQ(command_line.note, c.note) << "callsift" << line;
  }
}

TEST(CommandLineTest, HelpAndVersionWinOverAllButUnreadableOptions) {
  // Help beats version whatever their order. Both override bad values like "-s zz" or an unknown
  // call, but unknown options, missing values and a value given to a flag still fail.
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
  // A plain log right after the failed cluster must parse as a log, with no trace of "-xc" left.
  EXPECT_EQ(Parse({"log"}), "log=log");
  EXPECT_EQ(Parse({"-cq", "--", "a"}), "log=a summary quiet");
  EXPECT_EQ(Parse({"-c", "b"}), "log=b summary");
  EXPECT_EQ(Parse({"--", "c"}), "log=c");
  EXPECT_EQ(Parse({"-s"}), "error: option '-s' needs a value");
  EXPECT_EQ(Parse({"d", "18"}), "log=d offset=24");
}

// An option line's parse, with a log where the option needs one.
std::string ParseWithLogIfNeeded(std::vector<const char*> args) {
  // "log" is added only for the exact no-log error, so options that need no log, like --help, are
  // parsed as given. args is taken by value, so the caller's vector is not changed.
  std::string outcome = Parse(args);
  if (outcome != "error: no log given") return outcome;
  args.push_back("log");
  return Parse(args);
}

TEST(CommandLineTest, HelpListsEachOptionAsTheParserReadsIt) {
  const std::string help = HelpText();
  // Only the part after the usage text is scanned for option lines.
  ASSERT_TRUE(help.starts_with(kUsageText));
  std::istringstream lines(help.substr(kUsageText.size()));
  // Sample values by the name the help gives them.
  const std::pair<std::string, const char*> values[] = {
      {"HEX", "18"},          {"FORMAT", "json"},     {"LIST", "NtClose"}, {"PART", "calls"},
      {"FILE", "report.txt"}, {"WHEN", "never"},      {"N", "10"},         {"RANGES", "5,7,100-"},
      {"TEXT", "NtClose"},    {"PATTERN", "save.dat"}};
  std::vector<std::string> long_names;
  for (std::string line; std::getline(lines, line);) {
    SCOPED_TRACE(line);
    EXPECT_LE(line.size(), 80u);
    // "  -x, --name=VALUE   what it does" or "      --name   what it does",
    // a description going on under the first at column 24; the lines around
    // them say how the command line and the output go.
    if (line.starts_with(std::string(24, ' '))) {
      EXPECT_NE(line[24], ' ');
      continue;
    }
    // Lines that are neither an option nor its continuation, such as headings and prose, are
    // skipped.
    if (!line.starts_with("  -") && !line.starts_with("      --")) continue;
    ASSERT_GE(line.size(), 10u);
    ASSERT_EQ(line.substr(0, 2), "  ");
    const size_t dashes = line.find("--");
    // The long name starts at column 6, after four blanks when there is no short form, or after
    // "-x, ".
    ASSERT_TRUE(dashes == 6 &&
                (line.substr(2, 4) == "    " || (line[2] == '-' && line.substr(4, 2) == ", ")));
    // An option too long for the column has its description on the next line.
    const size_t end = std::min(line.find(' ', dashes), line.size());
    std::string long_form = line.substr(dashes, end - dashes);
    // "--name=VALUE", or "--name[=VALUE]" for a value that only the long
    // form takes, and only after '='.
    const bool optional = long_form.ends_with("]");
    if (optional)
      long_form = long_form.substr(0, long_form.size() - 1).erase(long_form.find('['), 1);
    const size_t equals = long_form.find('=');
    const char* value = nullptr;
    if (equals != std::string::npos) {
      for (const auto& [name, sample] : values) {
        if (long_form.substr(equals + 1) == name) value = sample;
      }
      ASSERT_NE(value, nullptr);
      // The placeholder is replaced by its sample, so "--offset=HEX" is parsed as "--offset=18"; a
      // placeholder missing from the table fails the ASSERT above.
      long_form = long_form.substr(0, equals + 1) + value;
    }
    // The name runs from after "--" to the '=' or the end: "offset", "summary".
    const std::string name =
        long_form.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
    long_names.push_back(name);
    const std::string by_long = ParseWithLogIfNeeded({long_form.c_str()});
    EXPECT_FALSE(by_long.starts_with("error")) << by_long;
    const std::string bare_long = "--" + name;
    const std::string by_bare_long = ParseWithLogIfNeeded({bare_long.c_str()});
    if (optional) {
      EXPECT_FALSE(by_bare_long.starts_with("error")) << by_bare_long;
      // An optional value must change the outcome, so "--summary" and "--summary=calls" must
      // differ.
      EXPECT_NE(by_bare_long, by_long);
    }
    if (line[2] == '-') {
      const std::string short_form = line.substr(2, 2);
      std::vector<const char*> args = {short_form.c_str()};
      // A short form takes a required value as the next argument, "-s 18", and must match the long
      // form with its sample. A short form of an optional value, such as -c, must match the bare
      // long form.
      if (value != nullptr && !optional) args.push_back(value);
      EXPECT_EQ(ParseWithLogIfNeeded(args), optional ? by_bare_long : by_long);
    }
  }
  // The long names must appear in this order and no others, so an option added to the parser's
  // help without a line, or a line without an option, shows here.
  EXPECT_EQ(
      long_names,
      (std::vector<std::string>{
          "help",    "version",     "list-calls", "strings", "offset",       "format",    "summary",
          "verbose", "calls",       "records",    "match",   "ignore-case",  "path",      "offsets",
          "quiet",   "no-progress", "output",     "follow",  "html-records", "decompress"}));
}

// Both programs' option lines: the option from column 2 (with a short form)
// or 6, its description from column 24 after at least two blanks, or on the
// line below an option that reaches further; a description going on, at
// column 24 too.
TEST(CommandLineTest, HelpKeepsItsColumnsInBothPrograms) {
  constexpr size_t kColumn = 24;
  const std::pair<const char*, std::string> helps[] = {{"callsift", HelpText()},
                                                       {"callsift-diff", diff::DiffHelpText()}};
  for (const auto& [program, help] : helps) {
    SCOPED_TRACE(program);
    std::istringstream lines(help);
    size_t option_lines = 0;
    // Set by an option line whose name leaves no room for its description; the next line must then
    // be a continuation.
    bool description_due = false;
    for (std::string line; std::getline(lines, line);) {
      SCOPED_TRACE(line);
      EXPECT_LE(line.size(), 80u);
      const bool goes_on = line.starts_with(std::string(kColumn, ' '));
      EXPECT_TRUE(goes_on || !description_due) << "no description under the option";
      description_due = false;
      if (goes_on) {
        EXPECT_NE(line[kColumn], ' ');
        continue;
      }
      if (!line.starts_with("  -") && !line.starts_with("      --")) continue;
      ++option_lines;
      EXPECT_TRUE(line.starts_with("      --") || line.substr(4, 4) == ", --");
      // A long name has no blank in it ("--summary[=PART]").
      const size_t name_end = line.find(' ', line.find("--"));
      if (name_end == std::string::npos) {
        // A name with nothing after it must reach past the column; one that fits must have its
        // description beside it.
        EXPECT_GT(line.size() + 2, kColumn) << "a name that fits keeps its description beside it";
        description_due = true;
        continue;
      }
      // The name must end two blanks short of column 24, and the description must start exactly at
      // 24.
      EXPECT_LE(name_end + 2, kColumn);
      EXPECT_EQ(line.find_first_not_of(' ', name_end), kColumn);
    }
    EXPECT_FALSE(description_due);
    // Each program's help must have at least 14 option lines, so an empty or cut-off help fails
    // here.
    EXPECT_GE(option_lines, 14u);
  }
}

TEST(CommandLineTest, CallFilterShowsKnownOrdinalsOnly) {
  // A default filter shows every ordinal from 1 to kCallCount and nothing outside, not 0, 372 or
  // the largest value.
  const CallFilter every;
  EXPECT_TRUE(every.ShowsEveryCall());
  EXPECT_EQ(every.ShownCount(), kCallCount);
  for (uint32_t ordinal : {0u, 372u, 0xFFFFFFFFu}) EXPECT_FALSE(every.Shows(ordinal)) << ordinal;
  EXPECT_TRUE(every.Shows(1));
  EXPECT_TRUE(every.Shows(kCallCount));

  const uint32_t listed[] = {0, kNtClose, 372, kNtOpenFile};
  // Only drops the out-of-range 0 and 372 and keeps the two real calls, so ShownCount is 2.
  const CallFilter only = CallFilter::Only(listed);
  EXPECT_FALSE(only.ShowsEveryCall());
  EXPECT_EQ(only.ShownCount(), 2u);
  EXPECT_TRUE(only.Shows(kNtClose));
  EXPECT_TRUE(only.Shows(kNtOpenFile));
  EXPECT_FALSE(only.Shows(0));
  EXPECT_FALSE(only.Shows(kNtCreateFile));

  // AllBut hides the two real calls, leaving kCallCount − 2, and still shows nothing out of range.
  // Excluding nothing equals the default filter.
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
