// callsift-diff run as a program, as a user runs it: a log on standard input,
// colour and the progress line on a real pseudo-terminal, -U 0, the message
// on a zstd frame that needs too large a window, and an interrupt; and both
// programs ending their output on a whole line when interrupted.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <tuple>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#endif

#include "bench_log.h"
#include "compression_fixtures.h"
#include "diff/column_text.h"
#include "diff_test_logs.h"
#include "test_support.h"

// A sanitizer's shadow memory cannot live under a limit on the address space.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define CALLSIFT_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
#define CALLSIFT_TEST_SANITIZED 1
#endif
#endif

namespace callsift {
namespace {

#ifndef _WIN32

// Where a standard stream of the program goes.
enum class To { kFile, kTerminal, kPipe };

struct ProgramRun {
  int status = -1;     // the exit status, or 128 and the signal that ended it
  std::string out;     // standard output, from its file or pipe
  std::string err;     // standard error, from its file
  std::string screen;  // what the pseudo-terminal received
};

// One run of `exe` with `args`. Standard input is `in_path` when given;
// standard output and standard error go where `out_to` and `err_to` say,
// the terminal being a raw pseudo-terminal. `env` is set in the child as
// NAME=VALUE, and CALLSIFT_PROGRESS_AFTER_MS and NO_COLOR are cleared unless
// it sets them.
class Program {
 public:
  Program(const char* exe, const std::vector<std::string>& args, To out_to, To err_to,
          const std::vector<std::string>& env = {}, const std::string& in_path = "")
      : out_path_(dir_.path() + "/out"), err_path_(dir_.path() + "/err") {
    struct termios raw {};
    cfmakeraw(&raw);
    int terminal = -1;
    if (::openpty(&master_, &terminal, nullptr, &raw, nullptr) != 0) {
      ADD_FAILURE() << "openpty failed: errno " << errno;
      return;
    }
    int out_pipe[2] = {-1, -1};
    if (out_to == To::kPipe && ::pipe(out_pipe) != 0) ADD_FAILURE() << "pipe failed";
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(master_);
      if (!in_path.empty()) ::dup2(::open(in_path.c_str(), O_RDONLY), 0);
      const int out = out_to == To::kTerminal ? terminal
                      : out_to == To::kPipe   ? out_pipe[1]
                                              : ::open(out_path_.c_str(), O_WRONLY | O_CREAT, 0600);
      const int err =
          err_to == To::kTerminal ? terminal : ::open(err_path_.c_str(), O_WRONLY | O_CREAT, 0600);
      ::dup2(out, 1);
      ::dup2(err, 2);
      ::unsetenv("CALLSIFT_PROGRESS_AFTER_MS");
      ::unsetenv("NO_COLOR");
      for (const std::string& setting : env) {
        const size_t equals = setting.find('=');
        ::setenv(setting.substr(0, equals).c_str(), setting.substr(equals + 1).c_str(), 1);
      }
      std::vector<char*> argv = {const_cast<char*>(exe)};
      for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
      argv.push_back(nullptr);
      ::execv(exe, argv.data());
      ::_exit(127);
    }
    ::close(terminal);
    if (out_pipe[1] >= 0) ::close(out_pipe[1]);
    out_pipe_ = out_pipe[0];
  }
  ~Program() {
    for (const int fd : {master_, out_pipe_}) {
      if (fd >= 0) ::close(fd);
    }
    if (pid_ > 0 && !waited_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // Takes what the terminal and the output pipe receive until `done` holds,
  // both have ended, or a minute has passed. `done` sees the run so far.
  template <typename Done>
  bool ReadUntil(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!done(run_)) {
      if (master_ < 0 && out_pipe_ < 0) return false;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      struct pollfd fds[2] = {{master_, POLLIN, 0}, {out_pipe_, POLLIN, 0}};
      const int ready = ::poll(fds, 2, static_cast<int>(left.count()));
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) return false;
      TakeFrom(fds[0], master_, run_.screen);
      TakeFrom(fds[1], out_pipe_, run_.out);
    }
    return true;
  }

  ProgramRun Finish() {
    EXPECT_TRUE(ReadUntil([](const ProgramRun&) { return false; }) ||
                (master_ < 0 && out_pipe_ < 0))
        << "the program did not end";
    int wait_status = 0;
    ::waitpid(pid_, &wait_status, 0);
    waited_ = true;
    run_.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
    const std::vector<uint8_t> out = ReadFileBytes(out_path_);
    const std::vector<uint8_t> err = ReadFileBytes(err_path_);
    run_.out.append(out.begin(), out.end());
    run_.err.assign(err.begin(), err.end());
    return run_;
  }

