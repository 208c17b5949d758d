// Microbenchmarks of the hot paths: the raw dump, the frame and name of a
// record, flag names, whole records as the record loop sees them, and the
// summary's string table.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench_log.h"
#include "call_ordinals.h"
#include "colliding_strings.h"
#include "decode/call_log.h"
#include "decode/file_activity.h"
#include "decode/file_facts_output.h"
#include "decode/record_walk.h"
#include "driver/run_report.h"
#include "log_builder.h"
#include "output/database_rows.h"
#include "output/report_line.h"
#include "output/summary_output.h"
#include "output/text_names.h"
#include "output/text_output.h"
#include "tables/value_tables.h"

#ifdef CALLSIFT_HAVE_SQLITE
#include <unistd.h>

#include "output/sqlite_database.h"
#endif

namespace callsift {
namespace {

class NullSink : public OutputSink {
 public:
  bool Write(const char* data, size_t size) override {
    benchmark::DoNotOptimize(data);
    bytes += size;
    return true;
  }
  size_t bytes = 0;
};

std::vector<uint8_t> PatternBytes(size_t count) {
  std::vector<uint8_t> bytes(count);
  uint32_t state = 12345;
  for (uint8_t& byte : bytes) {
    state = state * 1103515245u + 12345u;
    byte = static_cast<uint8_t>(state >> 16);
  }
  return bytes;
}

void BM_RawDump(benchmark::State& state) {
  const std::vector<uint8_t> bytes = PatternBytes(static_cast<size_t>(state.range(0)));
  NullSink sink;
  ReportLine line(sink);
  for (auto _ : state) {
    line.ResetLine();
    PutRawText(line.Extend(RawTextSize(bytes.size())), bytes.data(), bytes.size());
    benchmark::DoNotOptimize(line.Line().data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_RawDump)->Arg(8)->Arg(24)->Arg(4096)->Arg(65536);

void BM_FlagNames(benchmark::State& state) {
  NullSink sink;
  ReportLine line(sink);
  for (auto _ : state) {
    line.ResetLine();
    RenderFlagNames(line, 0xC0100080, AccessFlagNames);
    RenderFlagNames(line, 0x00004060, CreateOptionNames);
    RenderFlagNames(line, 0x00000003, DispositionNames);
    benchmark::DoNotOptimize(line.Line().data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 3);
}
BENCHMARK(BM_FlagNames);

// Runs the record loop over `records` copies of one record; reports records/s.
void RunRecords(benchmark::State& state, const LogBuilder& one, int records, bool strings_only) {
  LogBuilder log;
  for (int i = 0; i < records; ++i) log.Append(Bytes().Append(one.bytes()));
  NullSink sink;
  for (auto _ : state) {
    ReportLine line(sink);
    MemorySource source(log.bytes());
    LogReader reader(source);
    benchmark::DoNotOptimize(RunTextReport(reader, line, strings_only));
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * records);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * log.bytes().size()));
}

// A record with only its leading word: the frame and the name are all of it.
void BM_FrameAndName(benchmark::State& state) {
  LogBuilder one;
  one.Record(0x00000001, 0x00011A20, kKeQueryPerformanceCounter, 0x000000F4);
  RunRecords(state, one, 10000, false);
}
BENCHMARK(BM_FrameAndName);

// The most common record: a default-argument call with a few words.
void BM_SmallRecord(benchmark::State& state) {
  LogBuilder one;
  one.Record(0x00000002, 0x00012C44, kExAllocatePoolWithTag, 0x000000F4,
             Words({0x00000240, 0x6E6F7346, 0xD004FE30}));
  RunRecords(state, one, 10000, false);
}
BENCHMARK(BM_SmallRecord);

// A handle call whose arguments are walked one by one, with an enumeration.
void BM_HandleRecord(benchmark::State& state) {
  LogBuilder one;
  one.Record(0x00000003, 0x00015280, kNtQueryInformationFile, 0x000000F4,
             Words({0x000000AC, 0xD004FE28, 0xD004FD40, 0x00000018, 0x00000005}));
  RunRecords(state, one, 10000, false);
}
BENCHMARK(BM_HandleRecord);

// A file call with object attributes, a counted string and a path, in both modes.
void BM_FileRecord(benchmark::State& state) {
  LogBuilder one;
  one.Record(0x00000004, 0x00015200, kNtCreateFile, 0x000000F4,
             Words({0xD004FE30, 0xC0100080, 0xD004FE20, 0xD004FE28, 0, 0x00000080, 0x00000001,
                    0x00000001, 0x00000060}))
      .ObjectAttributesBlocks(0xD004FE18, 0x0003C280, "D:\\media\\textures\\title.xpr");
  RunRecords(state, one, 10000, state.range(0) != 0);
}
BENCHMARK(BM_FileRecord)->ArgName("strings_only")->Arg(0)->Arg(1);

// The summary of file calls, their paths counted in the string table: 4,096
// paths of a game's files, or 4,096 paths made to fall on one hash in a
// string hash of a fixed multiply and shift (colliding_strings.h).
void BM_SummaryStrings(benchmark::State& state) {
  constexpr int kBits = 12;
  constexpr size_t kRecords = 20000;
  std::vector<uint8_t> log;
  if (state.range(0) == 0) {
    LogBuilder files;
    for (size_t i = 0; i < kRecords; ++i) {
      files.Record(0x00000004, 0x00015200, kNtDeleteFile, 0x000000F4, Words({0xD004FE30}))
          .ObjectAttributesBlocks(0xD004FE18, 0x0003C280,
                                  "D:\\media\\textures\\level" + std::to_string(i % 4096) + ".xpr");
    }
    log = files.bytes();
  } else {
    log = CollidingStringsLog(kBits, kRecords);
  }
  for (auto _ : state) {
    MemorySource source(log);
    LogReader reader(source);
    SummaryOutput summary(false);
    benchmark::DoNotOptimize(RunRecordLoop(reader, summary, LoopOptions{}));
    benchmark::DoNotOptimize(summary.strings().listed());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kRecords));
}
BENCHMARK(BM_SummaryStrings)->ArgName("colliding")->Arg(0)->Arg(1);

// The files view filled over the bench's mixed log (Arg 1), against the
// summary's pass over it (Arg 0), which reads the same strings: what the
// view costs a record.
void BM_FilesView(benchmark::State& state) {
  std::vector<uint8_t> log;
  BenchLogGenerator generator(BenchProfile::kMixed);
  generator.AppendRecords(size_t{16} << 20, log);
  for (auto _ : state) {
    MemorySource source(log);
    LogReader reader(source);
    if (state.range(0) == 0) {
      SummaryOutput summary(false);
      benchmark::DoNotOptimize(RunRecordLoop(reader, summary, LoopOptions{}));
    } else {
      FileActivity files;
      FileFactsOutput out(files);
      benchmark::DoNotOptimize(RunRecordLoop(reader, out, LoopOptions{}));
      benchmark::DoNotOptimize(files.rows().size());
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * generator.records()));
}
BENCHMARK(BM_FilesView)->ArgName("files")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A database of the bench's mixed log: its rows prepared and stored nowhere
// (Arg 0), and stored by SQLite in a file, indexes and commit included
// (Arg 1): what SQLite itself costs a record.
void BM_DatabaseRows(benchmark::State& state) {
  std::vector<uint8_t> log;
  BenchLogGenerator generator(BenchProfile::kMixed);
  generator.AppendRecords(size_t{16} << 20, log);
  LoopOptions options;
  options.verbose = true;
  for (auto _ : state) {
    MemorySource source(log);
    LogReader reader(source);
    uint64_t records_read = 0;
    options.records_so_far = &records_read;
    if (state.range(0) == 0) {
      NullDatabaseWriter writer;
      auto rows = std::make_unique<DatabaseRows>(writer, records_read);
      benchmark::DoNotOptimize(RunRecordLoop(reader, *rows, options));
      rows->StoreFiles();
      benchmark::DoNotOptimize(writer.bytes);
    } else {
#ifdef CALLSIFT_HAVE_SQLITE
      char path[] = "/tmp/callsift-bench-XXXXXX";
      const int fd = ::mkstemp(path);
      ::close(fd);
      SqliteDatabase database;
      if (!database.Open(path)) state.SkipWithError(database.error().c_str());
      auto rows = std::make_unique<DatabaseRows>(database, records_read);
      RunEnd end;
      end.loop = RunRecordLoop(reader, *rows, options);
      if (!rows->StoreFiles() || !database.Finish({}, end)) {
        state.SkipWithError(database.error().c_str());
      }
      ::unlink(path);
#else
      state.SkipWithError("built without SQLite");
#endif
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * generator.records()));
}
BENCHMARK(BM_DatabaseRows)->ArgName("sqlite")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace callsift

// Each whole-record pass gets a fresh reader and line, as a run of callsift
// does; keeping freed buffers in the heap stops every pass from paying the
// page faults of a first touch again.
int main(int argc, char** argv) {
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
