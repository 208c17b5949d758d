// What callsift does differently on a terminal: the progress line of a long
// run on standard error, and control bytes in strings shown as \xHH on
// standard output. The runs of the executable use a real pseudo-terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#endif

#include "bench_log.h"
#include "call_ordinals.h"
#include "cli/progress_source.h"
#include "decode/call_log.h"
#include "output/output_sink.h"
#include "test_support.h"

namespace callsift {
namespace {

constexpr char kEraseLine[] = "\r\x1b[K";

// Whether `text` is "\rcallsift: X MB of Y MB (P%), N records, R MB/s" and an
// erase to the end of the line, and no more.
bool IsProgressLine(const std::string& text) {
  double offset = 0;
  double size = 0;
  int per_cent = 0;
  double rate = 0;
  int used = 0;
  const int fields =
      std::sscanf(text.c_str(), "\rcallsift: %lf MB of %lf MB (%d%%), %*[0-9,] records, %lf MB/s%n",
                  &offset, &size, &per_cent, &rate, &used);
  // A blank in the format matches any run of white space, "\r" included.
  return text.rfind("\rcallsift: ", 0) == 0 && fields == 4 &&
         text.substr(static_cast<size_t>(used)) == "\x1b[K" && offset >= 0 && offset <= size &&
         per_cent >= 0 && per_cent <= 100 && rate >= 0;
}

TEST(ProgressTextTest, ShowsHowFarHowManyAndHowFast) {
  struct Case {
    uint64_t offset;
    std::optional<uint64_t> size;
    uint64_t records;
    double rate;
    std::string text;
  };
  const Case cases[] = {
      {0, 268'435'462, 0, 0, "callsift: 0.0 MB of 268.4 MB (0%), 0 records, 0.0 MB/s"},
      {134'217'728, 268'435'462, 1'234'567, 310.26,
       "callsift: 134.2 MB of 268.4 MB (49%), 1,234,567 records, 310.3 MB/s"},
      {268'435'462, 268'435'462, 5'621'370, 98.0,
       "callsift: 268.4 MB of 268.4 MB (100%), 5,621,370 records, 98.0 MB/s"},
      {5'000, 0, 3, 1.0, "callsift: 0.0 MB of 0.0 MB (100%), 3 records, 1.0 MB/s"},
      {12'345'678, std::nullopt, 42, 12.5, "callsift: 12.3 MB, 42 records, 12.5 MB/s"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProgressText(c.offset, c.size, c.records, c.rate), c.text) << c.text;
  }
}

TEST(ProgressSourceTest, DrawsAtMostEveryQuarterSecondAndErasesOnce) {
  const std::vector<uint8_t> bytes(10'000, 0xAB);
  MemorySource memory(bytes);
  StringSink screen;
  uint64_t records = 7;
  ProgressSource progress(memory, screen, records, std::chrono::milliseconds(0));
  EXPECT_EQ(progress.size(), std::optional<uint64_t>(10'000));
  ASSERT_TRUE(progress.Seek(2'000));
  uint8_t buffer[1'000];
  ASSERT_EQ(progress.Read(buffer, sizeof buffer), 1'000);
  // The offset counts the bytes passed over; the live count is read as it is.
  EXPECT_TRUE(IsProgressLine(screen.text)) << screen.text;
  EXPECT_EQ(screen.text.rfind("\rcallsift: 0.0 MB of 0.0 MB (30%), 7 records, ", 0), 0u)
      << screen.text;
  // Reads that follow at once draw nothing new.
  const std::string drawn = screen.text;
  while (progress.Read(buffer, sizeof buffer) > 0) {
  }
  EXPECT_EQ(screen.text, drawn);
  progress.Clear();
  EXPECT_EQ(screen.text, drawn + kEraseLine);
  // Once cleared, the line stays away.
  progress.Clear();
  ASSERT_TRUE(progress.Seek(0));
  ASSERT_EQ(progress.Read(buffer, sizeof buffer), 1'000);
  EXPECT_EQ(screen.text, drawn + kEraseLine);
}

TEST(ProgressSourceTest, AShortRunShowsNothing) {
  const std::vector<uint8_t> bytes(10'000, 0xAB);
  MemorySource memory(bytes);
  StringSink screen;
  uint64_t records = 0;
  ProgressSource progress(memory, screen, records, std::chrono::seconds(60));
  uint8_t buffer[1'000];
  while (progress.Read(buffer, sizeof buffer) > 0) {
  }
  progress.Clear();
  EXPECT_EQ(screen.text, "");
}

#ifndef _WIN32

enum class OnTerminal { kNeither, kOutput, kError, kBoth };

// Where standard output goes when it is not the terminal.
enum class OutputTo { kFile, kPipe, kNullDevice };

struct TerminalRun {
  std::string screen;  // what the pseudo-terminal received
  std::string out;     // standard output, when it went to a file or a pipe
  std::string err;     // standard error, when it went to a file
  int status = -1;     // the exit status, or 128 and the signal that ended it
};

// The callsift executable running with the streams named by `on_terminal`
// on a raw pseudo-terminal (no "\n" to "\r\n") and the others in files, or
// standard output as `out_to` says. Standard input is `input` when given.
// When `progress_after_ms` is given, CALLSIFT_PROGRESS_AFTER_MS is set to it.
class TerminalChild {
 public:
  TerminalChild(const std::vector<std::string>& args, OnTerminal on_terminal, OutputTo out_to,
                const char* progress_after_ms, int input = -1)
      : out_path_(dir_.path() + "/out"), err_path_(dir_.path() + "/err") {
    struct termios raw {};
    cfmakeraw(&raw);
    int slave = -1;
    if (::openpty(&master_, &slave, nullptr, &raw, nullptr) != 0) {
      ADD_FAILURE() << "openpty failed: errno " << errno;
      return;
    }
    const bool out_on_terminal =
        on_terminal == OnTerminal::kOutput || on_terminal == OnTerminal::kBoth;
    const bool err_on_terminal =
        on_terminal == OnTerminal::kError || on_terminal == OnTerminal::kBoth;
    int out_pipe[2] = {-1, -1};
    if (!out_on_terminal && out_to == OutputTo::kPipe && ::pipe(out_pipe) != 0) {
      ADD_FAILURE() << "pipe failed: errno " << errno;
    }
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(master_);
      int out = slave;
      if (!out_on_terminal) {
        out = out_to == OutputTo::kPipe ? out_pipe[1]
              : out_to == OutputTo::kNullDevice
                  ? ::open("/dev/null", O_WRONLY)
                  : ::open(out_path_.c_str(), O_WRONLY | O_CREAT, 0600);
      }
      const int err = err_on_terminal ? slave : ::open(err_path_.c_str(), O_WRONLY | O_CREAT, 0600);
      if (input >= 0) ::dup2(input, 0);
      ::dup2(out, 1);
      ::dup2(err, 2);
      if (progress_after_ms != nullptr) {
        ::setenv("CALLSIFT_PROGRESS_AFTER_MS", progress_after_ms, 1);
      } else {
        ::unsetenv("CALLSIFT_PROGRESS_AFTER_MS");
      }
      std::vector<char*> argv;
      argv.push_back(const_cast<char*>(CALLSIFT_EXE));
      for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
      argv.push_back(nullptr);
      ::execv(CALLSIFT_EXE, argv.data());
      ::_exit(127);
    }
    ::close(slave);
    if (out_pipe[1] >= 0) ::close(out_pipe[1]);
    out_pipe_ = out_pipe[0];
  }
  ~TerminalChild() {
    if (master_ >= 0) ::close(master_);
    if (out_pipe_ >= 0) ::close(out_pipe_);
    if (pid_ > 0 && !waited_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  TerminalChild(const TerminalChild&) = delete;
  TerminalChild& operator=(const TerminalChild&) = delete;

  // Takes what the terminal and the output pipe receive until `done` holds
  // for the screen, or the terminal's other end has gone (Linux then
  // reports EIO), or `limit` has passed. Gives whether `done` held.
  template <typename Done>
  bool ReadUntil(Done done, std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done(run_.screen)) {
      if (master_ < 0) return false;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      struct pollfd fds[2] = {{master_, POLLIN, 0}, {out_pipe_, POLLIN, 0}};
      const int ready = ::poll(fds, out_pipe_ >= 0 ? 2 : 1, static_cast<int>(left.count()));
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) return false;
      char buffer[65536];
      if (out_pipe_ >= 0 && fds[1].revents != 0) {
        const ssize_t got = ::read(out_pipe_, buffer, sizeof buffer);
        if (got > 0) {
          run_.out.append(buffer, static_cast<size_t>(got));
        } else if (got == 0 || errno != EINTR) {
          ::close(out_pipe_);
          out_pipe_ = -1;
        }
      }
      if (fds[0].revents != 0) {
        const ssize_t got = ::read(master_, buffer, sizeof buffer);
        if (got > 0) {
          run_.screen.append(buffer, static_cast<size_t>(got));
        } else if (got == 0 || errno != EINTR) {
          ::close(master_);
          master_ = -1;
        }
      }
    }
    return true;
  }

  // Takes everything up to the end, then waits for the child.
  TerminalRun Finish() {
    EXPECT_TRUE(ReadUntil([](const std::string&) { return false; }) || master_ < 0)
        << "callsift did not end";
    while (out_pipe_ >= 0) {
      char buffer[65536];
      const ssize_t got = ::read(out_pipe_, buffer, sizeof buffer);
      if (got > 0) {
        run_.out.append(buffer, static_cast<size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        ::close(out_pipe_);
        out_pipe_ = -1;
      }
    }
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
  TempDir dir_;
  std::string out_path_;
  std::string err_path_;
  int master_ = -1;
  int out_pipe_ = -1;
  pid_t pid_ = -1;
  bool waited_ = false;
  TerminalRun run_;
};

TerminalRun RunOnTerminal(const std::vector<std::string>& args, OnTerminal on_terminal,
                          const char* progress_after_ms = nullptr,
                          OutputTo out_to = OutputTo::kFile) {
  TerminalChild child(args, on_terminal, out_to, progress_after_ms);
  return child.Finish();
}

// Every line drawn on `screen` is a progress line, and the last thing written
// before `tail` erases it.
void ExpectProgressLines(const std::string& screen, const std::string& tail,
                         const std::string& name) {
  const std::string end = kEraseLine + tail;
  ASSERT_GE(screen.size(), end.size()) << name;
  EXPECT_EQ(screen.substr(screen.size() - end.size()), end) << name;
  const std::string lines = screen.substr(0, screen.size() - end.size());
  EXPECT_FALSE(lines.empty()) << name;
  for (size_t at = 0; at < lines.size();) {
    const size_t next = std::min(lines.find('\r', at + 1), lines.size());
    EXPECT_TRUE(IsProgressLine(lines.substr(at, next - at)))
        << name << ": " << lines.substr(at, next - at);
    at = next;
  }
}

#endif  // _WIN32

TEST(TerminalTest, AReportToAFileShowsItsProgressOnTheTerminalOfStandardError) {
#ifdef _WIN32
  GTEST_SKIP() << "needs a POSIX pseudo-terminal";
#else
  // About 2 MiB: several block reads, so the line is drawn during the run.
  std::vector<uint8_t> bytes;
  BenchLogGenerator(BenchProfile::kMixed).AppendRecords(size_t{2} << 20, bytes);
  TempDir dir;
  const std::string whole = dir.Write("whole", bytes);
  const ExeRun reference = RunCallsiftExe({whole});
  ASSERT_EQ(reference.status, 0);
  ASSERT_EQ(reference.err, "");
  // The same records, then a word that is not a call ordinal.
  const std::vector<uint8_t> ordinal_0_tail =
      LogBuilder().Append(Bytes().Append(bytes)).Record(1, 2, 0, 3).bytes();
  const std::string stopped = dir.Write("stopped", ordinal_0_tail);
  const std::string note = "callsift: stopped at offset 0x" +
                           [&] {
                             char hex[16];
                             std::snprintf(hex, sizeof hex, "%08zX", bytes.size());
                             return std::string(hex);
                           }() +
                           ": 0x00000000 is not a kernel call ordinal (1 to 371); the last 20 "
                           "bytes of the log are not reported\n";

  struct Case {
    const char* name;
    std::vector<std::string> args;
    OnTerminal on_terminal;
    const char* progress_after_ms;
    bool progress;
    std::string tail;  // written after the line is erased
    OutputTo out_to = OutputTo::kFile;
  };
  const Case cases[] = {
      {"progress", {whole}, OnTerminal::kError, "0", true, ""},
      {"the note follows the erased line", {stopped}, OnTerminal::kError, "0", true, note},
      {"-q leaves only the line", {"-q", stopped}, OnTerminal::kError, "0", true, ""},
      {"--no-progress", {"--no-progress", whole}, OnTerminal::kError, "0", false, ""},
      {"a run shorter than the wait", {whole}, OnTerminal::kError, "60000", false, ""},
      {"standard error in a file", {whole}, OnTerminal::kNeither, "0", false, ""},
      // Beside a report that another program reads, the line would be in
      // its way (a pager draws on the same terminal).
      {"a report into a pipe", {whole}, OnTerminal::kError, "0", false, "", OutputTo::kPipe},
      {"a report into /dev/null",
       {whole},
       OnTerminal::kError,
       "0",
       true,
       "",
       OutputTo::kNullDevice},
  };
  for (const Case& c : cases) {
    const TerminalRun run = RunOnTerminal(c.args, c.on_terminal, c.progress_after_ms, c.out_to);
    EXPECT_EQ(run.status, 0) << c.name;
    const std::string report = c.out_to == OutputTo::kNullDevice ? "" : reference.out;
    EXPECT_TRUE(run.out == report) << c.name << ": the report differs";
    if (c.progress) {
      ExpectProgressLines(run.screen, c.tail, c.name);
    } else {
      EXPECT_EQ(run.screen, "") << c.name;
      EXPECT_EQ(run.err, c.tail) << c.name;
    }
  }

  // A report on the terminal itself has no progress line beside it.
  const TerminalRun both = RunOnTerminal({whole}, OnTerminal::kBoth, "0");
  EXPECT_EQ(both.status, 0);
  EXPECT_EQ(both.screen.find("\x1b[K"), std::string::npos);
  EXPECT_EQ(both.screen.size(), reference.out.size());
#endif
}

TEST(TerminalTest, AnInterruptErasesTheProgressLineAndEndsTheRunAsTheSignalWould) {
#ifdef _WIN32
  GTEST_SKIP() << "needs POSIX signals and a pseudo-terminal";
#else
  // A writer that sends some records and then keeps the pipe open: callsift
  // waits for more with its progress line drawn.
  std::vector<uint8_t> records;
  BenchLogGenerator(BenchProfile::kMixed).AppendRecords(size_t{64} << 10, records);
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int signal_number;
    bool progress;
  };
  const Case cases[] = {
      {"SIGINT", {"-"}, SIGINT, true},
      {"SIGTERM", {"-"}, SIGTERM, true},
      {"SIGTERM, summary", {"-c", "-"}, SIGTERM, true},
      {"SIGINT without a line", {"--no-progress", "-"}, SIGINT, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int input[2];
    ASSERT_EQ(::pipe(input), 0);
    TerminalChild child(c.args, OnTerminal::kError, OutputTo::kFile, "0", input[0]);
    ::close(input[0]);
    ASSERT_EQ(::write(input[1], records.data(), records.size()),
              static_cast<ssize_t>(records.size()));
    if (c.progress) {
      ASSERT_TRUE(child.ReadUntil(
          [](const std::string& screen) { return screen.find("\x1b[K") != std::string::npos; }));
    } else {
      // Nothing shows; give the run time to read what was sent.
      EXPECT_FALSE(child.ReadUntil([](const std::string& screen) { return !screen.empty(); },
                                   std::chrono::milliseconds(300)));
    }
    ASSERT_EQ(::kill(child.pid(), c.signal_number), 0);
    const TerminalRun run = child.Finish();
    ::close(input[1]);
    EXPECT_EQ(run.status, 128 + c.signal_number);
    if (c.progress) {
      // A pipe has no size: "callsift: 0.1 MB, 0 records, 50.9 MB/s", then
      // the line erased as the run's last word.
      EXPECT_TRUE(run.screen.starts_with("\rcallsift: ")) << run.screen;
      EXPECT_NE(run.screen.find(" MB/s\x1b[K"), std::string::npos) << run.screen;
      EXPECT_TRUE(run.screen.ends_with(std::string("\x1b[K") + kEraseLine)) << run.screen;
    } else {
      EXPECT_EQ(run.screen, "");
    }
    EXPECT_EQ(run.err, "");
  }
#endif
}

TEST(TerminalTest, ControlBytesInStringsAreShownAsHexOnlyOnATerminal) {
#ifdef _WIN32
  GTEST_SKIP() << "needs a POSIX pseudo-terminal";
#else
  // A title change, a screen clear, a bell, a carriage return and the one-byte
  // control sequence introducer; backslashes stay as they are.
  const std::string raw =
      "A\x1b]0;title\x07"
      "B\x1b[2J"
      "C\rD\x9b"
      "E\\F\x7f";
  const std::string shown = "A\\x1B]0;title\\x07B\\x1B[2JC\\x0DD\\x9BE\\F\\x7F";
  LogBuilder log;
  log.Record(1, 0x0A0B0C0D, kNtCreateFile, 0x2A,
             Words({0xD0001000, 0x80100000, 0xD0000F00, 0xD0000F10, 0, 0x80, 1, 1, 0x60}))
      .ObjectAttributesBlocks(0xD0000F20, 0xD0000F40, raw);
  TempDir dir;
  const std::string path = dir.Write("log", log.bytes());
  for (const bool strings_only : {false, true}) {
    std::vector<std::string> args = {path};
    if (strings_only) args.insert(args.begin(), "--strings");
    const ExeRun to_file = RunCallsiftExe(args);
    EXPECT_EQ(to_file.status, 0);
    EXPECT_EQ(to_file.out, ReportOf(log.bytes(), strings_only)) << strings_only;
    const size_t at = to_file.out.find(raw);
    ASSERT_NE(at, std::string::npos) << strings_only;

    const TerminalRun on_terminal = RunOnTerminal(args, OnTerminal::kOutput);
    EXPECT_EQ(on_terminal.status, 0);
    std::string expected = to_file.out;
    expected.replace(at, raw.size(), shown);
    EXPECT_EQ(on_terminal.screen, expected) << strings_only;
    EXPECT_EQ(on_terminal.err, "");

    // The terminal is known by the file written, whatever its name.
    for (const char* name : {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"}) {
      SCOPED_TRACE(name);
      std::vector<std::string> to_name = {"-o", name};
      to_name.insert(to_name.end(), args.begin(), args.end());
      const TerminalRun named = RunOnTerminal(to_name, OnTerminal::kOutput);
      EXPECT_EQ(named.status, 0);
      EXPECT_EQ(named.screen, expected) << strings_only;
      EXPECT_EQ(named.err, "");
    }
  }
  // A log's name in a message is shown the same way.
  const std::string name = dir.path() + "/no\x1b]0;title\x07log\x9b";
  const TerminalRun named = RunOnTerminal({name}, OnTerminal::kError);
  EXPECT_EQ(named.status, 1);
  EXPECT_EQ(named.screen, "callsift: cannot open '" + dir.path() +
                              "/no\\x1B]0;title\\x07log\\x9B': No such file or directory\n");
#endif
}

}  // namespace
}  // namespace callsift
