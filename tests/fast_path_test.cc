// Runs of whole records handed to an output in one piece must read exactly
// like the walk over the same records: every output, with and without them,
// gives the same bytes and ends the same way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bench_log.h"
#include "call_ordinals.h"
#include "decode/call_log.h"
#include "decode/record_walk.h"
#include "driver/run_report.h"
#include "log_builder.h"
#include "output/output_sink.h"

namespace callsift {
namespace {

struct Report {
  std::string out;
  RunEnd end;
};

Report ReportWith(const std::vector<uint8_t>& log_bytes, ReportSettings settings, bool fast_path,
                  size_t block_size, bool read_ahead = false) {
  StringSink sink;
  MemorySource source(log_bytes);
  LogReader log(source, block_size);
  if (read_ahead) log.ReadAhead();
  settings.fast_path = fast_path;
  Report run;
  run.end = RunReport(log, sink, settings);
  run.out = std::move(sink.text);
  return run;
}

// A generated log of about `size` bytes; `tail` is appended behind its last
// whole record.
std::vector<uint8_t> GeneratedLog(BenchProfile profile, size_t size,
                                  const std::vector<uint8_t>& tail = {}) {
  BenchLogGenerator generator(profile, 3);
  std::vector<uint8_t> log;
  generator.AppendRecords(size, log);
  log.insert(log.end(), tail.begin(), tail.end());
  return log;
}

// Records with side blocks in the shapes the walk for strings alone must
// get right, many times over so that small blocks cut them everywhere, with
// records without side blocks between them; the last record's blocks run
// past the end of the log.
std::vector<uint8_t> OddSideBlocksLog() {
  LogBuilder log;
  const Bytes open_args = Words({0x100, 1, 0x200, 0x300, 1, 0x20});
  const Bytes open_args_no_attributes = Words({0x100, 1, 0, 0x300, 1, 0x20});
  const Bytes directory_args = Words({1, 0, 0, 0, 0x300, 0x400, 0x100, 1, 0x500, 0});
  for (int i = 0; i < 40; ++i) {
    log.Record(1, 2, kNtClose, 3, Words({4}));
    log.Record(1, 2, kNtOpenFile, 3, open_args)
        .ObjectAttributesBlocks(0x10, 0x20, "\\??\\D:\\default.xbe");
    log.Record(1, 2, kNtOpenFile, 3, open_args_no_attributes);
    // A payload too short for its leading word, and one without arguments.
    log.RecordWithLength(1, 2, kNtDeleteFile, 2, Bytes().U16(7));
    log.Record(1, 2, kNtDeleteFile, 3);
    // Object attributes too short to hold their name; without a name; with
    // a name whose characters are not there.
    log.Record(1, 2, kNtDeleteFile, 3, Words({0x10})).SideBlock(Words({0}));
    log.Record(1, 2, kNtDeleteFile, 3, Words({0x10})).SideBlock(Words({0, 0, 0x40}));
    log.Record(1, 2, kNtDeleteFile, 3, Words({0x10}))
        .SideBlock(Words({0, 0x20, 0x40}))
        .SideBlock(Bytes().U16(0).U16(0).U32(0));
    // Text that ends at a NUL, an empty block, a path met once.
    log.Record(1, 2, kNtDeleteFile, 3, Words({0x10}))
        .ObjectAttributesBlocks(0x10, 0x20, std::string_view("T:\\a\0b", 6));
    log.Record(1, 2, kNtDeleteFile, 3, Words({0x10})).ObjectAttributesBlocks(0x10, 0x20, "");
    log.Record(1, 2, kNtDeleteFile, 3, Words({0x10}))
        .ObjectAttributesBlocks(0x10, 0x20, "T:\\save\\slot" + std::to_string(i) + ".dat");
    log.Record(1, 2, kNtQueryDirectoryFile, 3, directory_args).CountedStringBlocks(0x600, "*.xbx");
  }
  log.Record(1, 2, kNtDeleteFile, 3, Words({0x10})).SideBlockWithLength(64, Words({0, 0x20}));
  return log.bytes();
}

TEST(FastPathTest, EveryOutputReadsTheSameWithAndWithoutIt) {
  const uint32_t common[] = {kNtClose, kKeQueryPerformanceCounter, kNtCreateFile};
  struct Mode {
    const char* name;
    bool strings_only;
    CallFilter calls;
  };
  const Mode modes[] = {
      {"every call", false, {}},
      {"strings only", true, {}},
      {"--calls list", false, CallFilter::Only(common)},
      {"--calls with exclusions", false, CallFilter::AllBut(common)},
  };
  struct Kind {
    const char* name;
    OutputKind kind;
    bool offsets;
    bool verbose;
  };
  const Kind kinds[] = {
      {"text", OutputKind::kText, false, false},
      {"text with offsets", OutputKind::kText, true, false},
      {"JSON Lines", OutputKind::kJson, false, false},
      {"summary", OutputKind::kSummaryText, false, false},
      {"JSON summary", OutputKind::kSummaryJson, false, false},
      {"verbose text with offsets", OutputKind::kText, true, true},
      {"verbose JSON Lines", OutputKind::kJson, false, true},
  };
  // Half a record's header behind the last record, and an unknown ordinal:
  // the run must end the same way, at the same offset, with or without the
  // fast path.
  const std::vector<uint8_t> cut = {1, 0, 0, 0, 2, 0, 0, 0, 5};
  const std::vector<uint8_t> unknown = {1, 0, 0, 0, 2, 0, 0, 0, 0, 9, 0, 0, 4, 0, 0, 0};
  struct Log {
    const char* name;
    std::vector<uint8_t> bytes;
    // Most of its records are handed over whole, in every output and mode.
    bool mostly_whole;
  };
  const Log logs[] = {
      {"mixed", GeneratedLog(BenchProfile::kMixed, size_t{2} << 20, cut), true},
      {"mixed, unknown ordinal", GeneratedLog(BenchProfile::kMixed, size_t{256} << 10, unknown),
       true},
      {"raw-heavy", GeneratedLog(BenchProfile::kRawHeavy, size_t{2} << 20), false},
      {"odd side blocks", OddSideBlocksLog(), false},
  };
  for (const Log& log : logs) {
    for (const Kind& kind : kinds) {
      for (const Mode& mode : modes) {
        // The default block, and a small one whose ends cut runs short.
        for (const size_t block_size : {LogReader::kDefaultBlockSize, size_t{4099}}) {
          SCOPED_TRACE(std::string(log.name) + ", " + kind.name + ", " + mode.name +
                       ", block size " + std::to_string(block_size));
          ReportSettings settings;
          settings.kind = kind.kind;
          settings.strings_only = mode.strings_only;
          settings.calls = mode.calls;
          settings.text.offsets = kind.offsets;
          settings.text.verbose = kind.verbose;
          const Report walked = ReportWith(log.bytes, settings, false, block_size);
          const Report fast = ReportWith(log.bytes, settings, true, block_size);
          // The log's next blocks read on a thread of their own meanwhile.
          const Report ahead = ReportWith(log.bytes, settings, true, block_size, true);
          EXPECT_TRUE(ahead.out == walked.out) << "the outputs differ when reading ahead";
          EXPECT_EQ(ahead.end.end_offset, walked.end.end_offset);
          if (!mode.strings_only && mode.calls.ShowsEveryCall()) {
            EXPECT_FALSE(walked.out.empty());
          }
          // The runs were taken, or the walk would be compared with itself.
          EXPECT_EQ(walked.end.loop.records_taken_whole, 0u);
          if (log.mostly_whole) {
            EXPECT_GT(fast.end.loop.records_taken_whole * 2, fast.end.loop.records);
            EXPECT_GT(ahead.end.loop.records_taken_whole * 2, ahead.end.loop.records);
          }
          EXPECT_TRUE(fast.out == walked.out) << "the outputs differ";
          EXPECT_EQ(fast.end.loop.end, walked.end.loop.end);
          EXPECT_EQ(fast.end.loop.records, walked.end.loop.records);
          EXPECT_EQ(fast.end.loop.record_offset, walked.end.loop.record_offset);
          EXPECT_EQ(fast.end.end_offset, walked.end.end_offset);
        }
      }
    }
  }
}

// Under the verbose decoding, records that fit their prototype are decoded
// straight from the buffer; the call filter holds there as on the walk.
TEST(FastPathTest, VerboseRunsKeepToTheCallFilter) {
  // Shown and hidden calls by turns, none with side blocks, all fitting
  // their prototypes: every record is taken whole but the first, whose walk
  // fills the buffer.
  LogBuilder builder;
  size_t closes = 0;
  for (uint32_t i = 0; i < 30; ++i) {
    if (i % 3 == 0) {
      builder.Record(1, i, kNtClose, 3, Words({0x100 + i}));
      ++closes;
    } else {
      builder.Record(1, i, kKeQueryPerformanceCounter, 3);
    }
  }
  const std::vector<uint8_t> log = builder.bytes();
  const uint32_t close[] = {kNtClose};
  for (const OutputKind kind : {OutputKind::kText, OutputKind::kJson}) {
    for (const size_t block_size : {LogReader::kDefaultBlockSize, size_t{61}}) {
      SCOPED_TRACE((kind == OutputKind::kText ? "text, block size " : "JSON, block size ") +
                   std::to_string(block_size));
      ReportSettings settings;
      settings.kind = kind;
      settings.text.verbose = true;
      settings.calls = CallFilter::Only(close);
      const Report walked = ReportWith(log, settings, false, block_size);
      const Report fast = ReportWith(log, settings, true, block_size);
      EXPECT_EQ(fast.out, walked.out);
      EXPECT_EQ(std::count(walked.out.begin(), walked.out.end(), '\n'),
                static_cast<ptrdiff_t>(closes));
      EXPECT_EQ(walked.out.find("KeQueryPerformanceCounter"), std::string::npos);
      EXPECT_EQ(fast.end.loop.records, 30u);
      if (block_size == LogReader::kDefaultBlockSize) {
        EXPECT_EQ(fast.end.loop.records_taken_whole, 29u);
      } else {
        EXPECT_GT(fast.end.loop.records_taken_whole, 0u);
      }
    }
  }
}

// Notes which records arrive by which way.
class WayOfRecords : public NullOutput {
 public:
  struct Seen {
    uint64_t offset;
    uint32_t ordinal;
    size_t payload_size;
    bool whole;  // handed over whole rather than walked
    bool operator==(const Seen&) const = default;
  };
  void BeginRecord(const RecordFrame& frame) {
    seen.push_back({frame.offset, frame.ordinal, frame.payload.size(), false});
  }
  void BeginRun() { ++runs_begun; }
  bool RawDumpRecord(const RecordFrame& frame, std::span<const uint8_t> args) {
    // Every fourth offered record is declined, and must then be walked.
    if (++offered % 4 == 0) return false;
    EXPECT_TRUE(frame.has_leading);
    EXPECT_EQ(frame.payload.size(), args.size() + 4);
    EXPECT_EQ(frame.name, LookUpCall(frame.ordinal).name);
    seen.push_back({frame.offset, frame.ordinal, frame.payload.size(), true});
    return true;
  }
  bool EndRun() {
    ++runs_ended;
    return true;
  }