  pid_t pid() const { return pid_; }

 private:
  // Reads what `fd` has into `into`; at its end (Linux gives EIO at the end
  // of a terminal whose other side has gone) closes it.
  static void TakeFrom(const pollfd& ready, int& fd, std::string& into) {
    if (fd < 0 || ready.revents == 0) return;
    char buffer[65536];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0) {
      into.append(buffer, static_cast<size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      ::close(fd);
      fd = -1;
    }
  }

  TempDir dir_;
  std::string out_path_;
  std::string err_path_;
  int master_ = -1;
  int out_pipe_ = -1;
  pid_t pid_ = -1;
  bool waited_ = false;
  ProgramRun run_;
};

ProgramRun RunDiff(const std::vector<std::string>& args, To out_to = To::kFile,
                   To err_to = To::kFile, const std::vector<std::string>& env = {},
                   const std::string& in_path = "") {
  Program program(CALLSIFT_DIFF_EXE, args, out_to, err_to, env, in_path);
  return program.Finish();
}

// A small pair of logs that differ in one record.
struct SmallPair {
  SmallPair() {
    std::vector<TestRecord> records = {Allocate(0x1000), Close(0xAC), Allocate(0x2000),
                                       Close(0xB0)};
    old_path = dir.Write("old.calllog", BuildTestLog(records));
    records[2] = Allocate(0x3000);
    new_path = dir.Write("new.calllog", BuildTestLog(records));
  }
  TempDir dir;
  std::string old_path;
  std::string new_path;
};

TEST(DiffProgramTest, EitherLogMayComeFromStandardInput) {
  const SmallPair pair;
  const ProgramRun files = RunDiff({pair.old_path, pair.new_path});
  ASSERT_EQ(files.status, 1);
  ASSERT_NE(files.out, "");
  EXPECT_EQ(files.err, "");
  const ProgramRun old_in = RunDiff({"-", pair.new_path}, To::kFile, To::kFile, {}, pair.old_path);
  const ProgramRun new_in = RunDiff({pair.old_path, "-"}, To::kFile, To::kFile, {}, pair.new_path);
  for (const ProgramRun& run : {old_in, new_in}) {
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, files.out);
    EXPECT_EQ(run.err, "");
  }
  const ProgramRun same = RunDiff({"-", pair.old_path}, To::kFile, To::kFile, {}, pair.old_path);
  EXPECT_EQ(same.status, 0);
  EXPECT_EQ(same.out, "");

  // A directory on standard input cannot be read: nothing of NEW is taken
  // as inserted.
  const ProgramRun directory =
      RunDiff({"-", pair.new_path}, To::kFile, To::kFile, {}, pair.dir.path());
  EXPECT_EQ(directory.status, 2);
  EXPECT_EQ(directory.out, "");
  EXPECT_EQ(directory.err,
            "callsift-diff: cannot read OLD (standard input): Is a directory; nothing of it was "
            "compared\n");
}

TEST(DiffProgramTest, ColourOnATerminalUnlessNoColorIsSet) {
  const SmallPair pair;
  struct Case {
    const char* name;
    std::vector<std::string> options;
    std::vector<std::string> env;
    To out_to;
    bool coloured;
  };
  const Case cases[] = {
      {"a terminal", {}, {}, To::kTerminal, true},
      {"--color=auto", {"--color=auto"}, {}, To::kTerminal, true},
      {"NO_COLOR", {}, {"NO_COLOR=1"}, To::kTerminal, false},
      {"an empty NO_COLOR", {}, {"NO_COLOR="}, To::kTerminal, true},
      {"--color=always over NO_COLOR", {"--color=always"}, {"NO_COLOR=1"}, To::kTerminal, true},
      {"--color=never", {"--color=never"}, {}, To::kTerminal, false},
      {"a file", {}, {}, To::kFile, false},
  };
  const ProgramRun plain = RunDiff({pair.old_path, pair.new_path});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.options;
    args.push_back(pair.old_path);
    args.push_back(pair.new_path);
    const ProgramRun run = RunDiff(args, c.out_to, To::kFile, c.env);
    EXPECT_EQ(run.status, 1);
    const std::string& shown = c.out_to == To::kTerminal ? run.screen : run.out;
    if (c.coloured) {
      EXPECT_NE(shown.find("\x1b[31m-"), std::string::npos) << shown;
      EXPECT_NE(shown.find("\x1b[32m+"), std::string::npos) << shown;
    } else {
      EXPECT_EQ(shown, plain.out);
    }
  }
}

