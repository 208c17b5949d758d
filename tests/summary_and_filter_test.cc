// The summary against the report it summarises, the string table's bounds,
// how a run ended, and call lists narrowing the report, its JSON Lines and
// the summary alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "bench_log.h"
#include "call_ordinals.h"
#include "colliding_strings.h"
#include "decode/call_log.h"
#include "driver/run_report.h"
#include "json_test_support.h"
#include "output/summary_json.h"
#include "output/summary_output.h"
#include "output/summary_text.h"
#include "test_support.h"

namespace callsift {
namespace {

using Json = nlohmann::json;

// Splits text into lines that each keep their closing '\n'. Empty input gives no lines. Each line
// is one report record for the helpers below.
std::vector<std::string> LinesOf(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    lines.emplace_back(text.substr(0, end + 1));
    // Steps past the newline just found. When there is none, it drops the rest so that the loop
    // ends.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return lines;
}

// The call a text report line names: the word before the first '('.
std::string CallOfLine(const std::string& line) {
  const size_t open = line.find('(');
  // Searches back from the '(' for the blank that ends the line's prefix. If there is no blank,
  // npos + 1 wraps to 0 and the name starts at the line's first character. For example, "12
  // NtClose(0x10)" gives "NtClose".
  const size_t blank = line.rfind(' ', open);
  return line.substr(blank + 1, open - blank - 1);
}

// Counts the report's lines per call name, in the same shape as CountsOfSummary so that the two
// maps compare directly.
std::map<std::string, uint64_t> LinesPerCall(const std::string& report) {
  std::map<std::string, uint64_t> counts;
  for (const std::string& line : LinesOf(report)) ++counts[CallOfLine(line)];
  return counts;
}

std::map<std::string, uint64_t> CountsOfSummary(const Json& summary) {
  std::map<std::string, uint64_t> counts;
  // Each row is assigned rather than added to, so a call named twice in "calls" keeps only its
  // last count.
  for (const Json& row : summary.at("calls")) counts[row.at("call")] = row.at("count");
  return counts;
}

// Walks a record's arguments depth first. Each "string" value is counted once per occurrence as
// log bytes, and "fields" nests the members of a structure, so strings inside structures count
// too. An argument with both is counted for its own string and for its fields.
void CollectStrings(const Json& args, std::map<std::string, uint64_t>& counts) {
  for (const Json& arg : args) {
    if (arg.contains("string")) ++counts[LogBytesOf(arg.at("string"))];
    if (arg.contains("fields")) CollectStrings(arg.at("fields"), counts);
  }
}

// Builds the summary in process for the same log, strings-only switch and call filter as the
// report it is checked against, and fails the test on any key outside the schema.
Json SummaryJsonOf(const std::vector<uint8_t>& log, bool strings_only, const CallFilter& calls) {
  const Json summary =
      Json::parse(ReportInProcess(log, OutputKind::kSummaryJson, strings_only, calls));
  ExpectKeysInSchema(summary);
  return summary;
}

std::vector<uint8_t> GeneratedMixedLog() {
  BenchLogGenerator generator(BenchProfile::kMixed, 5);
  std::vector<uint8_t> log;
  // size_t{2} << 20 is 2,097,152, passed to AppendRecords as its size argument.
  generator.AppendRecords(size_t{2} << 20, log);
  return log;
}

// Each case produces the text report, the JSON summary and the JSON Lines from one log and one
// narrowing. The summary's per-call counts, total and string list must match what those outputs
// hold.
TEST(SummaryTest, CountsWhatTheReportShows) {
  const std::vector<uint8_t> sample = ReadFileBytes(CALLSIFT_SAMPLE_LOG);
  const std::vector<uint8_t> generated = GeneratedMixedLog();
  const uint32_t file_calls[] = {kNtCreateFile, kNtOpenFile, kNtClose};
  const uint32_t closes[] = {kNtClose};
  struct Case {
    const char* name;
    // Bound by reference to the local vectors above, which outlive the cases array.
    const std::vector<uint8_t>& log;
    bool strings_only;
    CallFilter calls;
  };
  const Case cases[] = {
      {"sample", sample, false, {}},
      {"sample, strings-only", sample, true, {}},
      {"sample, three calls", sample, false, CallFilter::Only(file_calls)},
      {"sample, strings-only, three calls", sample, true, CallFilter::Only(file_calls)},
      {"generated", generated, false, {}},
      {"generated, strings-only", generated, true, {}},
      {"generated, all but NtClose", generated, false, CallFilter::AllBut(closes)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string report = ReportInProcess(c.log, OutputKind::kText, c.strings_only, c.calls);
    const Json summary = SummaryJsonOf(c.log, c.strings_only, c.calls);
    const std::map<std::string, uint64_t> lines = LinesPerCall(report);
    // Without this, two empty maps would compare equal and the test would pass on no output at
    // all.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(CountsOfSummary(summary), lines);
    // One text line per record, so the summary's total must equal the line count.
    EXPECT_EQ(summary.at("total"), LinesOf(report).size());

    // The strings, counted from the JSON Lines of the same run.
    std::map<std::string, uint64_t> strings;
    for (const Json& record :
         ParseJsonLines(ReportInProcess(c.log, OutputKind::kJson, c.strings_only, c.calls))) {
      // Strings are gathered from every kept record, including the arguments nested in structures.
      CollectStrings(record.at("args"), strings);
    }
    std::map<std::string, uint64_t> listed;
    for (const Json& row : summary.at("strings"))
      listed[LogBytesOf(row.at("string"))] = row.at("count");
    EXPECT_EQ(listed, strings);
    // None of these logs exceeds the default table limits, so every string must be listed and none
    // counted apart.
    EXPECT_EQ(summary.at("strings_not_listed"), 0);

    // The text summary's total line agrees.
    const std::string text =
        ReportInProcess(c.log, OutputKind::kSummaryText, c.strings_only, c.calls);
    // Matches the exact padding of the total row, which always stands at 100.00%.
    EXPECT_NE(text.find("  100.00%           total\n"), std::string::npos) << text;
  }
}

// Runs the executable twice per case with the same narrowing and the sample log. The report's
// lines per call and the JSON summary's counts must both equal the expected map.
TEST(SummaryTest, TheCommandLineNarrowsTheSummaryLikeTheReport) {
  struct Case {
    std::vector<std::string> narrowing;
    std::map<std::string, uint64_t> counts;
  };
  // The third case combines --strings with -e, and only calls that pass both narrowings remain.
  const Case cases[] = {
      {{"--strings"},
       {{"NtCreateFile", 3},
        {"NtDeleteFile", 1},
        {"NtOpenFile", 2},
        {"NtQueryDirectoryFile", 1},
        {"NtQueryFullAttributesFile", 1}}},
      {{"--calls=NtClose,202"}, {{"NtClose", 3}, {"NtOpenFile", 4}}},
      {{"--strings", "-e", "NtOpenFile"}, {{"NtOpenFile", 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.narrowing[0]);
    std::vector<std::string> report_args = c.narrowing;
    report_args.push_back(CALLSIFT_SAMPLE_LOG);
    std::vector<std::string> summary_args = report_args;
    // The summary run adds "-f json -c" in front, so the narrowing flags and the path stay the
    // same as in the report run.
    summary_args.insert(summary_args.begin(), {"-f", "json", "-c"});
    const ExeRun report = RunCallsiftExe(report_args);
    const ExeRun summary = RunCallsiftExe(summary_args);
    ASSERT_EQ(report.status, 0);
    ASSERT_EQ(summary.status, 0);
    EXPECT_EQ(LinesPerCall(report.out), c.counts);
    EXPECT_EQ(CountsOfSummary(Json::parse(summary.out)), c.counts);
  }
}

// Traced with limits of 3 strings and 8 text bytes: "bb" (2 bytes), "aa" (4) and "ccc" (7) are
// listed. "dd" would need 9, and "e" and "f" arrive when three strings are already listed, so all
// three go unlisted.
TEST(StringTableTest, ListsUpToItsLimitsAndCountsTheRest) {
  StringTable table({.max_strings = 3, .max_text_bytes = 8, .max_unlisted_tracked = 2});
  for (const char* text : {"bb", "aa", "bb", "ccc", "dd", "aa", "bb", "e", "dd", "f", "e"}) {
    table.Add(text);
  }
  // "dd" would take the text to 9 bytes; "e" and "f" come after three strings.
  const std::vector<StringTable::Row> rows = table.Rows();
  // Rows come out by count, highest first: "bb" three times, then "aa" twice, then "ccc" once.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].text, "bb");
  EXPECT_EQ(rows[0].count, 3u);
  EXPECT_EQ(rows[1].text, "aa");
  EXPECT_EQ(rows[1].count, 2u);
  EXPECT_EQ(rows[2].text, "ccc");
  // "dd" and "e" are counted exactly; "f", a third, is past that and is
  // found by the estimate, which is exact for so few strings.
  EXPECT_EQ(table.unlisted(), 3u);
  // The occurrences are dd twice, e twice and f once, which makes 5.
  EXPECT_EQ(table.unlisted_occurrences(), 5u);
  // Three distinct unlisted strings exceed max_unlisted_tracked of 2, so the count is flagged as
  // an estimate even though it is right here.
  EXPECT_TRUE(table.unlisted_is_estimate());

  // Only "x" fits under max_strings = 1. "y" and "z" are two distinct unlisted strings, within the
  // 4 tracked, so the count is exact: 2 strings and 3 occurrences (y, z, y).
  StringTable roomy({.max_strings = 1, .max_text_bytes = 100, .max_unlisted_tracked = 4});
  for (const char* text : {"x", "y", "z", "y"}) roomy.Add(text);
  EXPECT_EQ(roomy.unlisted(), 2u);
  EXPECT_EQ(roomy.unlisted_occurrences(), 3u);
  EXPECT_FALSE(roomy.unlisted_is_estimate());
}

// Uses forty distinct strings with counts from 1 to 7, or `often` for i = 5. Rows must equal the
// strings stable-sorted by count, so ties keep the order in which the strings were first added.
TEST(StringTableTest, RanksByCountAndEqualCountsByFirstMet) {
  // Strings met 1 to 7 times in a scattered order; and the same with one
  // string met far more often than the table has rows.
  for (const uint64_t often : {uint64_t{7}, uint64_t{1000}}) {
    SCOPED_TRACE(often);
    StringTable table;
    std::vector<std::pair<std::string, uint64_t>> met;  // in the order first met
    for (int i = 0; i < 40; ++i) {
      // 7 and 40 share no factor, so i * 7 % 40 visits 0 to 39 once each and every text is
      // distinct. For example, i = 1 gives "D:\media\7".
      const std::string text = "D:\\media\\" + std::to_string(i * 7 % 40);
      // The count is 1 + i * 3 % 7, which lies in 1..7. For example, i = 2 gives 7 and i = 5 would
      // give 2 but gets `often` instead.
      const uint64_t count = i == 5 ? often : 1 + static_cast<uint64_t>(i * 3 % 7);
      met.emplace_back(text, count);
      // Each string's occurrences are added back to back, so first-met order is the order of i.
      for (uint64_t n = 0; n < count; ++n) table.Add(text);
    }
    std::stable_sort(met.begin(), met.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    const std::vector<StringTable::Row> rows = table.Rows();
    // A default table lists all forty strings, so Rows must hold exactly as many rows as there are
    // entries in met.
    ASSERT_EQ(rows.size(), met.size());
    for (size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(rows[i].text, met[i].first) << i;
      EXPECT_EQ(rows[i].count, met[i].second) << i;
    }
  }
}

// The hash of a string read a byte at a time: eight bytes a step, the last
// ones as the low bytes of a word.
uint64_t HashByBytes(std::string_view text, uint64_t seed) {
  constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15u;
  constexpr uint64_t kStateKey = 0xD6E8FEB86659FD93u;
  // Assembles up to eight bytes as a little-endian word. The uint8_t cast keeps a byte such as
  // 0xE9 from sign-extending into the high bits.
  const auto word = [&](size_t at, size_t size) {
    uint64_t value = 0;
    for (size_t i = 0; i < size; ++i)
      value |= uint64_t{static_cast<uint8_t>(text[at + i])} << 8 * i;
    return value;
  };
  // Multiplies the word and the state, each mixed with a key, as a 128-bit product and folds its
  // high half onto its low half with xor.
  const auto step = [&](uint64_t hash, uint64_t bytes) {
    // __extension__ keeps GCC and Clang from warning about the non-standard __int128 under
    // pedantic flags.
    __extension__ typedef unsigned __int128 Product;
    const Product product = static_cast<Product>(bytes ^ seed) * (hash ^ kStateKey);
    return static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64);
  };
  // The length enters the starting state, so texts that differ only in trailing zero bytes still
  // hash apart.
  uint64_t hash = seed ^ text.size() * kMultiplier;
  size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) hash = step(hash, word(i, 8));
  // The tail step always runs, even with no bytes left (empty text or a length that is a multiple
  // of eight), and then mixes a zero word.
  hash = step(hash, word(i, text.size() - i));
  hash ^= hash >> 29;
  // Setting the low bit means the result is never zero.
  return hash | 1;
}

// Checks SeededHash against the byte-at-a-time model for every length from each of the first three
// start offsets, so each tail size and alignment is covered. The text includes the bytes 0xE9 and
// 0x01 so that the byte handling is exercised.
TEST(StringTableTest, HashesEveryLengthAsByteByByte) {
  const std::string text = "\\Device\\Harddisk0\\Partition1\\\xE9\x01save";
  for (const uint64_t seed : {uint64_t{1}, StringTable::NewHashSeed()}) {
    for (size_t start = 0; start < 3; ++start) {
      for (size_t size = 0; start + size <= text.size(); ++size) {
        const std::string_view part = std::string_view(text).substr(start, size);
        EXPECT_EQ(StringTable::SeededHash(part, seed), HashByBytes(part, seed))
            << start << " " << size;
      }
    }
  }
}

// A string hash that mixes each eight bytes by one multiply and a shift.
uint64_t MultiplyAndShiftHash(std::string_view text, uint64_t seed) {
  constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15u;
  uint64_t hash = seed ^ text.size() * kMultiplier;
  // Empty text skips the loop and returns the seed unchanged.
  for (size_t i = 0; i < text.size(); i += 8) {
    uint64_t word = 0;
    // A short tail is copied into a zeroed word. Its byte order follows the host.
    std::memcpy(&word, text.data() + i, std::min<size_t>(8, text.size() - i));
    hash = (hash ^ word) * kMultiplier;
    hash ^= hash >> 29;
  }
  return hash;
}

// Strings built to collide under the multiply-and-shift hash must still get distinct hashes from
// the table, spread across its first slots.
TEST(StringTableTest, StringsMadeToCollideSpreadOverTheSlots) {
  const std::vector<std::string> strings = CollidingStrings(14);
  // CollidingStrings(14) yields 2^14 = 16,384 strings.
  ASSERT_EQ(strings.size(), 16384u);
  // Whatever its seed, a multiply-and-shift hash files them all as one.
  for (const uint64_t seed : {uint64_t{0}, StringTable::NewHashSeed()}) {
    for (const std::string& text : strings) {
      // Every string must hash like the first under both seeds, which shows the weak hash fails
      // for them.
      ASSERT_EQ(MultiplyAndShiftHash(text, seed), MultiplyAndShiftHash(strings[0], seed));
    }
  }
  // The table's hash files them apart: no two share a hash, and no more
  // share the low bits that pick a first slot than chance would put there
  // (about 7 at most for 16,384 strings over 32,768 slots).
  const StringTable table;
  std::vector<uint64_t> hashes;
  std::map<uint64_t, int> per_slot;
  int most = 0;
  for (const std::string& text : strings) {
    hashes.push_back(table.HashOf(text));
    // The low 15 bits (0x7FFF) choose among 32,768 first slots, and `most` tracks the fullest one.
    most = std::max(most, ++per_slot[hashes.back() & 0x7FFF]);
  }
  std::sort(hashes.begin(), hashes.end());
  // After sorting, any two equal hashes would sit side by side, so adjacent_find reaching the end
  // means all hashes differ.
  EXPECT_EQ(std::adjacent_find(hashes.begin(), hashes.end()), hashes.end());
  // The bound of 16 leaves room above the roughly 7 that chance alone predicts.
  EXPECT_LE(most, 16);
  // Each table has a seed of its own.
  EXPECT_NE(StringTable().HashOf(strings[0]), table.HashOf(strings[0]));
}

// Checks that a full table counts every unlisted string exactly, and that two runs with tables
// seeded differently print the same summary.
TEST(SummaryTest, StringsMadeToCollideAreCountedApartAndAlike) {
  // 16,384 strings of 224 bytes met twice each: the first 9,362 fill the
  // table's 2 MiB of text, and the rest are counted apart as not listed.
  const std::vector<uint8_t> log = CollidingStringsLog(14, 32768);
  std::string first;
  for (int run = 0; run < 2; ++run) {
    MemorySource source(log);
    LogReader reader(source);
    SummaryOutput summary(false);
    RunEnd end;
    // The empty filter is passed as {}, and the end offset is taken from the reader only after the
    // loop has finished.
    end.loop = RunRecordLoop(reader, summary, {});
    end.end_offset = reader.offset();
    EXPECT_EQ(summary.strings().listed(), 9362u);
    EXPECT_EQ(summary.strings().unlisted(), 16384u - 9362u);
    // With the default limits, all 7,022 unlisted strings are tracked, so their count is exact.
    EXPECT_FALSE(summary.strings().unlisted_is_estimate());
    const std::string text = SummaryText(summary, end, {});
    // Another table, another seed: the same summary.
    if (run == 0) first = text;
    // Equality here means the printed order does not depend on the hash seed.
    EXPECT_TRUE(text == first);
  }
}

// With room for one string and two tracked unlisted ones, "a" is listed with 2. b, c and d are
// three unlisted strings, one more than tracked, so both outputs mark the figure as an estimate,
// and the text says "About".
TEST(SummaryTest, SaysWhenStringsAreNotListed) {
  LogBuilder log;
  for (const char* path : {"a", "b", "a", "c", "d"}) {
    log.Record(1, 2, kNtDeleteFile, 3, Words({0x10})).ObjectAttributesBlocks(0x20, 0x30, path);
  }
  MemorySource source(log.bytes());
  LogReader reader(source);
  SummaryOutput summary(false,
                        {.max_strings = 1, .max_text_bytes = 100, .max_unlisted_tracked = 2});
  RunEnd end;
  end.loop = RunRecordLoop(reader, summary, {});
  end.end_offset = reader.offset();
  const std::string text = SummaryText(summary, end, {});
  EXPECT_NE(text.find("\n    2  \"a\"\nAbout 3 more distinct strings (3 occurrences) are not "
                      "listed: the string table is full.\n"),
            std::string::npos)
      << text;
  const Json json = Json::parse(SummaryJson(summary, end));
  EXPECT_EQ(json.at("strings"), Json::parse(R"([{"string":"a","count":2}])"));
  EXPECT_EQ(json.at("strings_not_listed"), 3);
  EXPECT_EQ(json.at("strings_not_listed_estimated"), true);
}

// Takes the first `good` writes whole and fails every later one.
struct PieceSink : OutputSink {
  explicit PieceSink(size_t good) : good(good) {}
  bool Write(const char* data, size_t size) override {
    // The count rises even on a failed write, so a writer that stops at the first failure leaves
    // writes at good + 1.
    if (++writes > good) return false;
    text.append(data, size);
    // Records the largest single piece so the test can show the output is streamed rather than
    // sent in one write.
    largest = std::max(largest, size);
    return true;
  }
  size_t good;
  size_t writes = 0;
  size_t largest = 0;
  std::string text;
};

// Uses 8,000 distinct paths to make a long string table. With no failures, the run ends at the end
// of the log, writes several pieces and lists the last path. For each point of failure, the run
// must end with a write error, attempt no write after the failed one, and have produced a prefix
// of the full text.
TEST(SummaryTest, ALongStringTableGoesOutInPiecesAndStopsAtAFailedWrite) {
  LogBuilder log;
  for (int i = 0; i < 8000; ++i) {
    const std::string path = "T:\\media\\textures\\level-" + std::to_string(i) + ".xpr";
    log.Record(1, 2, kNtDeleteFile, 3, Words({0x10})).ObjectAttributesBlocks(0x20, 0x30, path);
  }
  ReportSettings settings;
  settings.kind = OutputKind::kSummaryText;
  // Each run builds its own source and reader, so every run reads the log from its start.
  const auto run = [&](OutputSink& sink) {
    MemorySource source(log.bytes());
    LogReader reader(source);
    return RunReport(reader, sink, settings);
  };
  PieceSink whole(SIZE_MAX);
  EXPECT_EQ(run(whole).loop.end, LoopEnd::kEndOfLog);
  EXPECT_NE(whole.text.find("  \"T:\\media\\textures\\level-7999.xpr\"\n"), std::string::npos);
  EXPECT_GT(whole.writes, 1u);
  // No piece may exceed a quarter of the whole text.
  EXPECT_LT(whole.largest, whole.text.size() / 4);
  for (size_t good = 0; good < whole.writes; ++good) {
    PieceSink pieces(good);
    EXPECT_EQ(run(pieces).loop.end, LoopEnd::kWriteError) << good;
    // good + 1 means the failed write was the last one tried.
    EXPECT_EQ(pieces.writes, good + 1) << good;
    EXPECT_EQ(whole.text.compare(0, pieces.text.size(), pieces.text), 0) << good;
  }
}

TEST(SummaryTest, SaysHowTheRunEnded) {
  const LogBuilder close = LogBuilder().Record(1, 2, kNtClose, 3);
  struct Case {
    const char* name;
    LogBuilder log;
    std::vector<std::string> start;
    std::string text_end;
    std::string json_end;
    uint64_t records;
    uint64_t bytes_read;
  };
  // The figures show records of 20 bytes each: two records read 40 bytes, and one record plus
  // three stray bytes reads 23.
  const Case cases[] = {
      {"end of the log",
       LogBuilder().Record(1, 2, kNtClose, 3).Record(1, 2, kNtClose, 3),
       {},
       "The log was read to its end; 2 records and 40 bytes read.\n",
       R"({"reason":"end_of_log"})",
       2,
       40},
      {"bytes too few for a record after the last",
       LogBuilder().Record(1, 2, kNtClose, 3).Append(Bytes().U8(1).U8(2).U8(3)),
       {},
       "The log was read to its end; 1 record and 23 bytes read, of which the last 3 do not "
       "make a record and are not counted.\n",
       R"({"reason":"end_of_log","offset":20,"trailing_bytes":3})",
       1,
       23},
      {"one byte after the last record, from where reading starts",
       LogBuilder().Record(1, 2, kNtClose, 3).Record(1, 2, kNtClose, 3).Append(Bytes().U8(9)),
       {"-s", "14"},
       "The log was read to its end; 1 record and 21 bytes read, of which the last byte does "
       "not make a record and is not counted.\n",
       R"({"reason":"end_of_log","offset":40,"trailing_bytes":1})",
       1,
       21},
      {"a record cut short",
       LogBuilder().Record(1, 2, kNtClose, 3).RecordWithLength(1, 2, kNtClose, 8, Words({1})),
       {},
       "The log ends inside the record at offset 0x00000014, which is not counted; 1 record "
       "and 40 bytes read.\n",
       R"({"reason":"record_cut","offset":20})",
       1,
       40},
      {"an unknown ordinal",
       LogBuilder().Record(1, 2, kNtClose, 3).Record(4, 5, 372, 6).Record(1, 2, kNtClose, 3),
       {},
       "Stopped at offset 0x00000014: 0x00000174 is not a kernel call ordinal (1 to 371); 1 "
       "record and 20 bytes read, 40 bytes left unread.\n",
       R"({"reason":"unknown_ordinal","offset":20,"ordinal":372,"bytes_unread":40,)"
       R"("unread_all_zero":false})",
       1,
       20},
      {"an unknown ordinal where reading starts",
       LogBuilder().Record(1, 2, kNtClose, 3).Record(4, 5, 372, 6).Record(1, 2, kNtClose, 3),
       {"-s", "14"},
       "Stopped at offset 0x00000014: 0x00000174 is not a kernel call ordinal (1 to 371); 0 "
       "records and 0 bytes read, 40 bytes left unread.\n",
       R"({"reason":"unknown_ordinal","offset":20,"ordinal":372,"bytes_unread":40,)"
       R"("unread_all_zero":false})",
       0,
       0},
      {"a zero tail",
       LogBuilder().Record(1, 2, kNtClose, 3).Append(Bytes().Append(std::vector<uint8_t>(4099))),
       {},
       "Stopped at offset 0x00000014: 0x00000000 is not a kernel call ordinal (1 to 371); 1 "
       "record and 20 bytes read, 4,099 bytes left unread, all zero.\n",
       R"({"reason":"unknown_ordinal","offset":20,"ordinal":0,"bytes_unread":4099,)"
       R"("unread_all_zero":true})",
       1,
       20},
  };
  TempDir dir;
  for (const Case& c : cases) {
    // Each case runs the executable for the text summary and for the JSON summary, and both must
    // report the same ending.
    SCOPED_TRACE(c.name);
    const std::string path = dir.Write("log", c.log.bytes());
    std::vector<std::string> text_args = c.start;
    text_args.insert(text_args.end(), {"-q", "-c", path});
    std::vector<std::string> json_args = c.start;
    json_args.insert(json_args.end(), {"-q", "--summary", "--format=json", path});
    const ExeRun text = RunCallsiftExe(text_args);
    const ExeRun json = RunCallsiftExe(json_args);
    EXPECT_EQ(text.status, 0);
    EXPECT_EQ(json.status, 0);
    // Both runs must write nothing to standard error.
    EXPECT_EQ(text.err + json.err, "");
    ASSERT_GE(text.out.size(), c.text_end.size());
    // Only the end of the text is compared, because the sentence on how the run ended comes last
    // in the summary.
    EXPECT_EQ(text.out.substr(text.out.size() - c.text_end.size()), c.text_end);
    const Json summary = Json::parse(json.out);
    EXPECT_EQ(summary.at("end"), Json::parse(c.json_end));
    EXPECT_EQ(summary.at("records_read"), c.records);
    EXPECT_EQ(summary.at("bytes_read"), c.bytes_read);
  }
}

// The lines of `report` whose call is among `calls`, in order.
std::string LinesOfCalls(const std::string& report, const std::vector<std::string>& calls) {
  std::string kept;
  for (const std::string& line : LinesOf(report)) {
    if (std::find(calls.begin(), calls.end(), CallOfLine(line)) != calls.end()) kept += line;
  }
  return kept;
}

// Parses each JSON line only to read its "call", then keeps the line exactly as printed.
std::string JsonLinesOfCalls(const std::string& lines, const std::vector<std::string>& calls) {
  std::string kept;
  for (const std::string& line : LinesOf(lines)) {
    const Json record = Json::parse(line);
    const std::string call = record.at("call");
    if (std::find(calls.begin(), calls.end(), call) != calls.end()) kept += line;
  }
  return kept;
}

// Every call list, whether of names, ordinals, negations or globs, must give exactly the full
// report's lines for its calls, byte for byte, in both text and JSON Lines.
TEST(CallFilterRunTest, ACallListKeepsTheLinesOfItsCallsUnchanged) {
  // The sample log has calls with side blocks between the kept ones: they are
  // read even when left out, or the records after them would go wrong.
  const std::vector<std::string> all_but_close = {"KeQueryPerformanceCounter",
                                                  "KeQuerySystemTime",
                                                  "ExAllocatePool",
                                                  "ExAllocatePoolWithTag",
                                                  "MmAllocateContiguousMemory",
                                                  "XeLoadSection",
                                                  "NtCreateEvent",
                                                  "NtCreateMutant",
                                                  "NtCreateSemaphore",
                                                  "RtlInitAnsiString",
                                                  "NtOpenFile",
                                                  "NtQueryVolumeInformationFile",
                                                  "NtQueryDirectoryFile",
                                                  "NtCreateFile",
                                                  "NtQueryInformationFile",
                                                  "NtReadFile",
                                                  "KeWaitForSingleObject",
                                                  "KeSetEvent",
                                                  "NtWriteFile",
                                                  "NtSetInformationFile",
                                                  "NtQueryFullAttributesFile",
                                                  "NtDeleteFile",
                                                  "NtWaitForSingleObject",
                                                  "KeDelayExecutionThread",
                                                  "ExFreePool"};
  struct Case {
    std::string list;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"NtCreateFile,190", {"NtCreateFile"}},
      {"!NtClose", all_but_close},
      {"187,219", {"NtClose", "NtReadFile"}},
      {"NtClose,NtQueryDirectoryFile", {"NtClose", "NtQueryDirectoryFile"}},
      {"!187", all_but_close},
      // Globs, any case, blanks around the names.
      {"nt*file",
       {"NtOpenFile", "NtQueryVolumeInformationFile", "NtQueryDirectoryFile", "NtCreateFile",
        "NtQueryInformationFile", "NtReadFile", "NtWriteFile", "NtSetInformationFile",
        "NtQueryFullAttributesFile", "NtDeleteFile"}},
      {" NTCLOSE , ntreadfile ", {"NtClose", "NtReadFile"}},
      {"!Nt*,Ke*,Ex*,Mm*,Rtl*", {"XeLoadSection"}},
  };
  const ExeRun full = RunCallsiftExe({CALLSIFT_SAMPLE_LOG});
  const ExeRun full_json = RunCallsiftExe({"-f", "json", CALLSIFT_SAMPLE_LOG});
  // The sample log prints 35 lines unfiltered, and that output is the reference the cases are cut
  // from.
  ASSERT_EQ(LinesOf(full.out).size(), 35u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    const ExeRun text = RunCallsiftExe({"-e", c.list, CALLSIFT_SAMPLE_LOG});
    const ExeRun json = RunCallsiftExe({"--calls=" + c.list, "--format=json", CALLSIFT_SAMPLE_LOG});
    EXPECT_EQ(text.status, 0);
    EXPECT_EQ(json.status, 0);
    const std::string expected = LinesOfCalls(full.out, c.calls);
    // Each expectation must keep at least one line, so an empty filtered output cannot pass.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(text.out, expected);
    EXPECT_EQ(json.out, JsonLinesOfCalls(full_json.out, c.calls));
  }
}

// Repeats the filtering check in process on the generated log. Its left-out records must still be
// read whole for the kept NtClose and NtReadFile lines to come out unchanged.
TEST(CallFilterRunTest, LeftOutCallsWithSideBlocksKeepTheRestInStep) {
  // A generated log puts file calls with nested side blocks all through.
  const std::vector<uint8_t> log = GeneratedMixedLog();
  const uint32_t kept[] = {kNtClose, kNtReadFile};
  const CallFilter only = CallFilter::Only(kept);
  const std::vector<std::string> names = {"NtClose", "NtReadFile"};
  const std::string expected = LinesOfCalls(ReportInProcess(log, OutputKind::kText), names);
  // Both kept calls must occur, or the comparison would test too little.
  ASSERT_NE(expected.find(" NtClose("), std::string::npos);
  ASSERT_NE(expected.find(" NtReadFile("), std::string::npos);
  EXPECT_EQ(ReportInProcess(log, OutputKind::kText, false, only), expected);
  EXPECT_EQ(ReportInProcess(log, OutputKind::kJson, false, only),
            JsonLinesOfCalls(ReportInProcess(log, OutputKind::kJson), names));
}

// Checks that the JSON Lines listing matches the text listing line for line, for the calls
// selected by a class (%sync) and a glob. Each text line must hold the ordinal, the name and the %
// classes.
TEST(CallFilterRunTest, ListCallsAsJsonLinesMatchesTheText) {
  const ExeRun text = RunCallsiftExe({"--list-calls", "-e", "%sync,Nt*File"});
  const ExeRun json = RunCallsiftExe({"--format=json", "--list-calls", "-e", "%sync,Nt*File"});
  ASSERT_EQ(text.status, 0);
  ASSERT_EQ(json.status, 0);
  EXPECT_EQ(json.raw_out.find('\r'), std::string::npos);  // JSON Lines end in LF everywhere
  const std::vector<std::string> text_lines = LinesOf(text.out);
  const std::vector<Json> calls = ParseJsonLines(json.out);
  ASSERT_EQ(calls.size(), text_lines.size());
  // More than 13 calls match the list, so the comparison covers many lines.
  ASSERT_GT(calls.size(), 13u);
  for (size_t i = 0; i < calls.size(); ++i) {
    SCOPED_TRACE(text_lines[i]);
    ExpectKeysInSchema(calls[i]);
    std::string line = std::to_string(calls[i].at("ordinal").get<uint32_t>());
    // Right-aligns the ordinal to three characters, so 8 becomes "  8". Wider ordinals are left as
    // they are.
    line.insert(0, line.size() < 3 ? 3 - line.size() : 0, ' ');
    line += "  " + calls[i].at("call").get<std::string>();
    std::string classes;
    for (const Json& call_class : calls[i].at("classes")) {
      classes += " %" + call_class.get<std::string>();
    }
    EXPECT_FALSE(classes.empty());
    // The text pads the name; the words are the same.
    const std::string& text_line = text_lines[i];
    EXPECT_TRUE(text_line.starts_with(line)) << line;
    // substr(1) drops the blank in front of the first class, because the text line's padding comes
    // before it.
    EXPECT_TRUE(text_line.ends_with(classes.substr(1) + "\n")) << classes;
    // Between the name and the classes there must be only blanks, which checks the padding itself.
    EXPECT_EQ(text_line.find_first_not_of(' ', line.size()), text_line.size() - classes.size());
  }
}

// With -v each call's line is followed by its prototype; the JSON objects
// carry the same facts and rebuild the same line.
TEST(CallFilterRunTest, ListCallsWithVerboseGivesEachCallsPrototype) {
  const ExeRun plain = RunCallsiftExe({"--list-calls"});
  const ExeRun text = RunCallsiftExe({"--list-calls", "-v"});
  const ExeRun json = RunCallsiftExe({"--list-calls", "-v", "--format=json"});
  ASSERT_EQ(text.status, 0);
  ASSERT_EQ(json.status, 0);
  const std::vector<std::string> plain_lines = LinesOf(plain.out);
  const std::vector<std::string> text_lines = LinesOf(text.out);
  const std::vector<Json> calls = ParseJsonLines(json.out);
  ASSERT_EQ(plain_lines.size(), kCallCount);
  // -v gives each call two lines, its listing line and then its prototype.
  ASSERT_EQ(text_lines.size(), 2 * kCallCount);
  ASSERT_EQ(calls.size(), kCallCount);
  for (size_t i = 0; i < kCallCount; ++i) {
    SCOPED_TRACE(plain_lines[i]);
    EXPECT_EQ(text_lines[2 * i], plain_lines[i]);
    // The prototype line, rebuilt from the JSON object.
    const Json& call = calls[i];
    // Every prototype line starts with five blanks.
    std::string line = "     ";
    if (call.at("convention") == "data") {
      EXPECT_TRUE(call.at("return_type").is_null());
      EXPECT_TRUE(call.at("params").empty());
      line += "data export: a variable, never called";
    } else {
      line += call.at("return_type").get<std::string>() + " " +
              call.at("convention").get<std::string>() + " " + call.at("call").get<std::string>() +
              "(";
      std::string params;
      for (const Json& param : call.at("params")) {
        if (!params.empty()) params += ", ";
        params += param.at("ctype").get<std::string>() + " " + param.at("name").get<std::string>();
      }
      // A variadic call ends with "...", preceded by ", " only when there are parameters before
      // it.
      if (call.at("variadic").get<bool>()) params += params.empty() ? "..." : ", ...";
      // A call with no parameters and no "..." shows "VOID" between the parentheses.
      line += (params.empty() ? "VOID" : params) + ")";
      // The byte count in brackets appears only when argument_bytes is not null, as with the cdecl
      // DbgPrint below, which has none.
      if (!call.at("argument_bytes").is_null()) {
        line += " [" + std::to_string(call.at("argument_bytes").get<int>()) + " bytes]";
      }
    }
    EXPECT_EQ(text_lines[2 * i + 1], line + "\n");
  }
  const struct {
    uint32_t ordinal;
    const char* line;
  } cases[] = {
      {1, "     PVOID stdcall AvGetSavedDataAddress(VOID) [0 bytes]\n"},
      {8, "     ULONG cdecl DbgPrint(PCSTR Format, ...)\n"},
      {16, "     data export: a variable, never called\n"},
      {149,
       "     BOOLEAN stdcall KeSetTimer(PKTIMER Timer, LARGE_INTEGER DueTime, PKDPC Dpc) "
       "[16 bytes]\n"},
      {160, "     KIRQL fastcall KfRaiseIrql(KIRQL NewIrql) [4 bytes]\n"},
      {kNtClose, "     NTSTATUS stdcall NtClose(HANDLE Handle) [4 bytes]\n"},
  };
  // Index 2n − 1 is the prototype of the call with ordinal n. This relies on the list running in
  // ordinal order from 1 with one entry per ordinal.
  for (const auto& c : cases) EXPECT_EQ(text_lines[2 * c.ordinal - 1], c.line);
  // -e narrows the list as without -v.
  const ExeRun some = RunCallsiftExe({"--list-calls", "-v", "-e", "NtClose"});
  // Selecting one call prints just its listing line and its prototype, the same two lines as in
  // the full -v listing.
  EXPECT_EQ(some.out, text_lines[2 * kNtClose - 2] + text_lines[2 * kNtClose - 1]);
}

}  // namespace
}  // namespace callsift