  std::vector<Seen> seen;
  uint64_t offered = 0;
  uint64_t runs_begun = 0;
  uint64_t runs_ended = 0;
};
static_assert(RecordOutput<WayOfRecords> && RawDumpOutput<WayOfRecords>);

TEST(FastPathTest, HandsOverTheSameShownRecordsInOrder) {
  const std::vector<uint8_t> log = GeneratedLog(BenchProfile::kMixed, size_t{1} << 20);
  const uint32_t hidden[] = {kNtClose, kKeQueryPerformanceCounter};
  for (const CallFilter& calls : {CallFilter(), CallFilter::AllBut(hidden)}) {
    LoopOptions options;
    options.calls = calls;
    MemorySource walked_source(log);
    LogReader walked_log(walked_source, 4099);
    WayOfRecords walked;
    options.fast_path = false;
    const LoopResult walked_end = RunRecordLoop(walked_log, walked, options);

    MemorySource fast_source(log);
    LogReader fast_log(fast_source, 4099);
    WayOfRecords fast;
    options.fast_path = true;
    const LoopResult fast_end = RunRecordLoop(fast_log, fast, options);

    EXPECT_EQ(walked.runs_begun, 0u);
    EXPECT_EQ(fast.runs_begun, fast.runs_ended);
    EXPECT_GT(fast.offered, fast.seen.size() / 2);
    for (WayOfRecords::Seen& record : fast.seen) {
      EXPECT_TRUE(calls.Shows(record.ordinal));
      record.whole = false;
    }
    EXPECT_TRUE(fast.seen == walked.seen);
    EXPECT_EQ(fast_end.records, walked_end.records);
    EXPECT_EQ(fast_end.end, LoopEnd::kEndOfLog);
  }
}

// Notes each record an output that takes strings alone is told, with its
// strings, whether it was walked or handed over whole.
class StringsOfRecords : public NullOutput {
 public:
  static constexpr bool kTakesStringsOnly = true;
  struct Seen {
    uint64_t offset = 0;
    uint32_t ordinal = 0;
    size_t payload_size = 0;
    // Of records with side blocks, which come whole only to StringsRecord.
    uint32_t word1 = 0;
    uint32_t word2 = 0;
    bool has_leading = false;
    uint32_t leading = 0;
    std::vector<std::string> strings;
    bool operator==(const Seen&) const = default;
  };
  void BeginRecord(const RecordFrame& frame) { seen.push_back(SeenOf(frame, {})); }
  void String(std::string_view text) { seen.back().strings.emplace_back(text); }
  void DropRecord() { seen.pop_back(); }
  void BeginRun() {}
  void CountCall(const RecordFrame& frame) { seen.push_back(SeenOf(frame, {})); }
  void StringsRecord(const RecordFrame& frame, std::span<const std::string_view> strings) {
    EXPECT_TRUE(ShapeOfCall(frame.ordinal).reads_side_blocks);
    seen.push_back(SeenOf(frame, strings));
    ++whole;
  }
  bool EndRun() { return true; }