// The widest row of a side-by-side output, and whether a row is cut.
size_t WidestRow(const std::string& text) {
  size_t widest = 0;
  for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
       start = end + 1) {
    widest = std::max(widest, diff::DisplayWidth(text.substr(start, end - start)));
  }
  return widest;
}

TEST(DiffProgramTest, SideBySideWidthAndColourFollowWhereTheOutputGoes) {
  const SmallPair pair;
  // On a terminal, COLUMNS gives the width, and the record lines are cut to
  // their columns.
  const ProgramRun narrow =
      RunDiff({"-y", pair.old_path, pair.new_path}, To::kTerminal, To::kFile, {"COLUMNS=50"});
  EXPECT_EQ(narrow.status, 1);
  EXPECT_EQ(narrow.err, "");
  EXPECT_EQ(WidestRow(narrow.screen.substr(narrow.screen.find('\n') + 1)), 50u) << narrow.screen;
  EXPECT_NE(narrow.screen.find("\x1b[31m"), std::string::npos);
  // A terminal of no known width (an empty COLUMNS is none), and a file
  // whatever COLUMNS says: 160 columns, room for the whole lines of 74.
  const ProgramRun unknown =
      RunDiff({"-y", pair.old_path, pair.new_path}, To::kTerminal, To::kFile, {"COLUMNS="});
  EXPECT_EQ(WidestRow(unknown.screen.substr(unknown.screen.find('\n') + 1)), 78u + 3 + 74)
      << unknown.screen;
  const std::string path = pair.dir.path() + "/out.txt";
  const ProgramRun to_file = RunDiff({"-y", "-o", path, pair.old_path, pair.new_path},
                                     To::kTerminal, To::kFile, {"COLUMNS=50"});
  EXPECT_EQ(to_file.status, 1);
  EXPECT_EQ(to_file.screen, "");
  const std::vector<uint8_t> bytes = ReadFileBytes(path);
  const std::string written(bytes.begin(), bytes.end());
  // Colour auto is off for a file, whatever standard output is.
  EXPECT_EQ(written.find('\x1b'), std::string::npos) << written;
  // The changed pair is widest: its lines with the marks take 78 columns.
  EXPECT_EQ(WidestRow(written.substr(written.find('\n') + 1)), 78u + 3 + 78) << written;
  // The unified text into a file is coloured only when asked.
  const ProgramRun text_to_file =
      RunDiff({"-o", path, pair.old_path, pair.new_path}, To::kTerminal, To::kFile);
  EXPECT_EQ(text_to_file.status, 1);
  const std::vector<uint8_t> text_bytes = ReadFileBytes(path);
  EXPECT_EQ(std::string(text_bytes.begin(), text_bytes.end()),
            RunDiff({pair.old_path, pair.new_path}).out);
}

TEST(DiffProgramTest, NoContextWithUnifiedZero) {
  const SmallPair pair;
  const ProgramRun run = RunDiff({"-U", "0", pair.old_path, pair.new_path});
  EXPECT_EQ(run.status, 1);
  // The changed record alone, from record 3 on each side.
  const size_t hunk = run.out.find("\n@@ -3,1 +3,1 @@");
  ASSERT_NE(hunk, std::string::npos) << run.out;
  const std::string lines = run.out.substr(run.out.find('\n', hunk + 1) + 1);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 2) << lines;
  EXPECT_EQ(lines.rfind("-0x", 0), 0u) << lines;
  EXPECT_NE(lines.find("\n+0x"), std::string::npos) << lines;
  EXPECT_EQ(lines.find("ExAllocatePool(NumberOfBytes=0x00001000)"), std::string::npos);
  EXPECT_EQ(run.err, "");
}

// About 2 MiB of log on each side, differing everywhere: a comparison long
// enough to draw its progress line and to write for a while.
struct LongPair {
  LongPair() {
    std::vector<uint8_t> bytes;
    BenchLogGenerator(BenchProfile::kMixed, 1).AppendRecords(size_t{2} << 20, bytes);
    old_path = dir.Write("old.calllog", bytes);
    bytes.clear();
    BenchLogGenerator(BenchProfile::kMixed, 2).AppendRecords(size_t{2} << 20, bytes);
    new_path = dir.Write("new.calllog", bytes);
  }
  TempDir dir;
  std::string old_path;
  std::string new_path;
};

