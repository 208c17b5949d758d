// The sink that writes on its own thread must write what a plain sink
// writes, in the same writes, and end at a failed write as a plain sink does.
#include "output/threaded_sink.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bench_log.h"
#include "driver/callsift.h"
#include "output/report_line.h"
#include "test_support.h"

namespace callsift {
namespace {

// Keeps every write apart; can be made slow, fail from its Nth write on, or
// hold its first write until let go.
class RecordingSink : public OutputSink {
 public:
  bool Write(const char* data, size_t size) override {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      gate_open_.wait(lock, [this] { return open_; });
    }
    if (delay.count() > 0) std::this_thread::sleep_for(delay);
    ++calls;
    if (fail_from != 0 && calls >= fail_from) {
      error_ = EIO;
      return false;
    }
    writes.emplace_back(data, size);
    return true;
  }
  int error() const override { return error_; }

  void Hold() { open_ = false; }
  void LetGo() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      open_ = true;
    }
    gate_open_.notify_all();
  }

  std::vector<std::string> writes;
  std::atomic<int> calls{0};
  int fail_from = 0;  // 0: never
  std::chrono::microseconds delay{0};

 private:
  std::mutex mutex_;
  std::condition_variable gate_open_;
  bool open_ = true;
  int error_ = 0;
};

// Fills `line` with about `lines` lines of varied length, a few far longer
// than the buffer, some shown early as live input would, and flushes it.
// Gives false at the first failure the line reports.
bool FillLines(ReportLine& line, int lines) {
  for (int i = 0; i < lines; ++i) {
    if (i % 5000 == 1234) {
      line.AppendText(std::string(ReportLine::kFlushSize + 77 * i % 1000, 'L'));
    } else {
      line.AppendText("record " + std::to_string(i) + std::string(i % 97, '.'));
    }
    if (i % 3001 == 7) {
      // The live-input flush in the middle of a record.
      if (!line.WriteFinished()) return false;
    }
    line.AppendChar('\n');
    if (!line.KeepLine()) return false;
  }
  line.AppendText("a last line, not yet kept");
  return line.Flush();
}

TEST(ThreadedSinkTest, MakesTheSameWritesAsAPlainSinkThroughASlowWriter) {
  constexpr int kLines = 60000;  // about 7 MiB, with outsized lines
  RecordingSink plain;
  {
    ReportLine line(plain);
    ASSERT_TRUE(FillLines(line, kLines));
  }
  RecordingSink slow;
  slow.delay = std::chrono::milliseconds(3);
  {
    ThreadedSink threaded(slow);
    ReportLine line(threaded);
    ASSERT_TRUE(FillLines(line, kLines));
    // Flush has waited for the writer: everything is out now.
    EXPECT_EQ(slow.writes.size(), plain.writes.size());
  }
  ASSERT_GT(plain.writes.size(), 8u);
  EXPECT_TRUE(slow.writes == plain.writes) << "the writes differ in size, order or bytes";
}

TEST(ThreadedSinkTest, AFailedWriteEndsTheWritingAndIsReportedWithItsError) {
  constexpr int kLines = 60000;
  for (const int fail_from : {1, 2, 3, 6}) {
    SCOPED_TRACE("failing from write " + std::to_string(fail_from));
    RecordingSink plain;
    plain.fail_from = fail_from;
    {
      ReportLine line(plain);
      EXPECT_FALSE(FillLines(line, kLines));
    }
    RecordingSink inner;
    inner.fail_from = fail_from;
    inner.delay = std::chrono::milliseconds(1);
    ThreadedSink threaded(inner);
    {
      ReportLine line(threaded);
      EXPECT_FALSE(FillLines(line, kLines));
    }
    // Nothing is tried after the failed write; what came before it is the
    // plain sink's.
    EXPECT_EQ(inner.calls, fail_from);
    EXPECT_TRUE(inner.writes == plain.writes);
    EXPECT_EQ(threaded.error(), EIO);
    EXPECT_FALSE(threaded.Drain());
    EXPECT_FALSE(threaded.Write("x", 1));
    EXPECT_EQ(inner.calls, fail_from);
  }
}