  std::vector<Seen> seen;
  uint64_t whole = 0;

 private:
  static Seen SeenOf(const RecordFrame& frame, std::span<const std::string_view> strings) {
    Seen record;
    record.offset = frame.offset;
    record.ordinal = frame.ordinal;
    record.payload_size = frame.payload.size();
    if (ShapeOfCall(frame.ordinal).reads_side_blocks) {
      record.word1 = frame.word1;
      record.word2 = frame.word2;
      record.has_leading = frame.has_leading;
      record.leading = frame.leading;
    }
    record.strings.assign(strings.begin(), strings.end());
    return record;
  }
};
static_assert(HeldStringsOutput<StringsOfRecords>);

TEST(FastPathTest, RecordsWithSideBlocksComeWholeWithTheWalksStrings) {
  const std::vector<uint8_t> logs[] = {OddSideBlocksLog(),
                                       GeneratedLog(BenchProfile::kMixed, size_t{1} << 20)};
  const uint32_t some[] = {kNtClose, kNtOpenFile};
  for (const std::vector<uint8_t>& log : logs) {
    for (const CallFilter& calls : {CallFilter(), CallFilter::Only(some)}) {
      for (const bool strings_only : {false, true}) {
        // Blocks of 61 bytes hold few records with side blocks whole.
        for (const size_t block_size : {LogReader::kDefaultBlockSize, size_t{4099}, size_t{61}}) {
          SCOPED_TRACE("log of " + std::to_string(log.size()) + " bytes, block size " +
                       std::to_string(block_size) + (strings_only ? ", strings only" : "") +
                       (calls.ShowsEveryCall() ? "" : ", two calls"));
          LoopOptions options;
          options.calls = calls;
          options.strings_only = strings_only;
          MemorySource walked_source(log);
          LogReader walked_log(walked_source, block_size);
          StringsOfRecords walked;
          options.fast_path = false;
          const LoopResult walked_end = RunRecordLoop(walked_log, walked, options);

          MemorySource fast_source(log);
          LogReader fast_log(fast_source, block_size);
          StringsOfRecords fast;
          options.fast_path = true;
          const LoopResult fast_end = RunRecordLoop(fast_log, fast, options);

          EXPECT_EQ(walked.whole, 0u);
          // Only those that a block's end cuts are walked.
          size_t with_side_blocks = 0;
          for (const StringsOfRecords::Seen& record : walked.seen) {
            with_side_blocks += ShapeOfCall(record.ordinal).reads_side_blocks;
          }
          if (block_size != 61) {
            EXPECT_GT(fast.whole, with_side_blocks / 2);
          }
          EXPECT_TRUE(fast.seen == walked.seen);
          EXPECT_EQ(fast_end.records, walked_end.records);
          EXPECT_EQ(fast_end.end, walked_end.end);
          EXPECT_EQ(fast_end.record_offset, walked_end.record_offset);
        }
      }
    }
  }
}

}  // namespace
}  // namespace callsift
