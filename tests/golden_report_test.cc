// The sample log's reports, kept as readable files in tests/golden: a change
// to any output shows as a diff against them.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "test_support.h"

namespace callsift {
namespace {

// Reads the named golden file whole in binary mode, so its line ends stay as stored. A missing or
// unreadable file gives an empty string, and each caller's ASSERT_FALSE then stops the test
// instead of comparing output against nothing.
std::string GoldenText(const std::string& name) {
  std::ifstream in(std::string(CALLSIFT_GOLDEN_DIR) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each case runs callsift.exe with its arguments and needs the raw standard output to equal its
// golden file, nothing on standard error, and status 0. Two command lines share demo-strings.txt:
// the positional "0", "/STRINGS" form and --strings must write the same report.
TEST(GoldenReportTest, SampleLogReportsMatchTheirGoldenFiles) {
  struct Case {
    std::vector<std::string> args;
    const char* golden;
  };
  const std::string log = CALLSIFT_SAMPLE_LOG;
  const Case cases[] = {
      {{log}, "demo.txt"},
      {{log, "0", "/STRINGS"}, "demo-strings.txt"},
      {{"--strings", log}, "demo-strings.txt"},
      {{"--format=json", log}, "demo.jsonl"},
      {{"--summary", log}, "demo-summary.txt"},
      {{"-c", "-f", "json", log}, "demo-summary.json"},
      {{"--offsets", "--calls=NtCreateFile,NtOpenFile", log}, "demo-offsets-file-calls.txt"},
  };
  for (const Case& c : cases) {
    const std::string expected = GoldenText(c.golden);
    ASSERT_FALSE(expected.empty()) << c.golden;
    const ExeRun run = RunCallsiftExe(c.args);
    // JSON ends its lines in LF on every host, text in the host's line end.
    const bool json = std::string_view(c.golden).find(".json") != std::string_view::npos;
    // The search for ".json" matches both "demo.jsonl" and "demo-summary.json", so both are
    // compared byte for byte while every .txt golden gets the host's line ends.
    EXPECT_EQ(run.raw_out, json ? expected : WithHostLineEnds(expected)) << c.golden;
    EXPECT_EQ(run.err, "") << c.golden;
    EXPECT_EQ(run.status, 0) << c.golden;
  }
}

TEST(GoldenReportTest, VerboseReportsMatchTheirGoldenFiles) {
  struct Case {
    std::vector<std::string> args;
    const char* golden;
  };
  const Case cases[] = {
      {{"-v", CALLSIFT_SAMPLE_LOG}, "demo-verbose.txt"},
      {{"--verbose", CALLSIFT_EVERY_CALL_LOG}, "every-call-verbose.txt"},
      {{"-v", "--format=json", CALLSIFT_EVERY_CALL_LOG}, "every-call-verbose.jsonl"},
  };
  for (const Case& c : cases) {
    const std::string expected = GoldenText(c.golden);
    ASSERT_FALSE(expected.empty()) << c.golden;
    const ExeRun run = RunCallsiftExe(c.args);
    // Only names ending in ".jsonl" count as JSON here; that covers the one JSON case in this
    // list.
    const bool json = std::string_view(c.golden).ends_with(".jsonl");
    EXPECT_EQ(run.raw_out, json ? expected : WithHostLineEnds(expected)) << c.golden;
    EXPECT_EQ(run.err, "") << c.golden;
    EXPECT_EQ(run.status, 0) << c.golden;
  }
}

}  // namespace
}  // namespace callsift
