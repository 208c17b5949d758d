// The page that callsift -f html writes, read back: its chunks hold the -v
// report's lines and an index entry for each, its run data counts what the
// report would hold, and nothing of a log or a command line ends an element
// of the page early.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bench_log.h"
#include "output/activity_buckets.h"
#include "page_reader.h"
#include "tables/call_catalogue.h"
#include "test_support.h"

namespace callsift {
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The -v report's lines, each cut as the page cuts it.
std::string CutLines(const std::string& report) {
  std::string lines;
  for (size_t at = 0; at < report.size();) {
    const size_t end = report.find('\n', at);
    lines.append(report, at, std::min<size_t>(end - at, 64 << 10));
    lines.push_back('\n');
    at = end + 1;
  }
  return lines;
}

size_t LineCount(const std::string& text) { return std::count(text.begin(), text.end(), '\n'); }

// The page of `log` made with `options`, read back.
PageData PageOf(const std::vector<std::string>& options, const std::string& log,
                const TempDir& dir) {
  std::vector<std::string> args{"-f", "html", "-o", dir.path() + "/page.html"};
  args.insert(args.end(), options.begin(), options.end());
  args.push_back(log);
  const ExeRun run = RunCallsiftExe(args);
  EXPECT_EQ(run.status, 0) << run.err;
  return ReadPageData(ReadFile(dir.path() + "/page.html"));
}

TEST(HtmlPageTest, ChunksHoldTheVerboseReportOfTheSameOptions) {
  TempDir dir;
  // Long enough for several chunks, with payloads whose lines are cut.
  const std::string mixed = dir.path() + "/mixed.calllog";
  ASSERT_TRUE(WriteBenchLog(BenchProfile::kMixed, uint64_t{3} << 20, mixed, 5));
  struct Case {
    std::string log;
    std::vector<std::string> options;
  };
  const std::vector<Case> cases = {
      {CALLSIFT_SAMPLE_LOG, {}},
      {CALLSIFT_SAMPLE_LOG, {"-e", "%file,NtClose"}},
      {CALLSIFT_SAMPLE_LOG, {"--strings"}},
      {CALLSIFT_SAMPLE_LOG, {"-s", "0x14"}},
      {mixed, {"--html-records=0"}},
      {mixed, {"-e", "!Ke*", "--html-records=0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.log + " " + (c.options.empty() ? "" : c.options[0]));
    const PageData page = PageOf(c.options, c.log, dir);
    ASSERT_TRUE(page.whole);
    std::vector<std::string> verbose_args{"-v"};
    for (const std::string& option : c.options) {
      if (!option.starts_with("--html-records")) verbose_args.push_back(option);
    }
    verbose_args.push_back(c.log);
    const ExeRun verbose = RunCallsiftExe(verbose_args);
    ASSERT_EQ(verbose.status, 0);
    EXPECT_EQ(page.lines, CutLines(verbose.out));
    ASSERT_EQ(page.records.size(), LineCount(page.lines));
    const nlohmann::json run = nlohmann::json::parse(page.run_json);
    EXPECT_EQ(run["records"], page.records.size());
    EXPECT_EQ(run["listed"], page.records.size());
    uint64_t counted = 0;
    for (const auto& call : run["calls"]) counted += call["count"].get<uint64_t>();
    EXPECT_EQ(counted, page.records.size());
    // Each index entry names the call its line shows, and the length of a
    // cut line.
    size_t at = 0;
    for (const PageIndexEntry& entry : page.records) {
      const size_t end = page.lines.find('\n', at);
      const std::string line = page.lines.substr(at, end - at);
      at = end + 1;
      const std::string name(LookUpCall(entry.ordinal).name);
      EXPECT_NE(line.find(" " + name + "("), std::string::npos) << line.substr(0, 80);
      EXPECT_EQ(entry.whole_length != 0, line.size() == 64 << 10);
    }
  }
}

TEST(HtmlPageTest, IndexTellsEachRecordsNumberOffsetAndLength) {
  TempDir dir;
  const PageData all = PageOf({}, CALLSIFT_SAMPLE_LOG, dir);
  ASSERT_TRUE(all.whole);
  ASSERT_EQ(all.records.size(), 35u);
  // Unfiltered, the records follow one another from the log's first byte to
  // its last.
  uint64_t offset = 0;
  for (size_t i = 0; i < all.records.size(); ++i) {
    EXPECT_EQ(all.records[i].number, i + 1);
    EXPECT_EQ(all.records[i].offset, offset);
    offset += all.records[i].length;
  }
  EXPECT_EQ(offset, std::filesystem::file_size(CALLSIFT_SAMPLE_LOG));
  // The files the records name or use: the sample log opens \Device\CdRom0
  // (record 11, row 0), D:\media\title.xpr (record 14, row 1) and reads it
  // through its handle (records 16 and 17), then closes \Device\CdRom0's
  // handle last.
  const auto ref = [&](uint64_t number) { return all.records[number - 1].file_ref; };
  EXPECT_EQ(ref(11), 0u * 2 + 0 + 1);
  EXPECT_EQ(ref(14), 1u * 2 + 0 + 1);
  EXPECT_EQ(ref(16), 1u * 2 + 1 + 1);
  EXPECT_EQ(ref(17), 1u * 2 + 1 + 1);
  EXPECT_EQ(ref(35), 0u * 2 + 1 + 1);
  EXPECT_EQ(ref(1), 0u);
  const nlohmann::json rows = nlohmann::json::parse(all.run_json)["files"]["rows"];
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[1]["path"], "D:\\media\\title.xpr");
  EXPECT_EQ(rows[1]["inferred"]["handles"], nlohmann::json::array({0xAC}));
  EXPECT_EQ(rows[1]["inferred"]["readBytes"], 0x10000);
  // Filtered, each record keeps its number, offset and length in the log.
  const PageData files = PageOf({"-e", "%file"}, CALLSIFT_SAMPLE_LOG, dir);
  ASSERT_TRUE(files.whole);
  ASSERT_FALSE(files.records.empty());
  for (const PageIndexEntry& entry : files.records) {
    const PageIndexEntry& same = all.records[entry.number - 1];
    EXPECT_EQ(entry.offset, same.offset);
    EXPECT_EQ(entry.length, same.length);
    EXPECT_EQ(entry.ordinal, same.ordinal);
  }
}

TEST(HtmlPageTest, CallListHoldsTheFirstRecordsAndCountsTheRest) {
  TempDir dir;
  const PageData page = PageOf({"--html-records=10"}, CALLSIFT_SAMPLE_LOG, dir);
  ASSERT_TRUE(page.whole);
  EXPECT_EQ(page.records.size(), 10u);
  const nlohmann::json run = nlohmann::json::parse(page.run_json);
  EXPECT_EQ(run["listed"], 10);
  EXPECT_EQ(run["records"], 35);
  EXPECT_EQ(run["recordsRead"], 35);
  EXPECT_EQ(run["end"], "The log was read to its end; 35 records and 1,605 bytes read.");
  uint64_t in_buckets = 0;
  for (const auto& bucket : run["buckets"]["list"]) {
    for (const auto& [name, count] : bucket["counts"].items()) in_buckets += count.get<uint64_t>();
  }
  EXPECT_EQ(in_buckets, 35u);
}

TEST(HtmlPageTest, NamesAndOptionsCannotEndTheirElement) {
#ifdef _WIN32
  GTEST_SKIP() << "a Windows file name cannot hold '<'";
#endif
  TempDir dir;
  // A directory "x<" and a file "script>y.calllog": the log's path reads
  // ".../x</script>y.calllog".
  std::filesystem::create_directory(dir.path() + "/x<");
  const std::string log = dir.path() + "/x</script>y.calllog";
  std::filesystem::copy_file(CALLSIFT_SAMPLE_LOG, log);
  const PageData page = PageOf({"-e", "NtClose,Nt*File"}, log, dir);
  ASSERT_TRUE(page.whole);
  const nlohmann::json run = nlohmann::json::parse(page.run_json);
  EXPECT_EQ(run["log"]["name"], log);
  EXPECT_EQ(run["options"], nlohmann::json::array({"-f", "html", "-o", dir.path() + "/page.html",
                                                   "-e", "NtClose,Nt*File"}));
  EXPECT_EQ(page.run_json.find_first_of("<>&"), std::string::npos);
}

TEST(HtmlPageTest, BadCommandLines) {
  TempDir dir;
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"-f", "html", "--follow", CALLSIFT_SAMPLE_LOG}, "--follow is not for --format=html"},
      {{"-f", "html", "-c", CALLSIFT_SAMPLE_LOG}, "--summary is for text and json"},
      {{"-f", "html", "--offsets", CALLSIFT_SAMPLE_LOG}, "--offsets is for the text report"},
      {{"-f", "html", "--html-records=ten", CALLSIFT_SAMPLE_LOG}, "--html-records needs a number"},
      {{"-f", "xml", CALLSIFT_SAMPLE_LOG}, "(text, json, html or sqlite)"},
  };
  for (const auto& c : cases) {
    const ExeRun run = RunCallsiftExe(c.args);
    EXPECT_EQ(run.status, 2) << c.message;
    EXPECT_NE(run.err.find("callsift: "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
  EXPECT_NE(RunCallsiftExe({"--help"}).out.find("html"), std::string::npos);
}

TEST(HtmlPageTest, PageThatCannotBeWrittenFails) {
#ifdef _WIN32
  GTEST_SKIP() << "no /dev/full";
#else
  const ExeRun run = RunCallsiftExe({"-f", "html", "-o", "/dev/full", CALLSIFT_SAMPLE_LOG});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("/dev/full"), std::string::npos) << run.err;
#endif
}

TEST(ActivityBucketsTest, AtMostAThousandBucketsOfEqualWidth) {
  for (const uint64_t records : {1u, 999u, 1000u, 1001u, 2000u, 2001u, 123457u}) {
    SCOPED_TRACE(records);
    ActivityBuckets buckets;
    for (uint64_t number = 1; number <= records; ++number) {
      buckets.Add(number, 1 + static_cast<uint32_t>(number % 3));
    }
    uint64_t width = 1;
    while ((records + width - 1) / width > ActivityBuckets::kMaxBuckets) width *= 2;
    EXPECT_EQ(buckets.width(), width);
    EXPECT_EQ(buckets.used(), (records + width - 1) / width);
    uint64_t total = 0;
    for (size_t i = 0; i < buckets.used(); ++i) {
      uint64_t in_bucket = 0;
      for (uint32_t ordinal = 1; ordinal <= 3; ++ordinal) in_bucket += buckets.Count(i, ordinal);
      EXPECT_EQ(in_bucket, buckets.Last(i) - buckets.First(i) + 1) << i;
      total += in_bucket;
    }
    EXPECT_EQ(total, records);
    EXPECT_EQ(buckets.Last(buckets.used() - 1), records);
  }
  // Records that start far into the log, as a call list may choose them.
  ActivityBuckets late;
  late.Add(5000, 7);
  late.Add(5001, 7);
  EXPECT_EQ(late.width(), 8u);
  EXPECT_EQ(late.used(), 626u);
  EXPECT_EQ(late.Count(624, 7), 1u);
  EXPECT_EQ(late.Count(625, 7), 1u);
}

}  // namespace
}  // namespace callsift
