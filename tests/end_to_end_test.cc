// Runs the callsift executable on logs written by the tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "call_ordinals.h"
#include "decode/call_log.h"
#include "demo_log.h"
#include "driver/command_line.h"
#include "driver/run_report.h"
#include "example_logs.h"
#include "output/report_line.h"
#include "output/text_output.h"
#include "test_support.h"

namespace callsift {
namespace {

// The expected line for the first record of CreateFileAndAllocate: three header words, then each
// parameter, with flags named in parentheses and pointed-to blocks expanded in braces.
const char kCreateFileLine[] =
    "0x00000001 0x0A0B0C0D 0x0000002A NtCreateFile(pFileHandle=0xD0001000,DesiredAccess="
    "0x80100000(SYNCHRONIZE|GENERIC_READ),pObjectAttributes=0xD0000F00{RootDirectory=0x00000000,"
    "ObjectName=0xD0000F20{Length=0x000B,MaximumLength=0x000C,Buffer=0xD0000F40{\"T:\\save.dat\"}"
    "},Attributes=0x00000040(OBJ_CASE_INSENSITIVE)},pIoStatusBlock=0xD0000F10,AllocationSize="
    "0x00000000,FileAttributes=0x00000080,ShareAccess=0x00000001(FILE_SHARE_READ),"
    "CreateDisposition=0x00000001(FILE_OPEN),CreateOptions=0x00000060(FILE_SYNCHRONOUS_IO_"
    "NONALERT|FILE_NON_DIRECTORY_FILE));\n";
// Undecoded payloads print as hex bytes in log order, so the size word shows as 00100000, just as
// NtClose's 0xA8 shows as A8000000 below.
const char kAllocateLine[] =
    "0x00000002 0x0A0B0C0E 0x0000002B ExAllocatePool(UnknownArgs=00100000 );\n";
// In strings-only mode a line keeps its header but shows only the strings found in the call's
// blocks.
const char kCreateFileStringsLine[] =
    "0x00000001 0x0A0B0C0D 0x0000002A NtCreateFile({\"T:\\save.dat\"});\n";

TEST(EndToEndTest, WorkedExampleInBothModes) {
  TempDir dir;
  const std::string log = dir.Write("two.calllog", CreateFileAndAllocate().bytes());
  // The first record is 99 bytes (0x63) and the second 24; the tests that cut the log depend on
  // this offset.
  ASSERT_EQ(CreateFileAndAllocate().bytes().size(), 99u + 24u);

  const ExeRun normal = RunCallsiftExe({log});
  EXPECT_EQ(normal.out, std::string(kCreateFileLine) + kAllocateLine);
  EXPECT_EQ(normal.err, "");
  EXPECT_EQ(normal.status, 0);

  // A third argument selects strings-only mode, so the allocation, which holds no string, prints
  // nothing.
  const ExeRun strings = RunCallsiftExe({log, "0", "/STRINGS"});
  EXPECT_EQ(strings.out, kCreateFileStringsLine);
  EXPECT_EQ(strings.status, 0);
}

TEST(EndToEndTest, OpenFileExampleInBothModes) {
  LogBuilder log;
  log.Record(1, 2, kNtOpenFile, 0,
             Words({0x0012FE60, 0x80100000, 0x0012FE50, 0x0012FE58, 7, 0x4021}))
      .ObjectAttributesBlocks(0x0012FE48, 0x00011000, "\\??\\D:\\x");
  TempDir dir;
  const std::string path = dir.Write("open.calllog", log.bytes());
  EXPECT_EQ(RunCallsiftExe({path}).out,
            "0x00000001 0x00000002 0x00000000 NtOpenFile(pFileHandle=0x0012FE60,DesiredAccess="
            "0x80100000(SYNCHRONIZE|GENERIC_READ),pObjectAttributes=0x0012FE50{RootDirectory="
            "0x00000000,ObjectName=0x0012FE48{Length=0x0008,MaximumLength=0x0009,Buffer=0x00011000"
            "{\"\\??\\D:\\x\"}},Attributes=0x00000040(OBJ_CASE_INSENSITIVE)},pIoStatusBlock="
            "0x0012FE58,ShareAccess=0x00000007(FILE_SHARE_READ|FILE_SHARE_WRITE|FILE_SHARE_"
            "DELETE),OpenOptions=0x00004021(FILE_DIRECTORY_FILE|FILE_SYNCHRONOUS_IO_NONALERT|"
            "FILE_OPEN_FOR_BACKUP_INTENT));\n");
  // Any third argument turns on strings-only mode; with 'x' as the offset the record at the start
  // is still printed.
  EXPECT_EQ(RunCallsiftExe({path, "x", "y"}).out,
            "0x00000001 0x00000002 0x00000000 NtOpenFile({\"\\??\\D:\\x\"});\n");
}

TEST(EndToEndTest, StringsOnlyPrintsExactlyTheLinesWithStrings) {
  LogBuilder log;
  log.Record(1, 2, kNtDeleteFile, 3, Words({0}))  // zero pointer: no string
      .Record(1, 2, kNtDeleteFile, 3, Words({1}))
      .SideBlock(Words({0, 0x20, 0x40}))
      .SideBlock(Words({0, 0}))  // Buffer 0: no string
      .Record(1, 2, kNtDeleteFile, 3, Words({1}))
      .ObjectAttributesBlocks(0x20, 0x30, "")
      .Record(4, 5, kNtClose, 6, Words({0xA8}));
  // Only the third NtDeleteFile reaches a string, and even an empty string is printed as {""}.
  EXPECT_EQ(ReportOf(log.bytes(), true),
            "0x00000001 0x00000002 0x00000003 NtDeleteFile({\"\"});\n");
  const std::string normal = ReportOf(log.bytes());
  // Normal mode prints one line for each of the four records; the side blocks add no lines.
  EXPECT_EQ(std::count(normal.begin(), normal.end(), '\n'), 4);
  EXPECT_NE(normal.find("NtClose(UnknownArgs=A8000000 );"), std::string::npos);
}

TEST(EndToEndTest, UsageTextWithoutArguments) {
  const ExeRun run = RunCallsiftExe({});
  EXPECT_EQ(run.out, kUsageText);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
}

// Help text is the usage text followed by more, and both -h and --help print it with status 0.
TEST(EndToEndTest, HelpAndVersionGoToStandardOutput) {
  for (const char* option : {"--help", "-h"}) {
    const ExeRun help = RunCallsiftExe({option});
    EXPECT_TRUE(help.out.starts_with(kUsageText)) << option;
    EXPECT_EQ(help.out, HelpText()) << option;
    EXPECT_EQ(help.err, "") << option;
    EXPECT_EQ(help.status, 0) << option;
  }
  for (const char* option : {"--version", "-V"}) {
    // The version is printed and the run ends without opening the missing log, so nothing goes to
    // standard error.
    const ExeRun version = RunCallsiftExe({option, "no-such.calllog"});
    EXPECT_EQ(version.out, "callsift " CALLSIFT_VERSION "\n") << option;
    EXPECT_EQ(version.err, "") << option;
    EXPECT_EQ(version.status, 0) << option;
  }
}

TEST(EndToEndTest, ABadCommandLineIsNamedAndEndsWithStatus2) {
  TempDir dir;
  const std::string log = dir.Write("log", CreateFileAndAllocate().bytes());
  struct Case {
    std::vector<std::string> args;
    std::string problem;
  };
  const Case cases[] = {
      {{"--bogus", log}, "unknown option '--bogus'"},
      {{"-x", dir.path() + "/missing.calllog"}, "unknown option '-x'"},
      {{"-s"}, "option '-s' needs a value"},
      {{"-s", "zz", log}, "--offset needs a hexadecimal number, not 'zz'"},
      {{"--strings"}, "no log given"},
      {{"-f", "xml", log}, "unknown format 'xml' (text, json, html or sqlite)"},
      {{"-e", "NtCreateFil", log},
       "unknown call 'NtCreateFil' in --calls; did you mean NtCreateFile?"},
      {{"-s", "18", log, "18"}, "an offset given both by --offset and after the log"},
      {{"--offsets", "--summary", log}, "--offsets is for the text report, not for --summary"},
  };
  // Each bad command line prints nothing on standard output, names one problem with a hint on
  // standard error and exits with 2. The '-x' case shows that options are rejected before the
  // missing log is opened.
  for (const Case& c : cases) {
    const ExeRun run = RunCallsiftExe(c.args);
    EXPECT_EQ(run.out, "") << c.problem;
    EXPECT_EQ(run.err, "callsift: " + c.problem + "\nTry 'callsift --help'.\n");
    EXPECT_EQ(run.status, 2) << c.problem;
  }
}

TEST(EndToEndTest, OffsetAndStringsOptionsSelectTheSameRunsAsTheArguments) {
  LogBuilder log;
  log.Record(1, 2, kNtClose, 3, Words({0xA8}))
      .Record(1, 2, kNtDeleteFile, 3, Words({1}))
      .ObjectAttributesBlocks(0x20, 0x30, "x");
  TempDir dir;
  const std::string path = dir.Write("log", log.bytes());
  struct Case {
    std::vector<std::string> options;
    std::vector<std::string> arguments;
  };
  // Offsets are hexadecimal, so '-s 18' and '--offset=0x18' both start at the second record
  // (offset 0x18). '--' ends the options, so what follows is read by position.
  const Case cases[] = {
      {{"-s", "18", path}, {path, "18"}},
      {{"--offset=0x18", path}, {path, "0x18"}},
      {{"--strings", path}, {path, "0", "/STRINGS"}},
      {{"--strings", path, "a", "b"}, {path, "a", "b"}},
      {{"--", path, "18"}, {path, "18"}},
  };
  for (const Case& c : cases) {
    const ExeRun by_options = RunCallsiftExe(c.options);
    const ExeRun by_arguments = RunCallsiftExe(c.arguments);
    // A non-empty report rules out the two forms agreeing only because both printed nothing.
    EXPECT_NE(by_arguments.out, "") << c.options[0];
    EXPECT_EQ(by_options.out, by_arguments.out) << c.options[0];
    EXPECT_EQ(by_options.err, "") << c.options[0];
    EXPECT_EQ(by_options.status, 0) << c.options[0];
  }
}

TEST(EndToEndTest, TheLoopEndsAtTheEndOfTheLogOrAtAnUnknownOrdinal) {
  const std::string close_line = "0x00000001 0x00000002 0x00000003 NtClose(UnknownArgs=);\n";
  // The report is the same with or without the note; the note says where
  // and why the run stopped, and how much of the log it left.
  struct Case {
    const char* name;
    LogBuilder log;
    std::string out;
    std::string err;
  };
  // A Record with no payload is 20 bytes, so the second record starts at 0x14. Two such records
  // after a failing header leave 40 bytes, and one leaves 20; a zero header with one byte after it
  // leaves 17. Ordinals 1 to 371 are known, and 0, 372 and 0xFFFFFFFF each stop the run.
  const Case cases[] = {
      {"empty log", LogBuilder(), "", ""},
      // Fewer than four bytes end the log cleanly, but are not reported.
      {"three stray bytes", LogBuilder().Append(Bytes().U8(1).U8(2).U8(3)), "",
       "callsift: the log ends with 3 bytes at offset 0x00000000 that do not make a record; they "
       "are not reported\n"},
      {"trailing bytes after a record",
       LogBuilder().Record(1, 2, kNtClose, 3).Append(Bytes().U8(1).U8(2)), close_line,
       "callsift: the log ends with 2 bytes at offset 0x00000014 that do not make a record; they "
       "are not reported\n"},
      {"a trailing byte after a record",
       LogBuilder().Record(1, 2, kNtClose, 3).Append(Bytes().U8(0)), close_line,
       "callsift: the log ends with 1 byte at offset 0x00000014 that does not make a record; it "
       "is not reported\n"},
      {"ordinal 0 first", LogBuilder().Record(1, 2, 0, 3).Record(1, 2, kNtClose, 3), "",
       "callsift: stopped at offset 0x00000000: 0x00000000 is not a kernel call ordinal (1 to "
       "371); the last 40 bytes of the log are not reported\n"},
      {"ordinal 372 ends the run",
       LogBuilder().Record(1, 2, kNtClose, 3).Record(1, 2, 372, 3).Record(1, 2, kNtClose, 3),
       close_line,
       "callsift: stopped at offset 0x00000014: 0x00000174 is not a kernel call ordinal (1 to "
       "371); the last 40 bytes of the log are not reported\n"},
      {"ordinal 0xFFFFFFFF ends the run",
       LogBuilder().Record(1, 2, kNtClose, 3).Record(1, 2, 0xFFFFFFFF, 3), close_line,
       "callsift: stopped at offset 0x00000014: 0xFFFFFFFF is not a kernel call ordinal (1 to "
       "371); the last 20 bytes of the log are not reported\n"},
      {"a zero-filled tail",
       LogBuilder().Record(1, 2, kNtClose, 3).Append(Bytes().Append(std::vector<uint8_t>(4099))),
       close_line,
       "callsift: stopped at offset 0x00000014: the last 4,099 bytes of the log are all zero and "
       "are not reported\n"},
      {"a zero header over a non-zero tail",
       LogBuilder()
           .Record(1, 2, kNtClose, 3)
           .Append(Bytes().Append(std::vector<uint8_t>(16)).U8(7)),
       close_line,
       "callsift: stopped at offset 0x00000014: 0x00000000 is not a kernel call ordinal (1 to "
       "371); the last 17 bytes of the log are not reported\n"},
      {"ordinal 371 is the last known", LogBuilder().Record(1, 2, 371, 3),
       "0x00000001 0x00000002 0x00000003 MmDbgWriteCheck(UnknownArgs=);\n", ""},
      {"a record cut inside its header",
       LogBuilder().Record(1, 2, kNtClose, 3).Append(Words({1, 2, kNtClose})), close_line,
       "callsift: the log ends inside the record at offset 0x00000014; that record is not "
       "reported\n"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    const std::string path = dir.Write("log", c.log.bytes());
    const ExeRun run = RunCallsiftExe({path});
    EXPECT_EQ(run.out, c.out) << c.name;
    EXPECT_EQ(run.err, c.err) << c.name;
    // Stopping early at a bad header or a short tail is not a failure: every case exits with 0.
    EXPECT_EQ(run.status, 0) << c.name;
    // -q keeps the report and the status and drops the note.
    for (const char* quiet : {"-q", "--quiet"}) {
      const ExeRun quiet_run = RunCallsiftExe({quiet, path});
      EXPECT_EQ(quiet_run.out, c.out) << c.name << " " << quiet;
      EXPECT_EQ(quiet_run.err, "") << c.name << " " << quiet;
      EXPECT_EQ(quiet_run.status, 0) << c.name << " " << quiet;
    }
  }
}

TEST(EndToEndTest, StartOffsetForms) {
  // A record of 24 bytes, then one at offset 24 (0x18).
  LogBuilder log;
  log.Record(1, 2, kNtClose, 3, Words({0xA8})).Record(7, 8, kNtClose, 9);
  TempDir dir;
  const std::string path = dir.Write("log", log.bytes());
  const std::string first = "0x00000001 0x00000002 0x00000003 NtClose(UnknownArgs=A8000000 );\n";
  const std::string second = "0x00000007 0x00000008 0x00000009 NtClose(UnknownArgs=);\n";
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  // Offsets read as hexadecimal: '0x' or '+' prefixes are accepted and '+18zz' reads as 0x18.
  // '100000018' acts as 0x18, while '-1', '80000000' and '/STRINGS' act as 0. 0x2C, 44 = 24 + 20,
  // is the log's end, so it and every offset past it print nothing.
  const Case cases[] = {
      {{path, "18"}, second},
      {{path, "0x18"}, second},
      {{path, "+18zz"}, second},
      {{path, "100000018"}, second},
      {{path, "0"}, first + second},
      {{path, "/STRINGS"}, first + second},
      {{path, "-1"}, first + second},
      {{path, "80000000"}, first + second},
      {{path, "2C"}, ""},                        // the end of the log
      {{path, "FFFF"}, ""},                      // past the end of the log
      {{path, "7FFFFFFF"}, ""},                  // the farthest offset
      {{path, "18", "x"}, ""},                   // strings-only, no strings
      {{path, "18", "x", "y"}, first + second},  // four arguments: the log alone
  };
  for (const Case& c : cases) {
    const ExeRun run = RunCallsiftExe(c.args);
    EXPECT_EQ(run.out, c.out) << c.args[1];
    EXPECT_EQ(run.status, 0) << c.args[1];
  }
}

// Reading begins exactly at the given offset; starting at 2 passes over the two 0xEE bytes, so the
// record after them is read whole.
TEST(EndToEndTest, AnOffsetInsideARecordIsReadAsARecord) {
  LogBuilder log;
  log.Append(Bytes().U8(0xEE).U8(0xEE)).Record(1, 2, kNtClose, 3);
  TempDir dir;
  EXPECT_EQ(RunCallsiftExe({dir.Write("log", log.bytes()), "2"}).out,
            "0x00000001 0x00000002 0x00000003 NtClose(UnknownArgs=);\n");
}

// A log that cannot be opened, whether missing or a directory, prints nothing, names the path with
// the system's error text and exits with 1. Command-line errors exit with 2 instead.
TEST(EndToEndTest, ALogThatCannotBeOpenedIsAFailure) {
  TempDir dir;
  const ExeRun missing = RunCallsiftExe({dir.path() + "/missing.calllog"});
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err, "callsift: cannot open '" + dir.path() +
                             "/missing.calllog': No such file or directory\n");
  EXPECT_EQ(missing.status, 1);

  const ExeRun directory = RunCallsiftExe({dir.path()});
  EXPECT_EQ(directory.out, "");
  EXPECT_EQ(directory.err, "callsift: cannot open '" + dir.path() + "': Is a directory\n");
  EXPECT_EQ(directory.status, 1);
}

TEST(EndToEndTest, AReportThatCannotBeWrittenIsAFailure) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no device that is always full, like /dev/full";
#endif
  TempDir dir;
  const std::string log = dir.Write("log", CreateFileAndAllocate().bytes());
  // Whatever fails to be written is named, and a cut report is called so.
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  // Every write to /dev/full fails with "No space left on device". Each kind of output names what
  // it was writing, a cut report is called incomplete, and each run exits with 1.
  const Case cases[] = {
      {{log}, "callsift: cannot write the report: No space left on device; it is incomplete\n"},
      {{"-o", "/dev/full", log},
       "callsift: cannot write '/dev/full': No space left on device; the report in it is "
       "incomplete\n"},
      {{"--help"}, "callsift: cannot write the help: No space left on device\n"},
      {{"--version"}, "callsift: cannot write the version: No space left on device\n"},
      {{}, "callsift: cannot write the usage text: No space left on device\n"},
      {{"--list-calls"}, "callsift: cannot write the list: No space left on device\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "usage" : c.args.front());
    const ExeRun run = RunCallsiftExe(c.args, "/dev/full");
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.status, 1);
  }
}

// Delivers `good` bytes, then fails as a broken disk would.
class FailingSource : public ByteSource {
 public:
  explicit FailingSource(std::vector<uint8_t> good) : good_(std::move(good)) {}
  ptrdiff_t Read(uint8_t* buffer, size_t size) override {
    // Once the good bytes are all handed out, every further read returns -1, and error() then
    // reports EIO.
    if (position_ == good_.size()) return -1;
    // Hands out at most what remains, so a read near the end can be shorter than asked.
    const size_t take = std::min(size, good_.size() - position_);
    std::copy_n(good_.begin() + static_cast<ptrdiff_t>(position_), take, buffer);
    position_ += take;
    return static_cast<ptrdiff_t>(take);
  }
  bool Seek(uint64_t) override { return false; }
  int error() const override { return position_ == good_.size() ? EIO : 0; }