TEST(DiffProgramTest, TheProgressLineOfAComparisonIntoAFile) {
  const LongPair pair;
  const ProgramRun reference = RunDiff({pair.old_path, pair.new_path});
  ASSERT_EQ(reference.status, 1);
  const std::vector<std::string> at_once = {"CALLSIFT_PROGRESS_AFTER_MS=0"};

  const ProgramRun shown =
      RunDiff({pair.old_path, pair.new_path}, To::kFile, To::kTerminal, at_once);
  EXPECT_EQ(shown.status, 1);
  EXPECT_TRUE(shown.out == reference.out) << "the output differs";
  EXPECT_TRUE(shown.screen.starts_with("\rcallsift-diff: ")) << shown.screen;
  EXPECT_NE(shown.screen.find(" records, "), std::string::npos) << shown.screen;
  EXPECT_TRUE(shown.screen.ends_with("\x1b[K\r\x1b[K")) << shown.screen;

  for (const auto& [name, args, env, out_to] :
       std::vector<std::tuple<const char*, std::vector<std::string>, std::vector<std::string>, To>>{
           {"--no-progress", {"--no-progress", pair.old_path, pair.new_path}, at_once, To::kFile},
           {"output on the terminal", {pair.old_path, pair.new_path}, at_once, To::kTerminal},
           {"a run shorter than the wait",
            {pair.old_path, pair.new_path},
            {"CALLSIFT_PROGRESS_AFTER_MS=60000"},
            To::kFile},
       }) {
    SCOPED_TRACE(name);
    const ProgramRun run = RunDiff(args, out_to, To::kTerminal, env);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.screen.find("\x1b[K"), std::string::npos);
  }
}

TEST(DiffProgramTest, AnInterruptErasesTheProgressLine) {
  // OLD from a pipe that stays open: the comparison waits for more with its
  // line drawn.
  std::vector<uint8_t> records;
  BenchLogGenerator(BenchProfile::kMixed).AppendRecords(size_t{64} << 10, records);
  TempDir dir;
  const std::string new_path = dir.Write("new.calllog", records);
  const std::string fifo = dir.path() + "/old";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const int signal_number : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal_number);
    Program program(CALLSIFT_DIFF_EXE, {"-", new_path}, To::kFile, To::kTerminal,
                    {"CALLSIFT_PROGRESS_AFTER_MS=0"}, fifo);
    const int writer = ::open(fifo.c_str(), O_WRONLY);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::write(writer, records.data(), records.size()),
              static_cast<ssize_t>(records.size()));
    ASSERT_TRUE(program.ReadUntil(
        [](const ProgramRun& run) { return run.screen.find("\x1b[K") != std::string::npos; }));
    ASSERT_EQ(::kill(program.pid(), signal_number), 0);
    const ProgramRun run = program.Finish();
    ::close(writer);
    EXPECT_EQ(run.status, 128 + signal_number);
    EXPECT_TRUE(run.screen.starts_with("\rcallsift-diff: ")) << run.screen;
    EXPECT_TRUE(run.screen.ends_with("\x1b[K\r\x1b[K")) << run.screen;
  }
}

// Output into a pipe that is read slowly: an interrupt comes while a large
// write waits for room. Both programs end their output on a whole line.
TEST(DiffProgramTest, AnInterruptedRunEndsItsOutputOnAWholeLine) {
  const LongPair pair;
  struct Case {
    const char* name;
    const char* exe;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"callsift", CALLSIFT_EXE, {pair.old_path}},
      {"callsift -v", CALLSIFT_EXE, {"-v", pair.old_path}},
      {"callsift-diff", CALLSIFT_DIFF_EXE, {pair.old_path, pair.new_path}},
  };
  for (const Case& c : cases) {
    for (const int signal_number : {SIGINT, SIGTERM}) {
      SCOPED_TRACE(std::string(c.name) + ", signal " + std::to_string(signal_number));
      Program program(c.exe, c.args, To::kPipe, To::kFile);
      // Some output, and a pipe left full behind it.
      ASSERT_TRUE(program.ReadUntil([](const ProgramRun& run) { return run.out.size() > 1000; }));
      ::usleep(100'000);
      ASSERT_EQ(::kill(program.pid(), signal_number), 0);
      const ProgramRun run = program.Finish();
      EXPECT_EQ(run.status, 128 + signal_number);
      ASSERT_FALSE(run.out.empty());
      EXPECT_EQ(run.out.back(), '\n') << "ends with: " << run.out.substr(run.out.size() - 60);
    }
  }
}

