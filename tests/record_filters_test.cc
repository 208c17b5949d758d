// Records chosen by number (--records): the ranges as written, and every
// output telling exactly the records of those numbers, with the fast paths
// stopping at each range's edge, and the run's end saying why it stopped.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bench_log.h"
#include "decode/call_log.h"
#include "decode/record_ranges.h"
#include "driver/run_report.h"
#include "output/output_sink.h"
#include "output/run_messages.h"
#include "tables/call_catalogue.h"
#include "test_support.h"

namespace callsift {
namespace {

TEST(RecordRangesTest, ReadsRangesSortedAndJoined) {
  // Ranges that overlap or touch merge into one, and a leading '-' starts at record 1;
  // "1-10,5-20,21" becomes 1-21 because 21 follows 20.
  constexpr uint64_t kOpen = RecordRanges::kOpenEnd;
  struct Case {
    std::string_view text;
    std::vector<RecordRanges::Range> ranges;
  };
  const Case cases[] = {
      {"10000-12000", {{10000, 12000}}},
      {"5,7,100-", {{5, 5}, {7, 7}, {100, kOpen}}},
      {"-500", {{1, 500}}},
      {"7,5", {{5, 5}, {7, 7}}},
      {"1-10,5-20,21", {{1, 21}}},
      {"30-,10-40,2", {{2, 2}, {10, kOpen}}},
      {"3-3", {{3, 3}}},
  };
  for (const Case& c : cases) {
    RecordRanges ranges;
    // An empty problem string means the text parsed.
    EXPECT_EQ(RecordRanges::Parse(c.text, ranges), "") << c.text;
    ASSERT_EQ(ranges.ranges().size(), c.ranges.size()) << c.text;
    for (size_t i = 0; i < c.ranges.size(); ++i) {
      EXPECT_EQ(ranges.ranges()[i].first, c.ranges[i].first) << c.text;
      EXPECT_EQ(ranges.ranges()[i].last, c.ranges[i].last) << c.text;
    }
  }
}

// Record numbers start at 1, so 0 is refused; so are spaces, signs, hex, empty items, reversed
// bounds and values beyond 64 bits. Every refusal names the option.
TEST(RecordRangesTest, RefusesWhatIsNotARange) {
  for (const std::string_view text : {"", "0", "0-5", "5-3", "-", "a", "1,,2", "1,", ",1", "1-2-3",
                                      "1 - 2", "+5", "0x10", "99999999999999999999", "5-x"}) {
    RecordRanges ranges;
    const std::string problem = RecordRanges::Parse(text, ranges);
    EXPECT_TRUE(problem.starts_with("--records")) << "'" << text << "' gives '" << problem << "'";
  }
}

TEST(RecordRangesTest, StretchesRunToEachEdge) {
  RecordRanges ranges;
  ASSERT_EQ(RecordRanges::Parse("5,7-9,100-", ranges), "");
  struct Case {
    uint64_t number;
    bool inside;
    uint64_t count;
  };
  for (const Case& c :
       {Case{1, false, 4}, Case{5, true, 1}, Case{6, false, 1}, Case{7, true, 3}, Case{9, true, 1},
        Case{10, false, 90}, Case{100, true, UINT64_MAX}, Case{1u << 30, true, UINT64_MAX}}) {
    // At(n) gives whether n is inside a range and how many records from n, n included, share that
    // state. With "5,7-9,100-", record 1 leads a run of 4 outside (1 to 4), 10 a run of 90 (10 to
    // 99), and an open end counts UINT64_MAX.
    const RecordRanges::Stretch stretch = ranges.At(c.number);
    EXPECT_EQ(stretch.inside, c.inside) << c.number;
    EXPECT_EQ(stretch.count, c.count) << c.number;
  }
  ASSERT_EQ(RecordRanges::Parse("-3", ranges), "");
  // Past the last closed range the count is 0; the report uses this to stop reading.
  EXPECT_EQ(ranges.At(4).count, 0u);
}

// Splits text into lines, each keeping its '\n', for comparing whole lines.
std::vector<std::string> LinesOf(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    lines.emplace_back(text.substr(0, end + 1));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return lines;
}

struct RangedRun {
  std::string out;
  RunEnd end;
};

// `settings` is taken by value, so setting fast_path here leaves the caller's copy unchanged;
// `block_size` sets the reader's buffer so that small sizes split records across refills.
RangedRun RunWith(const std::vector<uint8_t>& log_bytes, ReportSettings settings, bool fast_path,
                  size_t block_size) {
  StringSink sink;
  MemorySource source(log_bytes);
  LogReader log(source, block_size);
  settings.fast_path = fast_path;
  RangedRun run;
  run.end = RunReport(log, sink, settings);
  run.out = std::move(sink.text);
  return run;
}

// A report with one line per record, the JSON Lines or the text report, with
// ranges must hold exactly the lines of the whole report whose records lie in
// them, whether runs are taken whole or not, and the run must stop after the
// last range.
TEST(RecordRangesTest, EveryOutputTellsJustTheRecordsInRange) {
  BenchLogGenerator generator(BenchProfile::kMixed, 11);
  std::vector<uint8_t> log;
  generator.AppendRecords(size_t{1} << 20, log);
  for (const OutputKind kind : {OutputKind::kJson, OutputKind::kText}) {
    for (const bool verbose : {false, true}) {
      ReportSettings settings;
      settings.kind = kind;
      settings.text.verbose = verbose;
      // The run without ranges gives the reference: one line per record, as the assert below
      // checks.
      const RangedRun whole = RunWith(log, settings, true, 1 << 16);
      const std::vector<std::string> lines = LinesOf(whole.out);
      const uint64_t count = whole.end.loop.records;
      ASSERT_EQ(lines.size(), count);
      ASSERT_GT(count, 5000u);
      const std::string in_the_middle =
          std::to_string(count / 3) + "-" + std::to_string(count / 3 + 777);
      // The texts cover a leading range, a mix ending open, a middle stretch, the last record
      // alone, an open range from the last record, and a range starting past the log, which must
      // give empty output.
      for (const std::string& text :
           {std::string("-1000"), std::string("1,3,5-9,4000-"), in_the_middle,
            std::to_string(count), std::to_string(count) + "-", std::to_string(count + 1) + "-"}) {
        RecordRanges ranges;
        ASSERT_EQ(RecordRanges::Parse(text, ranges), "");
        std::string expected;
        uint64_t last = 0;
        // The expected output keeps exactly the lines whose record numbers the ranges hold; `last`
        // is the highest kept number.
        for (uint64_t number = 1; number <= count; ++number) {
          if (ranges.At(number).inside) {
            expected += lines[number - 1];
            last = number;
          }
        }
        // Reading stops after the last range, even one that ends with the
        // log: what follows it is not read.
        const bool stops_early = ranges.At(count + 1).count == 0;
        settings.ranges = ranges;
        for (const bool fast_path : {true, false}) {
          // A 37-byte block makes records straddle refills, so both the fast path and the walked
          // path must stop at range edges mid-buffer.
          for (const size_t block_size : {size_t{1} << 16, size_t{37}}) {
            SCOPED_TRACE(text + (fast_path ? " fast" : " walked") + " block " +
                         std::to_string(block_size) + " verbose " + std::to_string(verbose));
            const RangedRun run = RunWith(log, settings, fast_path, block_size);
            EXPECT_EQ(run.out, expected);
            if (stops_early) {
              EXPECT_EQ(run.end.loop.end, LoopEnd::kRecordsDone);
              EXPECT_EQ(run.end.loop.records, last);
              EXPECT_EQ(RunEndReason(run.end), "records");
            } else {
              EXPECT_EQ(run.end.loop.end, whole.end.loop.end);
              EXPECT_EQ(run.end.loop.records, count);
            }
          }
        }
        // Clears the ranges so the next range text starts from unfiltered settings.
        settings.ranges = {};
      }
    }
  }
}

// The ranges count every record read, shown or not: a call filter applies
// within them, and a summary counts what they hold.
TEST(RecordRangesTest, CallFilterAndSummaryApplyWithinTheRanges) {
  BenchLogGenerator generator(BenchProfile::kMixed, 12);
  std::vector<uint8_t> log;
  generator.AppendRecords(size_t{1} << 19, log);
  ReportSettings settings;
  settings.kind = OutputKind::kJson;
  // Unfiltered JSON lines, one per record, give the reference to filter by hand.
  const std::vector<std::string> lines = LinesOf(RunWith(log, settings, true, 4096).out);
  ASSERT_GT(lines.size(), 3000u);
  RecordRanges ranges;
  ASSERT_EQ(RecordRanges::Parse("200-2999", ranges), "");
  settings.ranges = ranges;
  settings.calls = CallFilter::AllBut(std::vector<uint32_t>{*FindCallOrdinal("NtClose")});
  std::string expected;
  uint64_t kept = 0;
  for (uint64_t number = 200; number <= 2999; ++number) {
    // Record numbers inside the ranges count NtClose records too, so hiding them shortens the
    // output without shifting which numbers are in range.
    if (lines[number - 1].find("\"call\":\"NtClose\"") != std::string::npos) continue;
    expected += lines[number - 1];
    ++kept;
  }
  // The range holds 2800 records, so fewer kept shows that the filter really removed some.
  ASSERT_LT(kept, 2800u);
  EXPECT_EQ(RunWith(log, settings, true, 4096).out, expected);

  settings.kind = OutputKind::kSummaryText;
  const RangedRun summary = RunWith(log, settings, true, 4096);
  // The summary reports 2,999 records read: reading stops after the range's last record, whether
  // or not it was shown.
  EXPECT_NE(summary.out.find(
                "Reading stopped after the last record asked for by --records; 2,999 records"),
            std::string::npos)
      << summary.out;
}

TEST(RecordRangesTest, CommandLineNotesTheStopAndRefusesBadRanges) {
  TempDir dir;
  BenchLogGenerator generator(BenchProfile::kMixed, 13);
  std::vector<uint8_t> bytes;
  generator.AppendRecords(size_t{1} << 16, bytes);
  const std::string path = dir.Write("run.calllog", bytes);
  const ExeRun head = RunCallsiftExe({"--records=-10", path});
  EXPECT_EQ(head.status, 0);
  // Only the first 10 records are printed, and a note on stderr tells why reading stopped.
  EXPECT_EQ(LinesOf(head.out).size(), 10u);
  EXPECT_NE(head.err.find("after record 10, the last one --records asks for"), std::string::npos)
      << head.err;
  // -q silences that note.
  EXPECT_EQ(RunCallsiftExe({"-q", "--records=-10", path}).err, "");
  const ExeRun json = RunCallsiftExe({"-c", "-f", "json", "--records=3,5", path});
  // With ranges "3,5", reading stops after record 5, which the JSON summary reports as
  // records_read and reason "records".
  EXPECT_NE(json.out.find("\"end\":{\"reason\":\"records\"},\"records_read\":5,"),
            std::string::npos)
      << json.out;
  for (const std::string bad : {"--records=", "--records=9-2", "--records=ten"}) {
    const ExeRun run = RunCallsiftExe({bad, path});
    // A bad range exits with status 2, names the option on stderr and prints nothing on stdout.
    EXPECT_EQ(run.status, 2) << bad;
    EXPECT_NE(run.err.find("--records"), std::string::npos) << bad << ": " << run.err;
    EXPECT_EQ(run.out, "") << bad;
  }
}

}  // namespace
}  // namespace callsift
