// The host layer and what callsift.exe does with it: logs at paths in any
// script, bytes read and written untouched, the host's line ends in the
// report, and 64-bit offsets.
#include "host/host_io.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "decode/call_log.h"
#include "demo_log.h"
#include "example_logs.h"
#include "host/utf8_text.h"
#include "test_support.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace callsift {
namespace {

// Bytes that a text-mode read would change: CR LF, a lone LF and Ctrl-Z.
const std::vector<uint8_t> kBinaryBytes = {0x01, 0x0D, 0x0A, 0x02, 0x0A, 0x1A, 0x03, 0x0D, 0xFF};

const char* const kNonAsciiNames[] = {"Ünïcödé.calllog", "αβγ.calllog", "日本語.calllog",
                                      "mixed Ünï αβγ 日本語 name.calllog"};

std::vector<uint8_t> ReadAll(ByteSource& source, size_t chunk) {
  std::vector<uint8_t> bytes;
  std::vector<uint8_t> buffer(chunk);
  for (;;) {
    const ptrdiff_t got = source.Read(buffer.data(), buffer.size());
    if (got <= 0) return bytes;
    bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + got);
  }
}

TEST(HostIoTest, OpensLogsAtNonAsciiPathsAndReadsTheirBytesUntouched) {
  TempDir dir;
  for (const char* name : kNonAsciiNames) {
    const std::string path = dir.Write(name, kBinaryBytes);
    int error = 0;
    const std::unique_ptr<ByteSource> source = OpenLogFile(path, error);
    ASSERT_NE(source, nullptr) << name << ": errno " << error;
    EXPECT_EQ(ReadAll(*source, 4), kBinaryBytes) << name;
    EXPECT_EQ(source->error(), 0) << name;
  }
}

TEST(HostIoTest, OpenFailuresGiveTheErrnoOfTheCause) {
  TempDir dir;
  struct Case {
    std::string path;
    int error;
  };
  const Case cases[] = {
      {dir.path() + "/missing.calllog", ENOENT},
      {dir.path() + "/Ünïcödé 日本語 missing.calllog", ENOENT},
      {dir.path() + "/no folder/missing.calllog", ENOENT},
      {dir.path(), EISDIR},
  };
  for (const Case& c : cases) {
    int error = 0;
    EXPECT_EQ(OpenLogFile(c.path, error), nullptr) << c.path;
    EXPECT_EQ(error, c.error) << c.path;
  }
}

TEST(HostIoTest, SeeksPastFourGibibytes) {
  // A sparse file: four GiB of hole, then eight bytes.
  TempDir dir;
  const std::string path = dir.Write("big.calllog", {});
  const uint64_t far = (uint64_t{1} << 32) + 6;
  std::error_code resize_error;
  std::filesystem::resize_file(PathFromUtf8(path), far, resize_error);
  if (resize_error) GTEST_SKIP() << "cannot make a 4 GiB file here: " << resize_error.message();
  {
    std::ofstream out(PathFromUtf8(path), std::ios::binary | std::ios::app);
    out.write("\x01\x02\x03\x04\x05\x06\x07\x08", 8);
  }
  int error = 0;
  std::unique_ptr<ByteSource> source = OpenLogFile(path, error);
  ASSERT_NE(source, nullptr) << error;
  ASSERT_TRUE(source->Seek(far + 2));
  EXPECT_EQ(ReadAll(*source, 64), (std::vector<uint8_t>{3, 4, 5, 6, 7, 8}));

  source = OpenLogFile(path, error);
  ASSERT_NE(source, nullptr) << error;
  LogReader log(*source);
  log.SkipTo(far);
  const WordRead word = log.Word();
  ASSERT_TRUE(word.ok());
  EXPECT_EQ(word.value, 0x04030201u);
  EXPECT_EQ(log.offset(), far + 4);
}

#ifdef _WIN32
int OpenForReading(const std::string& path) {
  // Text mode on purpose: standard input must be switched to binary.
  return ::_wopen(WideFromUtf8(path).c_str(), _O_RDONLY | _O_TEXT);
}
#else
int OpenForReading(const std::string& path) { return ::open(path.c_str(), O_RDONLY); }
#endif

TEST(HostIoTest, StandardInputIsReadInBinaryModeAndSeeksWhenItIsAFile) {
  TempDir dir;
  const int file = OpenForReading(dir.Write("stdin.calllog", kBinaryBytes));
  ASSERT_GE(file, 0);
  const int saved = ::dup(0);
  ASSERT_GE(saved, 0);
  ASSERT_EQ(::dup2(file, 0), 0);
  ::close(file);
  {
    const std::unique_ptr<ByteSource> input = OpenStandardInput();
    EXPECT_EQ(ReadAll(*input, 3), kBinaryBytes);
    ASSERT_TRUE(input->Seek(5));
    EXPECT_EQ(ReadAll(*input, 3),
              std::vector<uint8_t>(kBinaryBytes.begin() + 5, kBinaryBytes.end()));
  }
  ::dup2(saved, 0);
  ::close(saved);
}

TEST(HostIoTest, WideAndUtf8TextConvertBothWays) {
#ifdef _WIN32
  const std::string utf8 = "Ünïcödé αβγ 日本語 \xF0\x9F\x93\x9C";  // the last one beyond 16 bits
  const std::wstring wide =
      L"\u00DCn\u00EFc\u00F6d\u00E9 \u03B1\u03B2\u03B3 \u65E5\u672C\u8A9E "
      L"\U0001F4DC";
  EXPECT_EQ(WideFromUtf8(utf8), wide);
  EXPECT_EQ(Utf8FromWide(wide), utf8);
  EXPECT_EQ(Utf8FromWide(L""), "");
#else
  GTEST_SKIP() << "this host passes command lines and paths as bytes; there is no UTF-16 form";
#endif
}