 private:
  std::vector<uint8_t> good_;
  size_t position_ = 0;
};

TEST(EndToEndTest, AReadErrorEndsTheRunAndKeepsWhatWasReported) {
  const std::vector<uint8_t> log = CreateFileAndAllocate().bytes();
  // 99 ends at the close of the first record, and 110 falls inside the second. In both cases the
  // first line is kept and the loop ends with kReadError, with no line for the cut record.
  for (size_t good : {size_t{99}, size_t{110}}) {
    FailingSource source(
        std::vector<uint8_t>(log.begin(), log.begin() + static_cast<ptrdiff_t>(good)));
    LogReader reader(source, 7);
    StringSink sink;
    ReportLine line(sink);
    EXPECT_EQ(RunTextReport(reader, line, false).end, LoopEnd::kReadError) << good;
    EXPECT_EQ(sink.text, kCreateFileLine) << good;
  }
}

TEST(EndToEndTest, ARecordCutShortIsNotReported) {
  const std::vector<uint8_t> whole = CreateFileAndAllocate().bytes();
  const size_t second_record = 99;
  TempDir dir;
  // Cut inside the second record's fields and payload, and inside the first
  // record's payload and side blocks.
  for (size_t cut : {size_t{103}, size_t{111}, size_t{115}, size_t{119}, size_t{122}, size_t{4},
                     size_t{16}, size_t{30}, size_t{56}, size_t{60}, size_t{80}, size_t{98}}) {
    // Cuts below 99 fall inside the first record, so nothing is reported and the note points at
    // offset 0. Cuts from 99 onward fall inside the second record at 0x63, after the first line.
    const std::vector<uint8_t> part(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(cut));
    const ExeRun run = RunCallsiftExe({dir.Write("cut", part)});
    const bool first_whole = cut >= second_record;
    EXPECT_EQ(run.out, first_whole ? kCreateFileLine : "") << cut;
    const std::string offset = first_whole ? "0x00000063" : "0x00000000";
    EXPECT_EQ(run.err, "callsift: the log ends inside the record at offset " + offset +
                           "; that record is not reported\n")
        << cut;
    // A cut record is only noted; the status stays 0.
    EXPECT_EQ(run.status, 0) << cut;
  }
}

TEST(EndToEndTest, PayloadsShorterThanTheLeadingWord) {
  // The third word is left out; whatever payload bytes there are show as
  // UnknownArgs, and the next record is read in step.
  LogBuilder log;
  log.RecordWithLength(1, 2, kNtOpenFile, 0)
      .RecordWithLength(1, 2, kNtOpenFile, 1, Bytes().U8(0xAB))
      .RecordWithLength(1, 2, kNtOpenFile, 2, Bytes().U8(0xAB).U8(0xCD))
      .RecordWithLength(1, 2, kNtClose, 3, Bytes().U8(0xAB).U8(0xCD).U8(0xEF))
      .Record(1, 2, kNtClose, 3);
  // Even NtOpenFile prints as hex when its payload is too short for its parameters, and an empty
  // payload gives empty parentheses without UnknownArgs=.
  EXPECT_EQ(ReportOf(log.bytes()),
            "0x00000001 0x00000002 NtOpenFile();\n"
            "0x00000001 0x00000002 NtOpenFile(UnknownArgs=AB);\n"
            "0x00000001 0x00000002 NtOpenFile(UnknownArgs=ABCD);\n"
            "0x00000001 0x00000002 NtClose(UnknownArgs=ABCDEF);\n"
            "0x00000001 0x00000002 0x00000003 NtClose(UnknownArgs=);\n");
}

TEST(EndToEndTest, LongLinesAreWrittenWhole) {
  Bytes payload;
  for (int i = 0; i < 200000; ++i) payload.U8(static_cast<uint8_t>(i));
  const std::string path_text(100000, 'p');
  LogBuilder log;
  log.Record(1, 2, kNtClose, 3, payload)
      .Record(4, 5, kNtDeleteFile, 6, Words({1}))
      .ObjectAttributesBlocks(2, 3, path_text);
  TempDir dir;
  const std::string path = dir.Write("long", log.bytes());
  const ExeRun normal = RunCallsiftExe({path});
  const size_t newline = normal.out.find('\n');
  ASSERT_NE(newline, std::string::npos);
  // 200,000 payload bytes print as 400,000 hex digits plus one space after every fourth byte,
  // which is 50,000 spaces, and the closing ");" adds 2.
  EXPECT_EQ(newline, std::string("0x00000001 0x00000002 0x00000003 NtClose(UnknownArgs=").size() +
                         2 * 200000 + 200000 / 4 + 2);
  // The 100,000-character path appears unbroken inside the object attributes.
  EXPECT_NE(normal.out.find("{\"" + path_text + "\"}},Attributes"), std::string::npos);
  // 'S' as the third argument selects strings-only mode, with 0 as the offset.
  const ExeRun strings = RunCallsiftExe({path, "0", "S"});
  EXPECT_EQ(strings.out,
            "0x00000004 0x00000005 0x00000006 NtDeleteFile({\"" + path_text + "\"});\n");
}

TEST(EndToEndTest, SampleLogMatchesItsBuilder) {
  // The sample log file must equal what BuildDemoLog writes now, and the executable must decode
  // the path string inside it.
  EXPECT_EQ(ReadFileBytes(CALLSIFT_SAMPLE_LOG), BuildDemoLog());
  const ExeRun run = RunCallsiftExe({CALLSIFT_SAMPLE_LOG});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_NE(run.out.find("{\"D:\\media\\title.xpr\"}"), std::string::npos);
}

}  // namespace
}  // namespace callsift
