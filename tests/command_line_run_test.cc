// The command line run for real: what each form and option makes the
// executable write, on standard output and standard error, and its status.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "call_ordinals.h"
#include "driver/command_line.h"
#include "log_builder.h"
#include "tables/call_catalogue.h"
#include "test_support.h"

namespace callsift {
namespace {

// Two records: one of 24 bytes at 0, one of 20 bytes at 0x18; 44 bytes.
LogBuilder TwoCloses() {
  LogBuilder log;
  // The three numbers before each ordinal come back as the three hex columns of kFirst and
  // kSecond. The one-word payload shows in kFirst as UnknownArgs=A8000000, and the second record,
  // with no payload, as an empty list.
  log.Record(1, 2, kNtClose, 3, Words({0xA8})).Record(7, 8, kNtClose, 9);
  return log;
}

const std::string kFirst = "0x00000001 0x00000002 0x00000003 NtClose(UnknownArgs=A8000000 );\n";
const std::string kSecond = "0x00000007 0x00000008 0x00000009 NtClose(UnknownArgs=);\n";

// One run of the executable: the arguments, the exact standard output and standard error expected,
// and the exit status.
struct RunCase {
  std::vector<std::string> args;  // "LOG" stands for the log's path
  std::string out;
  std::string err;
  int status;
  // When set, the log's path is handed to RunCallsiftExe as standard input, for cases whose log
  // argument is "-".
  bool log_on_standard_input = false;
};

// Each "LOG" is swapped for the real path, but the failure label is built from the arguments as
// written. That way messages name the case, not the temporary directory.
void ExpectRuns(const std::string& log_path, std::span<const RunCase> cases) {
  for (const RunCase& c : cases) {
    std::vector<std::string> args;
    std::string line = "callsift";
    for (const std::string& arg : c.args) {
      args.push_back(arg == "LOG" ? log_path : arg);
      line += " [" + arg + "]";
    }
    // The third argument is the path to feed as standard input, or empty for none.
    const ExeRun run = RunCallsiftExe(args, "", c.log_on_standard_input ? log_path : "");
    EXPECT_EQ(run.out, c.out) << line;
    EXPECT_EQ(run.err, c.err) << line;
    EXPECT_EQ(run.status, c.status) << line;
  }
}

TEST(CommandLineRunTest, ClassicFormsWithOptionsAfterTheLogGetANote) {
  TempDir dir;
  const std::string path = dir.Write("log", TwoCloses().bytes());
  const std::string go_before = "; options go before the log\n";
  // The first three cases read words after the log as the classic positional forms and add one
  // note on standard error. A leading -q or --quiet drops the note. Classic forms without
  // option-like words write nothing to standard error.
  const RunCase cases[] = {
      // Read as they always were, with one note.
      {{"LOG", "-e"},
       kFirst + kSecond,
       "callsift: note: '-e' after the log is read as the classic offset form (offset 0)" +
           go_before,
       0},
      {{"LOG", "-e", "NtClose"},
       "",
       "callsift: note: '-e' after the log is read as the classic strings-only form" + go_before,
       0},
      {{"LOG", "--format=json", "--summary", "-q", "x"},
       kFirst + kSecond,
       "callsift: note: '--format=json' after the log is ignored, as in the classic form with "
       "four or more arguments" +
           go_before,
       0},
      // -q before the log silences it.
      {{"-q", "LOG", "-e"}, kFirst + kSecond, "", 0},
      {{"--quiet", "LOG", "-c", "x"}, "", "", 0},
      // Classic forms without such words say nothing new.
      {{"LOG", "18"}, kSecond, "", 0},
      {{"LOG", "-1"}, kFirst + kSecond, "", 0},
      {{"LOG", "0", "/STRINGS"}, "", "", 0},
      {{"LOG", "FFFF"}, "", "", 0},
  };
  ExpectRuns(path, cases);
}

TEST(CommandLineRunTest, AnOffsetOptionAtOrPastTheEndSaysHowLongTheLogIs) {
  TempDir dir;
  const std::string path = dir.Write("log", TwoCloses().bytes());
  const std::string nothing = "callsift: the log is 44 bytes long; nothing to report\n";
  // The log is 44 bytes (0x2C): 0x18 starts the second record, and 0x29 leaves 44 − 41 = 3 bytes,
  // too few for a record. An offset of 0x2C or more, including the all-ones value and a large
  // offset on standard input, gets the length note. -q silences it, and -c still writes an empty
  // call table with it. The same 0x2C given the classic way says nothing.
  const RunCase cases[] = {
      {{"-s", "18", "LOG"}, kSecond, "", 0},
      // Three bytes short of a word are no record, and are not reported.
      {{"-s", "0x29", "LOG"},
       "",
       "callsift: the log ends with 3 bytes at offset 0x00000029 that do not make a record; they "
       "are not reported\n",
       0},
      {{"-s", "2C", "LOG"}, "", nothing, 0},
      {{"-s", "2D", "LOG"}, "", nothing, 0},
      {{"-s", "FFFFFFFFFFFFFFFF", "LOG"}, "", nothing, 0},
      {{"-s", "80000000", "-"}, "", nothing, 0, true},
      {{"-q", "-s", "2C", "LOG"}, "", "", 0},
      {{"-f", "json", "-s", "2C", "LOG"}, "", nothing, 0},
      {{"-s", "2C", "-c", "LOG"},
       "calls    share  ordinal  call\n"
       "    0    0.00%           total\n"
       "\n"
       "The log was read to its end; 0 records and 0 bytes read.\n",
       nothing,
       0},
      // The classic argument stays silent, and the value must read whole.
      {{"LOG", "2C"}, "", "", 0},
      {{"-s", "+18", "LOG"},
       "",
       "callsift: --offset needs a hexadecimal number, not '+18'\nTry 'callsift --help'.\n",
       2},
      {{"-s", "18zz", "LOG"},
       "",
       "callsift: --offset needs a hexadecimal number, not '18zz'\nTry 'callsift --help'.\n",
       2},
  };
  // Exit status 2 goes with a usage error, and the error is followed by the pointer to --help.
  ExpectRuns(path, cases);

  // A log of one byte.
  const std::string one = dir.Write("one", {0x00});
  // A one-byte log checks that the length note uses the singular "byte".
  const RunCase one_byte[] = {
      {{"-s", "1", "LOG"}, "", "callsift: the log is 1 byte long; nothing to report\n", 0},
  };
  ExpectRuns(one, one_byte);
}

TEST(CommandLineRunTest, CallListsAndSummaryParts) {
  TempDir dir;
  LogBuilder log = TwoCloses();
  // The third record carries object attribute blocks at 0x20 and 0x30 naming "U:\a". This gives
  // the string table one entry and NtDeleteFile one call against NtClose's two.
  log.Record(4, 5, kNtDeleteFile, 6, Words({1})).ObjectAttributesBlocks(0x20, 0x30, "U:\\a");
  const std::string path = dir.Write("log", log.bytes());
  const std::string deletion =
      "0x00000004 0x00000005 0x00000006 NtDeleteFile(pObjectAttributes=0x00000001{RootDirectory="
      "0x00000000,ObjectName=0x00000020{Length=0x0004,MaximumLength=0x0005,Buffer=0x00000030{"
      "\"U:\\a\"}},Attributes=0x00000040(OBJ_CASE_INSENSITIVE)});\n";
  // 104 bytes is the 44 of the two closes plus the third record and its blocks.
  const std::string end = "The log was read to its end; 3 records and 104 bytes read.\n";
  // Shares are calls over the total: 2 of 3 gives 66.67%, 1 of 3 gives 33.33%.
  const std::string call_table =
      "calls    share  ordinal  call\n"
      "    2   66.67%      187  NtClose\n"
      "    1   33.33%      195  NtDeleteFile\n"
      "    3  100.00%           total\n";
  const std::string string_table =
      "count  string\n"
      "    1  \"U:\\a\"\n";
  // The cases cover call lists, where globs, case-blind names, ordinals and '!' lists combine as
  // the parser tests describe. They also cover summary parts in text and JSON, and the usage error
  // for an unknown part.
  const RunCase cases[] = {
      {{"LOG"}, kFirst + kSecond + deletion, "", 0},
      {{"-e", "nt?lose", "LOG"}, kFirst + kSecond, "", 0},
      {{"-e", " ntdeletefile , 187 ", "LOG"}, kFirst + kSecond + deletion, "", 0},
      {{"-e", "Nt*", "-e", "!NTCLOSE", "LOG"}, deletion, "", 0},
      {{"-e", "!*File", "-e", "!NtClose", "LOG"}, "", "", 0},
      {{"-e", "NtDeleteFil", "LOG"},
       "",
       "callsift: unknown call 'NtDeleteFil' in --calls; did you mean NtDeleteFile?\n"
       "Try 'callsift --help'.\n",
       2},
      {{"-c", "LOG"}, call_table + "\n" + string_table + "\n" + end, "", 0},
      {{"--summary", "LOG"}, call_table + "\n" + string_table + "\n" + end, "", 0},
      {{"--summary=calls", "LOG"}, call_table + "\n" + end, "", 0},
      {{"--summary=strings", "LOG"}, string_table + "\n" + end, "", 0},
      // Asked for alone, an empty string table keeps its heading.
      {{"--summary=strings", "-e", "NtClose", "LOG"},
       "count  string\n\nThe log was read to its end; 3 records and 104 bytes read.\n",
       "",
       0},
      {{"-f", "json", "--summary=calls", "LOG"},
       "{\"calls\":[{\"ordinal\":187,\"call\":\"NtClose\",\"count\":2},{\"ordinal\":195,\"call\":"
       "\"NtDeleteFile\",\"count\":1}],\"total\":3,\"end\":{\"reason\":\"end_of_log\"},"
       "\"records_read\":3,\"bytes_read\":104}\n",
       "",
       0},
      {{"-f", "json", "--summary=strings", "LOG"},
       "{\"strings\":[{\"string\":\"U:\\\\a\",\"count\":1}],\"strings_not_listed\":0,"
       "\"strings_not_listed_estimated\":false,\"strings_not_listed_occurrences\":0,\"end\":{"
       "\"reason\":\"end_of_log\"},\"records_read\":3,\"bytes_read\":104}\n",
       "",
       0},
      {{"--summary=both", "LOG"},
       "",
       "callsift: unknown summary part 'both' (calls or strings)\nTry 'callsift --help'.\n",
       2},
  };
  ExpectRuns(path, cases);
}

TEST(CommandLineRunTest, OffsetsPastFourGigabytes) {
  // A sparse log: zeros up to 4 GiB and 16 bytes, then one record. The
  // zeros read as an unknown ordinal, so only an offset past them reaches
  // the record.
  constexpr uint64_t kAt = (uint64_t{1} << 32) + 0x10;
  TempDir dir;
  const std::string path = dir.path() + "/sparse";
  { std::ofstream file(PathFromUtf8(path), std::ios::binary); }
  std::error_code error;
  std::filesystem::resize_file(PathFromUtf8(path), kAt, error);
  // Growing the file to 4 GiB can fail where the file system has no room, and then the test is
  // skipped rather than failed.
  if (error) GTEST_SKIP() << "no room for a sparse file of 4 GiB: " << error.message();
  {
    const std::vector<uint8_t> record = TwoCloses().bytes();
    // Appending after the zero-filled stretch puts the two records at kAt.
    std::ofstream file(PathFromUtf8(path), std::ios::binary | std::ios::app);
    file.write(reinterpret_cast<const char*>(record.data()),
               static_cast<std::streamsize>(record.size()));
    ASSERT_TRUE(file.good());
  }
  // With --offsets each line is prefixed by its record's offset in hex without 0x. An offset equal
  // to the file length gets the length note, written with digit grouping.
  const RunCase cases[] = {
      {{"-s", "100000010", "LOG"}, kFirst + kSecond, "", 0},
      {{"-s", "0x100000028", "LOG"}, kSecond, "", 0},
      {{"--offsets", "-s", "100000010", "LOG"},
       "100000010 " + kFirst + "100000028 " + kSecond,
       "",
       0},
      {{"-s", "10000003C", "LOG"},
       "",
       "callsift: the log is 4,294,967,356 bytes long; nothing to "
       "report\n",
       0},
  };
  ExpectRuns(path, cases);
}

TEST(CommandLineRunTest, TheOffsetsOfTheReportStartItAgain) {
  const ExeRun with_offsets = RunCallsiftExe({"--offsets", CALLSIFT_SAMPLE_LOG});
  const ExeRun plain = RunCallsiftExe({CALLSIFT_SAMPLE_LOG});
  ASSERT_EQ(with_offsets.status, 0);
  // Each line's offset, as it stands, starts the report at that line.
  size_t plain_at = 0;
  size_t lines = 0;
  for (size_t at = 0; at < with_offsets.out.size(); ++lines) {
    const size_t blank = with_offsets.out.find(' ', at);
    const size_t end = with_offsets.out.find('\n', at);
    ASSERT_NE(blank, std::string::npos);
    // The offset is the text before the first blank, passed to -s exactly as printed.
    const std::string offset = with_offsets.out.substr(at, blank - at);
    const ExeRun from_there = RunCallsiftExe({"-s", offset, CALLSIFT_SAMPLE_LOG});
    EXPECT_EQ(from_there.status, 0) << offset;
    EXPECT_EQ(from_there.out, plain.out.substr(plain_at)) << offset;
    // find returns the next line end, and adding one steps past it to the start of the following
    // line.
    plain_at = plain.out.find('\n', plain_at) + 1;
    at = end + 1;
  }
  // The sample log's report has 35 lines, so the loop made 35 runs from 35 offsets.
  EXPECT_EQ(lines, 35u);
}

TEST(CommandLineRunTest, ListCallsWritesEachCallWithClassesThatCallListsTake) {
  const ExeRun all = RunCallsiftExe({"--list-calls"});
  EXPECT_EQ(all.status, 0);
  EXPECT_EQ(all.err, "");
  std::istringstream lines(all.out);
  // The listing has no ordinal of its own to parse reliably, so the line count serves: line n must
  // be call n, in ordinal order.
  uint32_t ordinal = 0;
  for (std::string line; std::getline(lines, line);) {
    ++ordinal;
    SCOPED_TRACE(line);
    // "190  NtCreateFile    %file %io": the ordinal in three columns, the
    // name, and its classes aligned after the longest name.
    std::istringstream words(line);
    std::string number;
    std::string name;
    words >> number >> name;
    char expected_number[8];
    // %3u right-aligns into three columns, so ordinal 7 gives "  7" and the first five characters
    // "  7  ".
    std::snprintf(expected_number, sizeof expected_number, "%3u", ordinal);
    EXPECT_EQ(line.substr(0, 5), std::string(expected_number) + "  ");
    EXPECT_EQ(name, LookUpCall(ordinal).name);
    std::vector<std::string> classes;
    for (std::string word; words >> word;) classes.push_back(word);
    EXPECT_FALSE(classes.empty());  // every export is in some class
    for (const std::string& call_class : classes) {
      // Each class as written selects the call.
      const CommandLine command_line =
          ParseCommandLine(std::vector<const char*>{"-e", call_class.c_str(), "log"});
      EXPECT_EQ(command_line.error, "") << call_class;
      EXPECT_TRUE(command_line.options.calls.Shows(ordinal)) << call_class;
    }
  }
  // One line per call, from 1 to kCallCount.
  EXPECT_EQ(ordinal, kCallCount);

  const ExeRun some = RunCallsiftExe({"--list-calls", "-e", "NtClose,NTCREATEFILE", "-e", "1"});
  EXPECT_EQ(some.status, 0);
  std::vector<std::string> kept;
  for (const uint32_t wanted : {1u, kNtClose, kNtCreateFile}) {
    // Each wanted line is cut out of the full listing by finding the name and a blank, then
    // widening to the enclosing line ends. The filtered listing must be those lines in ordinal
    // order: 1, then NtClose, then NtCreateFile.
    const size_t at = all.out.find(std::string(LookUpCall(wanted).name) + " ");
    ASSERT_NE(at, std::string::npos);
    const size_t start = all.out.rfind('\n', at) + 1;
    kept.push_back(all.out.substr(start, all.out.find('\n', at) + 1 - start));
  }
  EXPECT_EQ(some.out, kept[0] + kept[1] + kept[2]);

  const ExeRun with_log = RunCallsiftExe({"--list-calls", CALLSIFT_SAMPLE_LOG});
  // --list-calls with a log is a usage error: status 2 and nothing on standard output.
  EXPECT_EQ(with_log.status, 2);
  EXPECT_EQ(with_log.out, "");
  EXPECT_EQ(with_log.err, "callsift: --list-calls reads no log\nTry 'callsift --help'.\n");
}

}  // namespace
}  // namespace callsift