TEST(Utf8TextTest, HoldsBackOnlyASequenceStillWaitingForBytes) {
  struct Case {
    std::string text;
    size_t length;
  };
  const Case cases[] = {
      {"", 0},
      {"plain", 5},
      {"a\xC3", 1},             // two-byte lead alone
      {"a\xC3\xA9", 3},         // é whole
      {"\xE6\x97", 0},          // 日 missing its last byte
      {"\xE6\x97\xA5", 3},      // 日 whole
      {"x\xF0\x9F\x93", 1},     // four-byte sequence missing one
      {"\xF0\x9F\x93\x9C", 4},  // four-byte sequence whole
      {"a\x80", 2},             // a stray continuation byte is passed on
      {"a\xFF", 2},             // a byte that never starts a sequence
      {"a\xC0", 2},             // nor does an overlong lead
      {"\x80\x80\x80\x80", 4},  // continuation bytes with no lead
      {"\xE6\x97\xA5\xE6", 3},  // a whole character, then a new lead
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8LengthBeforeUnfinishedSequence(c.text), c.length)
        << testing::PrintToString(c.text);
  }
}

// The in-process report of `log` with LF line ends, whichever line end the
// report writer uses on this host.
std::string LfReportOf(const std::vector<uint8_t>& log, bool strings_only) {
  std::string report = ReportOf(log, strings_only, LogReader::kDefaultBlockSize);
  std::string lf;
  for (size_t i = 0; i < report.size(); ++i) {
    if (report.compare(i, 2, "\r\n") != 0) lf += report[i];
  }
  return lf;
}

TEST(HostIoTest, TheReportEndsEachLineInTheHostLineEndAndIsOtherwiseUnchanged) {
  const std::vector<uint8_t> demo = BuildDemoLog();
  ASSERT_EQ(LfReportOf(demo, false).find('\r'), std::string::npos);  // no CR of its own
  const ExeRun normal = RunCallsiftExe({CALLSIFT_SAMPLE_LOG});
  EXPECT_EQ(normal.raw_out, WithHostLineEnds(LfReportOf(demo, false)));
  EXPECT_EQ(normal.status, 0);
  const ExeRun strings = RunCallsiftExe({CALLSIFT_SAMPLE_LOG, "any", "any"});
  EXPECT_EQ(strings.raw_out, WithHostLineEnds(LfReportOf(demo, true)));
  EXPECT_EQ(strings.status, 0);
}

TEST(HostIoTest, TheExecutableReadsTheLogFromStandardInputForADash) {
  // The sample log holds CR, LF and Ctrl-Z bytes, which a text-mode read
  // would change or stop at.
  const std::vector<std::vector<std::string>> forms = {{}, {"2C"}, {"any", "any"}};
  for (const std::vector<std::string>& form : forms) {
    std::vector<std::string> by_path = {CALLSIFT_SAMPLE_LOG};
    std::vector<std::string> by_input = {"-"};
    by_path.insert(by_path.end(), form.begin(), form.end());
    by_input.insert(by_input.end(), form.begin(), form.end());
    const ExeRun expected = RunCallsiftExe(by_path);
    ASSERT_NE(expected.out, "") << testing::PrintToString(form);
    const ExeRun run = RunCallsiftExe(by_input, "", CALLSIFT_SAMPLE_LOG);
    EXPECT_EQ(run.raw_out, expected.raw_out) << testing::PrintToString(form);
    EXPECT_EQ(run.err, expected.err) << testing::PrintToString(form);
    EXPECT_EQ(run.status, 0) << testing::PrintToString(form);
  }
}

TEST(HostIoTest, AReportIntoAClosedPipeIsAFailure) {
#ifdef _WIN32
  TempDir dir;
  const ExeRun run =
      RunCallsiftExe({dir.Write("log", CreateFileAndAllocate().bytes())}, kClosedPipe);
  EXPECT_EQ(run.err, "callsift: cannot write the report: Broken pipe; it is incomplete\n");
  EXPECT_EQ(run.status, 1);
#else
  GTEST_SKIP() << "here a closed pipe ends the program with SIGPIPE; /dev/full shows a failed "
                  "write instead";
#endif
}

TEST(HostIoTest, TheExecutableOpensLogsAtNonAsciiPathsAndNamesThemInMessages) {
  TempDir dir;
  const std::vector<uint8_t> log = CreateFileAndAllocate().bytes();
  const std::string expected = LfReportOf(log, false);
  ASSERT_FALSE(expected.empty());
  for (const char* name : kNonAsciiNames) {
    const ExeRun run = RunCallsiftExe({dir.Write(name, log)});
    EXPECT_EQ(run.out, expected) << name;
    EXPECT_EQ(run.err, "") << name;
    EXPECT_EQ(run.status, 0) << name;
  }
  const std::string missing = dir.path() + "/αβγ 日本語 Ünïcödé missing.calllog";
  const ExeRun run = RunCallsiftExe({missing});
  EXPECT_EQ(run.err, "callsift: cannot open '" + missing + "': No such file or directory\n");
  EXPECT_EQ(run.status, 1);
}

}  // namespace
}  // namespace callsift
