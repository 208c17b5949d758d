// Runs of whole records handed to an output in one piece must read exactly
// like the walk over the same records: every output, with and without them,
// gives the same bytes and ends the same way.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench_log.h"
#include "call_ordinals.h"
#include "decode/call_log.h"
#include "decode/record_walk.h"
#include "driver/run_report.h"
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
  };
  const Kind kinds[] = {
      {"text", OutputKind::kText, false},
      {"text with offsets", OutputKind::kText, true},
      {"JSON Lines", OutputKind::kJson, false},
      {"summary", OutputKind::kSummaryText, false},
      {"JSON summary", OutputKind::kSummaryJson, false},
  };
  // Half a record's header behind the last record, and an unknown ordinal:
  // the run must end the same way, at the same offset, with or without the
  // fast path.
  const std::vector<uint8_t> cut = {1, 0, 0, 0, 2, 0, 0, 0, 5};
  const std::vector<uint8_t> unknown = {1, 0, 0, 0, 2, 0, 0, 0, 0, 9, 0, 0, 4, 0, 0, 0};
  struct Log {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  const Log logs[] = {
      {"mixed", GeneratedLog(BenchProfile::kMixed, size_t{2} << 20, cut)},
      {"mixed, unknown ordinal", GeneratedLog(BenchProfile::kMixed, size_t{256} << 10, unknown)},
      {"raw-heavy", GeneratedLog(BenchProfile::kRawHeavy, size_t{2} << 20)},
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
          const Report walked = ReportWith(log.bytes, settings, false, block_size);
          const Report fast = ReportWith(log.bytes, settings, true, block_size);
          // The log's next blocks read on a thread of their own meanwhile.
          const Report ahead = ReportWith(log.bytes, settings, true, block_size, true);
          EXPECT_TRUE(ahead.out == walked.out) << "the outputs differ when reading ahead";
          EXPECT_EQ(ahead.end.end_offset, walked.end.end_offset);
          if (!mode.strings_only && mode.calls.ShowsEveryCall()) {
            EXPECT_FALSE(walked.out.empty());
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

}  // namespace
}  // namespace callsift