TEST(ThreadedSinkTest, KeepsAtMostThreeBlocksOutWhileTheWriterIsStuck) {
  constexpr size_t kBlockSize = 1000;
  RecordingSink inner;
  inner.Hold();
  ThreadedSink threaded(inner);
  std::atomic<int> handed{0};
  std::set<const char*> blocks_seen;
  std::thread filler([&] {
    OutputBlock block = threaded.SpareBlock(kBlockSize);
    for (int i = 0; i < 10; ++i) {
      blocks_seen.insert(block.data());
      block.data()[0] = static_cast<char>('a' + i);
      threaded.HandOver(std::move(block), 0, 1);
      ++handed;
      block = threaded.SpareBlock(kBlockSize);
    }
  });
  // One block in the stuck write and two waiting; then the filler waits too.
  for (int waited = 0; handed < 3 && waited < 5000; waited += 10) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(handed, 3);
  inner.LetGo();
  filler.join();
  EXPECT_TRUE(threaded.Drain());
  std::string order;
  for (const std::string& write : inner.writes) order += write;
  EXPECT_EQ(order, "abcdefghij");
  EXPECT_LE(blocks_seen.size(), ThreadedSink::kBlocksOut);
}

TEST(ThreadedSinkTest, WritesWhatWasHandedOverBeforeItGoes) {
  RecordingSink inner;
  inner.delay = std::chrono::milliseconds(20);
  {
    ThreadedSink threaded(inner);
    for (const char* text : {"one ", "two ", "three"}) {
      OutputBlock block = threaded.SpareBlock(64);
      const std::string_view view(text);
      std::copy(view.begin(), view.end(), block.data() + 8);
      threaded.HandOver(std::move(block), 8, 8 + view.size());
    }
  }
  EXPECT_EQ(inner.writes, (std::vector<std::string>{"one ", "two ", "three"}));
}

// A generated log whose report is several MiB, so that it takes many blocks.
std::string GeneratedLogFile(const TempDir& dir) {
  BenchLogGenerator generator(BenchProfile::kMixed, 5);
  std::vector<uint8_t> log;
  generator.AppendRecords(3 << 20, log);
  return dir.Write("generated.calllog", log);
}

// The report of `log` with the options in `args`, written in process into
// a string, with no thread.
std::string ReportInProcess(std::vector<std::string> args, const std::string& log) {
  args.push_back(log);
  std::vector<const char*> argv;
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  StringSink out;
  StringSink err;
  EXPECT_EQ(RunCallsift(argv, out, err), 0) << err.text;
  return out.text;
}

TEST(ThreadedSinkTest, ReportsIntoAFileOrAPipeReadAsTheSingleThreadedOnes) {
  TempDir dir;
  const std::string log = GeneratedLogFile(dir);
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{}, std::vector<std::string>{"--format=json"},
        std::vector<std::string>{"--offsets"}}) {
    const std::string expected = ReportInProcess(options, log);
    ASSERT_GT(expected.size(), 4 * ReportLine::kFlushSize);

    std::vector<std::string> args = options;
    args.push_back(log);
    const ExeRun into_file = RunCallsiftExe(args);  // standard output is a file
    EXPECT_EQ(into_file.status, 0) << into_file.err;
    EXPECT_TRUE(into_file.raw_out == expected) << "standard output into a file differs";

    std::vector<std::string> with_o = options;
    with_o.insert(with_o.begin(), {"-o", dir.path() + "/report"});
    EXPECT_EQ(ReportInProcess(with_o, log), "");
    const std::vector<uint8_t> written = ReadFileBytes(dir.path() + "/report");
    EXPECT_TRUE(std::string(written.begin(), written.end()) == expected) << "-o differs";

#ifndef _WIN32
    std::string command = CALLSIFT_EXE;
    for (const std::string& arg : args) command += " '" + arg + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string through_pipe;
    char buffer[1 << 16];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
      through_pipe.append(buffer, got);
    }
    EXPECT_EQ(::pclose(pipe), 0);
    EXPECT_TRUE(through_pipe == expected) << "the report through a pipe differs";
#endif
  }
}

TEST(ThreadedSinkTest, AFullDeviceInTheMiddleOfALongReportGivesTheUsualMessage) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no device that is always full, like /dev/full";
#endif
  TempDir dir;
  const std::string log = GeneratedLogFile(dir);
  for (const char* format : {"--format=text", "--format=json"}) {
    const ExeRun run = RunCallsiftExe({format, log}, "/dev/full");
    EXPECT_EQ(run.err,
              "callsift: cannot write the report: No space left on device; it is incomplete\n");
    EXPECT_EQ(run.status, 1);
    const ExeRun into_o = RunCallsiftExe({format, "-o", "/dev/full", log});
    EXPECT_EQ(into_o.err,
              "callsift: cannot write '/dev/full': No space left on device; the report in it is "
              "incomplete\n");
    EXPECT_EQ(into_o.status, 1);
  }
}

}  // namespace
}  // namespace callsift