// Under a limit on its address space below what two full windows take,
// callsift-diff says it ran out of memory and gives status 2, rather than
// dying of an uncaught exception.
TEST(DiffProgramTest, RunningOutOfMemoryIsTroubleWithAMessage) {
#ifdef CALLSIFT_TEST_SANITIZED
  GTEST_SKIP() << "a sanitizer cannot run under a limit on the address space";
#else
  // Records of 4 to 64 KiB against short ones: each window holds 8 MiB.
  std::vector<uint8_t> bytes;
  BenchLogGenerator(BenchProfile::kRawHeavy).AppendRecords(size_t{4} << 20, bytes);
  TempDir dir;
  const std::string large = dir.Write("large.calllog", bytes);
  bytes.clear();
  BenchLogGenerator(BenchProfile::kMixed).AppendRecords(size_t{4} << 20, bytes);
  const std::string small = dir.Write("small.calllog", bytes);
  const std::string err_path = dir.path() + "/err";
  const pid_t pid = ::fork();
  if (pid == 0) {
    const rlimit limit{20'000 * 1024, 20'000 * 1024};
    ::setrlimit(RLIMIT_AS, &limit);
    ::dup2(::open("/dev/null", O_WRONLY), 1);
    ::dup2(::open(err_path.c_str(), O_WRONLY | O_CREAT, 0600), 2);
    ::execl(CALLSIFT_DIFF_EXE, CALLSIFT_DIFF_EXE, large.c_str(), small.c_str(), nullptr);
    ::_exit(127);
  }
  int wait_status = 0;
  ::waitpid(pid, &wait_status, 0);
  ASSERT_TRUE(WIFEXITED(wait_status)) << "ended by signal " << WTERMSIG(wait_status);
  EXPECT_EQ(WEXITSTATUS(wait_status), 2);
  const std::vector<uint8_t> err = ReadFileBytes(err_path);
  EXPECT_EQ(std::string(err.begin(), err.end()), "callsift-diff: out of memory\n");
#endif
}

#ifdef CALLSIFT_HAVE_ZSTD
// A zstd frame that asks for more than 8 MiB of window is refused, and both
// programs say so: the log, the window, and how to read it instead.
// A log's name in a message on a terminal shows its control bytes as \xHH,
// as callsift's messages do: a name could drive the terminal.
TEST(DiffProgramTest, ALogsNameOnATerminalCannotDriveIt) {
  TempDir dir;
  const std::string plain = dir.Write("plain.calllog", std::vector<uint8_t>{});
  const std::string name = dir.path() + "/no\x1b]0;title\x07log\x9b";
  const std::string shown = "'" + dir.path() + "/no\\x1B]0;title\\x07log\\x9B'";
  Program on_terminal(CALLSIFT_DIFF_EXE, {name, plain}, To::kFile, To::kTerminal);
  const ProgramRun run = on_terminal.Finish();
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.screen, "callsift-diff: cannot open " + shown + ": No such file or directory\n");

  // Into a file the name is written as it is.
  Program into_file(CALLSIFT_DIFF_EXE, {plain, name}, To::kFile, To::kFile);
  const ProgramRun filed = into_file.Finish();
  EXPECT_EQ(filed.status, 2);
  EXPECT_EQ(filed.err, "callsift-diff: cannot open '" + name + "': No such file or directory\n");
}

TEST(DiffProgramTest, AZstdWindowTooLargeIsNamedByBothPrograms) {
  std::vector<uint8_t> log;
  BenchLogGenerator(BenchProfile::kMixed).AppendRecords(size_t{16} << 10, log);
  TempDir dir;
  const std::string wide = dir.Write("wide.calllog.zst", ZstdOf(log, false, /*window_log=*/24));
  const std::string plain = dir.Write("plain.calllog", log);
  struct Case {
    const char* name;
    const char* exe;
    std::vector<std::string> args;
    int status;
    std::string names;  // how the message names the log
  };
  const Case cases[] = {
      {"callsift", CALLSIFT_EXE, {wide}, 1, "'" + wide + "'"},
      {"callsift-diff OLD", CALLSIFT_DIFF_EXE, {wide, plain}, 2, "OLD '" + wide + "'"},
      {"callsift-diff NEW", CALLSIFT_DIFF_EXE, {plain, wide}, 2, "NEW '" + wide + "'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Program program(c.exe, c.args, To::kFile, To::kFile);
    const ProgramRun run = program.Finish();
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.err.find(c.names), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("window"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("8 MiB"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("zstd -dc"), std::string::npos) << run.err;
    // Nothing past the frame is taken as inserted or deleted.
    if (c.exe == std::string(CALLSIFT_DIFF_EXE)) {
      EXPECT_EQ(run.out, "");
    }
  }
}
#endif  // CALLSIFT_HAVE_ZSTD

#endif  // _WIN32

}  // namespace
}  // namespace callsift
