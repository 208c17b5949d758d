// The executable on the inputs a log comes through: compressed files and
// streams, -o report files, and, on POSIX systems, pipes and FIFOs fed
// while callsift runs, input that never ends, and followed logs that grow,
// shrink and are interrupted. Every wait is a condition with a deadline.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#endif

#include "call_ordinals.h"
#include "compression_fixtures.h"
#include "decode/decompressing_source.h"
#include "demo_log.h"
#include "log_builder.h"
#include "test_support.h"

namespace callsift {
namespace {

using Clock = std::chrono::steady_clock;
// Every wait in the file is bounded by this: a condition is polled until it holds or 20 seconds
// pass, so a callsift that hangs fails its test instead of stalling the suite.
constexpr std::chrono::seconds kDeadline{20};

// Gives bytes [from, to) of `bytes`; callers keep from <= to <= size. For example, Slice(log, 0,
// 13 * 24) gives the first 13 NtClose records, since each record built here takes 24 bytes.
std::vector<uint8_t> Slice(const std::vector<uint8_t>& bytes, size_t from, size_t to) {
  return {bytes.begin() + static_cast<ptrdiff_t>(from), bytes.begin() + static_cast<ptrdiff_t>(to)};
}

// Counts newline characters. The tests use this as the number of report lines, one per record in
// the plain text format; a last line without '\n' is not counted.
size_t LineCount(const std::string& text) {
  return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Makes text of the file's bytes unchanged, so host line ends stay as they were written.
std::string FileText(const std::string& path) {
  const std::vector<uint8_t> bytes = ReadFileBytes(path);
  return {bytes.begin(), bytes.end()};
}

// The report of the plain log, as the executable writes it.
std::string PlainReport(const std::vector<uint8_t>& log, const std::vector<std::string>& options) {
  // The directory and the log file in it last only for this call, which is long enough because
  // RunCallsiftExe has finished by the time it returns.
  TempDir dir;
  std::vector<std::string> args = options;
  args.push_back(dir.Write("plain.calllog", log));
  // Only standard output is kept. The reference report is whatever callsift prints for the
  // untouched log with the same options, so each expectation is the executable's own output and
  // not a stored text.
  return RunCallsiftExe(args).out;
}

// Each case runs in a fresh directory where out.txt already holds 100,000 'x' bytes. A case that
// must not write can then show the old content survived, and a case that writes shows the old file
// was emptied, not partly overwritten.
TEST(OutputFileTest, TheReportGoesToTheFileOnlyWhenItCanAndMayBeWritten) {
  const std::vector<uint8_t> log = BuildDemoLog();
  // The reference must not be empty, or the kReport cases would only check that an empty file was
  // written.
  const std::string report = PlainReport(log, {});
  ASSERT_FALSE(report.empty());
  // What each case leaves on disk. kReport: the report in OUT. kLogUntouched: the log's bytes
  // unchanged. kNoFile: OUT unchanged and no "none" folder made. kOldContent: OUT unchanged.
  enum class Expect { kReport, kLogUntouched, kNoFile, kOldContent };
  struct Case {
    const char* name;
    std::vector<std::string> args;  // LOG, OUT and DIR stand for the paths
    int status;
    std::string message;  // part of standard error; empty for none at all
    Expect expect;
  };
  // Expected statuses: 0 for a written report; 2 when the output is the log itself, even through
  // "./" or through standard input; 1 when the output or the log cannot be opened.
  const std::vector<Case> cases = {
      {"a new file", {"-o", "OUT", "LOG"}, 0, "", Expect::kReport},
      {"an existing longer file is emptied", {"--output=OUT", "LOG"}, 0, "", Expect::kReport},
      {"the log itself", {"-o", "LOG", "LOG"}, 2, "it is the log itself", Expect::kLogUntouched},
      {"the log by another name",
       {"-o", "DIR/./log.calllog", "LOG"},
       2,
       "it is the log itself",
       Expect::kLogUntouched},
      {"the file on standard input",
       {"-o", "LOG", "-"},
       2,
       "it is the log itself",
       Expect::kLogUntouched},
      {"a folder that does not exist",
       {"-o", "DIR/none/out.txt", "LOG"},
       1,
       "cannot write 'DIR/none/out.txt': ",
       Expect::kNoFile},
      {"a folder", {"-o", "DIR", "LOG"}, 1, "cannot write 'DIR': ", Expect::kNoFile},
      {"a log that does not open",
       {"-o", "OUT", "DIR/missing.calllog"},
       1,
       "cannot open",
       Expect::kOldContent},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string log_path = dir.Write("log.calllog", log);
    // Any 'x' left behind would fail the kReport comparison, so this filler shows the file was
    // truncated.
    const std::string out_path = dir.Write("out.txt", std::vector<uint8_t>(100'000, 'x'));
    // Maps placeholders. "LOG" and "OUT" become the two paths, "--output=OUT" gets the output path
    // after "=", and any argument starting with "DIR" has those three letters swapped for the
    // directory, so "DIR/none/out.txt" becomes "<dir>/none/out.txt". Arguments such as "-o" and
    // "-" pass unchanged.
    auto path_of = [&](std::string arg) {
      if (arg == "LOG") return log_path;
      if (arg == "OUT") return out_path;
      if (arg.starts_with("--output=OUT")) return "--output=" + out_path;
      if (arg.starts_with("DIR")) return dir.path() + arg.substr(3);
      return arg;
    };
    std::vector<std::string> args;
    for (const std::string& arg : c.args) args.push_back(path_of(arg));
    // When the last argument is "-", the log file is given as standard input; that is how the
    // "file on standard input" case makes one file both the input and the -o target.
    const ExeRun run = RunCallsiftExe(args, "", c.args.back() == "-" ? log_path : "");
    EXPECT_EQ(run.status, c.status) << run.err;
    // With -o, nothing may reach standard output, not even in the failing cases.
    EXPECT_EQ(run.out, "");
    if (c.message.empty()) {
      EXPECT_EQ(run.err, "");
    } else {
      // The message names the path as it was given.
      std::string message = c.message;
      // Only the first "DIR" is replaced; each message in the table holds at most one.
      if (message.find("DIR") != std::string::npos) {
        message.replace(message.find("DIR"), 3, dir.path());
      }
      EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
    }
    switch (c.expect) {
      case Expect::kReport:
        // The report file is written as host text, so the reference taken from standard output
        // goes through WithHostLineEnds before comparing.
        EXPECT_EQ(FileText(out_path), WithHostLineEnds(report));
        break;
      case Expect::kLogUntouched:
        EXPECT_EQ(ReadFileBytes(log_path), log);
        break;
      case Expect::kNoFile:
        EXPECT_EQ(FileText(out_path), std::string(100'000, 'x'));
        // The run must not create the missing folder in order to place the file.
        EXPECT_FALSE(std::filesystem::exists(PathFromUtf8(dir.path() + "/none")));
        break;
      case Expect::kOldContent:
        EXPECT_EQ(FileText(out_path), std::string(100'000, 'x'));
        break;
    }
  }
}

// Only compression kinds this build cannot read are tried. The expected message depends on which
// other kind, if any, the build does read, and on a build that reads both the test is skipped.
TEST(CompressedLogExeTest, ABuildWithoutALibrarySaysHowToDecompressFirst) {
  struct Case {
    Compression compression;
    std::vector<uint8_t> start;  // only the first bytes are looked at
    std::string message;
  };
  // Each message names the kind found and what the build reads instead, so one table covers builds
  // with zstd only, gzip only or neither.
  const Case cases[] = {
      {Compression::kGzip,
       {0x1F, 0x8B, 0x08, 0x00, 1, 2, 3, 4},
       CanDecompress(Compression::kZstd)
           ? "is gzip-compressed, and this build of callsift reads zstd only"
           : "is gzip-compressed, and this build of callsift reads no compressed logs"},
      {Compression::kZstd,
       {0x28, 0xB5, 0x2F, 0xFD, 1, 2, 3, 4},
       CanDecompress(Compression::kGzip)
           ? "is zstd-compressed, and this build of callsift reads gzip only"
           : "is zstd-compressed, and this build of callsift reads no compressed logs"},
  };
  bool looked = false;
  for (const Case& c : cases) {
    // Kinds this build reads are checked by the next tests. `looked` records whether any case ran,
    // so the test reports a skip instead of passing with nothing checked.
    if (CanDecompress(c.compression)) continue;
    looked = true;
    TempDir dir;
    const std::string path = dir.Write("log.z", c.start);
    const ExeRun run = RunCallsiftExe({path});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    // Only the lead-in to the advice is checked here, not the suggested command that follows it.
    EXPECT_NE(run.err.find("; decompress it first: "), std::string::npos) << run.err;
  }
  if (!looked) GTEST_SKIP() << "this build reads both gzip and zstd";
}

#ifdef CALLSIFT_HAVE_ZLIB

// Each case writes the compressed bytes to a file. It runs callsift either on that path or with
// "-" and the file fed as standard input. The output must equal the plain log's report under the
// same options, with nothing on standard error.
TEST(CompressedLogExeTest, CompressedFilesAndStreamsReportAsThePlainLog) {
  const std::vector<uint8_t> log = BuildDemoLog();
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    bool standard_input;
    std::vector<std::string> options;
  };
  const std::vector<uint8_t> gzip = GzipOf(log);
  std::vector<Case> cases = {
      {"gzip file", gzip, false, {}},
      {"gzip on standard input", gzip, true, {}},
      // Offsets are those of the log, not of the compressed file: 0x325 is
      // where the sample log's 20th record starts.
      {"gzip from an offset, with offsets", gzip, false, {"--offsets", "-s", "325"}},
      {"gzip summary", gzip, true, {"--summary"}},
      {"gzip JSON Lines", gzip, false, {"--format=json"}},
  };
  // 512 zero bytes after the gzip stream must neither change the report nor add a note.
  std::vector<uint8_t> padded = gzip;
  padded.resize(gzip.size() + 512, 0);
  cases.push_back({"gzip with zero padding", padded, false, {}});
#ifdef CALLSIFT_HAVE_ZSTD
  cases.push_back({"zstd file", ZstdOf(log), false, {}});
  cases.push_back({"zstd on standard input, strings only", ZstdOf(log), true, {"--strings"}});
  // The input starts with a skippable frame made by the fixture, followed by the zstd frame of the
  // log, and it comes through standard input.
  std::vector<uint8_t> skippable_first = SkippableFrame(0, {0, 1, 0, 0});
  const std::vector<uint8_t> zstd = ZstdOf(log);
  skippable_first.insert(skippable_first.end(), zstd.begin(), zstd.end());
  cases.push_back({"zstd behind a skippable frame, on standard input", skippable_first, true, {}});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    // Every case uses the name log.gz, zstd included, so the kind must be recognised by content
    // and not by name.
    const std::string path = dir.Write("log.gz", c.file);
    std::vector<std::string> args = c.options;
    args.push_back(c.standard_input ? "-" : path);
    const ExeRun run = RunCallsiftExe(args, "", c.standard_input ? path : "");
    EXPECT_EQ(run.status, 0) << run.err;
    // Options are passed to the reference run as well, so "-s 325" and "--offsets" must mean the
    // same on the compressed and the plain log.
    EXPECT_EQ(run.out, PlainReport(log, c.options));
    EXPECT_EQ(run.err, "");
  }
}

// For each damaged input there must be exactly one line on standard error and the case's status.
// Standard output must be a proper prefix of the plain report: empty when the damage comes before
// any record, non-empty when records were decoded before it.
TEST(CompressedLogExeTest, ADamagedStreamReportsTheRecordsBeforeTheDamageAndFails) {
  const std::vector<uint8_t> log = BuildDemoLog();
  const std::string plain = PlainReport(log, {});
  const std::vector<uint8_t> gzip = GzipOf(log);
  // Only byte 3 of the copy is changed, so the damage is in the header alone and the rest of the
  // stream is intact.
  std::vector<uint8_t> bad_header = gzip;
  if (bad_header.size() > 3) bad_header[3] = 0xE0;  // reserved flag bits
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    std::vector<std::string> options;
    int status;
    std::string message;
    bool some_records;  // records before the damage are reported
  };
  // "cut" keeps the first half of the compressed bytes, and the message gives that count: a
  // 1000-byte stream would be cut at byte 500.
  const Case cases[] = {
      {"cut",
       Slice(gzip, 0, gzip.size() / 2),
       {},
       1,
       "the gzip stream is cut short at byte " + std::to_string(gzip.size() / 2) + " of the file",
       true},
      {"a bad header",
       bad_header,
       {},
       1,
       "a plain log that starts like a gzip stream is read with --decompress=never",
       false},
      // Read as a plain log, the gzip header is no record.
      {"read as plain", gzip, {"--decompress=never"}, 0, "is not a kernel call ordinal", false},
  };
  // Copied into a vector so that a zstd case can be added when the build reads zstd.
  std::vector<Case> all(std::begin(cases), std::end(cases));
#ifdef CALLSIFT_HAVE_ZSTD
  // The frame is named where it starts.
  all.push_back({"a zstd window over 8 MiB",
                 ZstdOf(log, false, 24),
                 {},
                 1,
                 "a zstd frame at byte 0 of the file, 0 bytes into the log needs a window over 8 "
                 "MiB, more than callsift gives; decompress it first: zstd -dc --long=31 ",
                 false});
#endif
  for (const Case& c : all) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::vector<std::string> args = c.options;
    args.push_back(dir.Write("log.gz", c.file));
    const ExeRun run = RunCallsiftExe(args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    // Exactly one line: the failure is reported once, with no second note as the run ends.
    EXPECT_EQ(LineCount(run.err), 1u) << run.err;
    // starts_with also holds for an empty output, so emptiness is checked separately. EXPECT_LT
    // makes sure the report stopped short of its end.
    EXPECT_TRUE(plain.starts_with(run.out));
    EXPECT_EQ(run.out.empty(), !c.some_records) << run.out;
    EXPECT_LT(run.out.size(), plain.size());
  }
}

// The records end at an unknown ordinal before the damage: that is how the
// run ends, however far the reading ahead has got.
TEST(CompressedLogExeTest, AStopBeforeTheDamageEndsTheRunEveryTime) {
  // The fixture's file has records that end at an unknown ordinal, with damage further on in the
  // stream.
  TempDir dir;
  const std::string path = dir.Write("log.gz", GzipDamagedBehindAnUnknownOrdinal());
  // Thirty runs, so that the outcome is checked across many runs and not just one. ASSERT stops at
  // the first run that differs.
  for (int run_number = 0; run_number < 30; ++run_number) {
    SCOPED_TRACE("run " + std::to_string(run_number));
    const ExeRun run = RunCallsiftExe({"-c", path});
    // Status 0: a stop at an unknown ordinal is not a failure of the run, unlike the damaged
    // streams in the test before, and the damage behind it is never mentioned.
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(run.err,
              "callsift: stopped at offset 0x00004E20: 0x0000FFFF is not a kernel call ordinal (1 "
              "to 371); the rest of the input was not read\n");
  }
}

#endif  // CALLSIFT_HAVE_ZLIB

#ifndef _WIN32

// `count` NtClose records, each with header words of its own.
std::vector<uint8_t> CloseRecords(uint32_t first, uint32_t count) {
  LogBuilder log;
  // Fields are derived from i, so the records differ from one another. Each record takes 24 bytes,
  // as later offsets show: two records end at 0x30, and three make 72 bytes.
  for (uint32_t i = first; i < first + count; ++i) {
    log.Record(i, 0x10000 + 0x40 * i, kNtClose, 0xF4, Words({0xA8 + 4 * i}));
  }
  return log.bytes();
}

// A callsift process fed and read by the test: standard input a pipe the
// test writes (or /dev/null), standard output a pipe the test reads,
// standard error a file.
class LiveRun {
 public:
  // If a pipe cannot be made, the object stays without a process, with descriptors at -1. Its
  // reads then give nothing, and Wait finds no process.
  LiveRun(const std::vector<std::string>& args, bool pipe_input) {
    err_path_ = dir_.path() + "/err";
    int in[2] = {-1, -1};
    int out[2] = {-1, -1};
    if ((pipe_input && ::pipe(in) != 0) || ::pipe(out) != 0) {
      ADD_FAILURE() << "pipe failed";
      return;
    }
    // From here on, the child and the parent take different branches; the child ends in execv or
    // _exit and never returns into the test.
    pid_ = ::fork();
    if (pid_ == 0) {
      // The child starts with no blocked signals, whatever mask the test's thread holds. The
      // interrupt tests need SIGINT and SIGTERM to reach callsift.
      sigset_t none;
      sigemptyset(&none);
      ::sigprocmask(SIG_SETMASK, &none, nullptr);
      ::dup2(pipe_input ? in[0] : ::open("/dev/null", O_RDONLY), 0);
      ::dup2(out[1], 1);
      ::dup2(::open(err_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
      // After dup2, the pipe ends are also on descriptors 0 and 1, so the originals are closed. A
      // child holding in[1] or out[0] would keep its own pipes from ever signalling end of file or
      // a gone reader. The `fd > 2` check keeps a standard stream open.
      for (int fd : {in[0], in[1], out[0], out[1]}) {
        if (fd > 2) ::close(fd);
      }
      // argv[0] is the executable's path, and execv needs the array ended by nullptr. Exit status
      // 127 marks an exec that failed.
      std::vector<char*> argv{const_cast<char*>(CALLSIFT_EXE)};
      for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
      argv.push_back(nullptr);
      ::execv(CALLSIFT_EXE, argv.data());
      ::_exit(127);
    }
    // The parent closes the child's ends, the read end of input and the write end of output.
    // Closing input_ then gives callsift end of file, and reading output_ gives 0 once callsift
    // has exited.
    if (pipe_input) {
      ::close(in[0]);
      input_ = in[1];
    }
    ::close(out[1]);
    // Output is non-blocking, so ReadSome can read after a poll timeout without hanging.
    output_ = out[0];
    ::fcntl(output_, F_SETFL, O_NONBLOCK);
  }
  // Input is closed first so that a callsift still reading standard input sees end of file. A
  // process that Wait has not reaped (status_ still -1) is killed and reaped, so no test leaves it
  // running.
  ~LiveRun() {
    if (input_ >= 0) ::close(input_);
    if (pid_ > 0 && status_ < 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (output_ >= 0) ::close(output_);
  }
  // Not copyable: a copy would close the same descriptors and kill the same process a second time.
  LiveRun(const LiveRun&) = delete;
  LiveRun& operator=(const LiveRun&) = delete;

  // Writes to `fd` with SIGPIPE held back, so that a reader that has ended
  // fails the write instead of ending the test. False when it failed.
  static bool WriteTo(int fd, const std::vector<uint8_t>& bytes) {
    // SIGPIPE is blocked for this thread only, so a write to a gone reader returns -1 with EPIPE
    // instead of ending the test.
    sigset_t pipe_signal;
    sigset_t old;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &pipe_signal, &old);
    // A pipe write may take fewer bytes than asked, so the loop goes on from `done`. EINTR
    // retries; any other failure, or a zero write, leaves done short.
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote <= 0) break;
      done += static_cast<size_t>(wrote);
    }
    // A SIGPIPE raised while blocked stays pending. sigtimedwait with no wait takes each pending
    // one, so restoring the mask does not deliver it.
    const timespec no_wait{0, 0};
    while (::sigtimedwait(&pipe_signal, nullptr, &no_wait) == SIGPIPE) {
    }
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return done == bytes.size();
  }
  // With pipe_input false, input_ is -1, so this write fails and returns false.
  bool Write(const std::vector<uint8_t>& bytes) { return WriteTo(input_, bytes); }
  void CloseInput() {
    ::close(input_);
    // Marked closed so the destructor does not close the descriptor again.
    input_ = -1;
  }
  void Signal(int signal) { ::kill(pid_, signal); }
  // Closes the reading end of standard output, as a reader that ends does.
  void CloseOutput() {
    ::close(output_);
    // Marked closed so that ReadSome reads nothing more and the destructor skips it.
    output_ = -1;
  }

  // Reads standard output until `done` holds for what came, or the deadline.
  bool ReadUntil(const std::function<bool(const std::string&)>& done) {
    // The deadline is fixed once per call, so a slow trickle of output still ends by it.
    const Clock::time_point deadline = Clock::now() + kDeadline;
    // `done` is checked before each read, so a condition already met returns at once.
    while (!done(out)) {
      // When ReadSome reports the end of output or time runs out, a last check of `done` decides
      // the result; output that met the condition just before the end still counts.
      if (Clock::now() >= deadline || !ReadSome(deadline)) return done(out);
    }
    return true;
  }
  bool ReadLines(size_t count) {
    // At least `count` newlines; more may have arrived.
    return ReadUntil([count](const std::string& text) { return LineCount(text) >= count; });
  }

  // Waits for the end of the run and gives its exit status (128 + the
  // signal for a killed one), or -1 when the deadline passed first. Unless
  // `reading`, standard output is left unread meanwhile.
  int Wait(bool reading = true) {
    // One 20-second deadline covers the whole wait.
    const Clock::time_point deadline = Clock::now() + kDeadline;
    while (Clock::now() < deadline) {
      // While reading, output is drained every 20 ms, so callsift is never held up by a full pipe.
      // Without reading, the loop sleeps 20 ms via poll with no descriptors, and the pipe may
      // fill.
      if (reading) {
        ReadSome(Clock::now() + std::chrono::milliseconds(20));
      } else {
        ::poll(nullptr, 0, 20);
      }
      int wait_status = 0;
      // WNOHANG checks without blocking; pid_ is returned only once the child has ended.
      if (::waitpid(pid_, &wait_status, WNOHANG) == pid_) {
        // Drains what is left with no waiting, so `out` holds the whole report before the status
        // is given.
        while (output_ >= 0 && ReadSome(Clock::now())) {
        }
        // A killed run gives 128 plus its signal; SIGKILL (9) gives 137. Storing the status stops
        // the destructor from killing a reaped pid.
        status_ = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
        return status_;
      }
    }
    // status_ stays -1, so the destructor still kills and reaps the process.
    return -1;
  }

  // Read from the file on each call, so it shows what callsift has written so far; tests poll it
  // to see a note appear.
  std::string err() const { return FileText(err_path_); }
  const TempDir& dir() const { return dir_; }
  pid_t pid() const { return pid_; }

  // Everything read from standard output so far, appended by ReadSome.
  std::string out;

 private:
  // Takes what standard output holds, waiting for it until `until`. False
  // at its end.
  bool ReadSome(Clock::time_point until) {
    // After CloseOutput there is nothing left to read.
    if (output_ < 0) return false;
    pollfd ready{output_, POLLIN, 0};
    // Remaining milliseconds, clamped at 0, so an `until` already past makes poll return at once.
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    ::poll(&ready, 1, static_cast<int>(std::max<int64_t>(0, wait.count())));
    char buffer[65536];
    // The read is non-blocking. After a poll timeout it returns -1 with EAGAIN, which counts as
    // "not at the end". Only 0, end of file once callsift's end is closed, gives false.
    const ssize_t got = ::read(output_, buffer, sizeof buffer);
    if (got > 0) out.append(buffer, static_cast<size_t>(got));
    return got != 0;
  }

  // Holds the standard error file and lasts as long as the object.
  TempDir dir_;
  std::string err_path_;
  // -1 until the fork succeeds; the destructor only kills a positive pid.
  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  // -1 until Wait sees the process end; the destructor uses this to decide whether to kill.
  int status_ = -1;
};

// Opens the FIFO at `path` for writing once callsift has opened it for
// reading; -1 when it did not by the deadline.
int OpenFifoWriter(const std::string& path) {
  const Clock::time_point deadline = Clock::now() + kDeadline;
  for (;;) {
    // Opening a FIFO for writing without blocking fails with ENXIO while no reader has it open.
    // The loop retries every 10 ms instead of blocking forever in open.
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) {
      ::fcntl(fd, F_SETFL, 0);
      return fd;
    }
    // Any error other than ENXIO gives up at once.
    if (errno != ENXIO || Clock::now() >= deadline) return -1;
    ::poll(nullptr, 0, 10);
  }
}

TEST(LiveInputTest, RecordsShowAsTheirBytesArriveThroughPipesAndFifos) {
  // 13 records, then a pause with the input open, then half a record, then
  // the rest of it and one more.
  const std::vector<uint8_t> log = CloseRecords(1, 15);
  // 15 records of 24 bytes make 360, so record_size is 24. first is bytes 0 to 312, half is 312 to
  // 322, and rest is 322 to 360.
  const size_t record_size = log.size() / 15;
  const std::vector<uint8_t> first = Slice(log, 0, 13 * record_size);
  const std::vector<uint8_t> half = Slice(log, 13 * record_size, 13 * record_size + 10);
  const std::vector<uint8_t> rest = Slice(log, 13 * record_size + 10, log.size());
  struct Case {
    const char* name;
    bool fifo;
    std::vector<std::string> options;
  };
  const Case cases[] = {
      {"pipe", false, {}},
      {"FIFO", true, {}},
      {"pipe, JSON Lines", false, {"--format=json"}},
      {"FIFO, with offsets", true, {"--offsets"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir fifo_dir;
    const std::string fifo = fifo_dir.path() + "/log.fifo";
    std::vector<std::string> args = c.options;
    if (c.fifo) {
      ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
      args.push_back(fifo);
    } else {
      args.push_back("-");
    }
    LiveRun run(args, !c.fifo);
    // For a FIFO, callsift opens the path itself; the test only writes once it has.
    const int fifo_fd = c.fifo ? OpenFifoWriter(fifo) : -1;
    ASSERT_TRUE(!c.fifo || fifo_fd >= 0);
    auto write = [&](const std::vector<uint8_t>& bytes) {
      return c.fifo ? LiveRun::WriteTo(fifo_fd, bytes) : run.Write(bytes);
    };
    ASSERT_TRUE(write(first));
    // The 13 lines must arrive while the input is still open, so records are reported as they
    // come, not at end of input.
    EXPECT_TRUE(run.ReadLines(13)) << run.out;
    // Exactly 13: nothing extra is printed for bytes not yet sent.
    EXPECT_EQ(LineCount(run.out), 13u);
    ASSERT_TRUE(write(half));
    ASSERT_TRUE(write(rest));
    // After the rest, the record split at byte 322 is joined, and the 15th record follows.
    EXPECT_TRUE(run.ReadLines(15)) << run.out;
    // Closing the only writer gives end of input, and the run must then end by itself with status
    // 0.
    if (c.fifo) {
      ::close(fifo_fd);
    } else {
      run.CloseInput();
    }
    EXPECT_EQ(run.Wait(), 0);
    // Arriving in pieces must not change a single line of the report.
    EXPECT_EQ(run.out, PlainReport(log, c.options));
    EXPECT_EQ(run.err(), "");
  }
}

TEST(EndlessInputTest, ARunEndsWithItsReportOnInputThatNeverEnds) {
  // 16 bytes that are not a log.
  const std::vector<uint8_t> junk = {'j', 'u', 'n', 'k', 'j', 'u', 'n', 'k',
                                     'j', 'u', 'n', 'k', 'j', 'u', 'n', 'k'};
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::vector<uint8_t> written;  // then the pipe stays open
    size_t lines;
    std::string err;
  };
  // Two records (48 bytes) and then junk. The pipe is never closed, so the run must end by itself
  // at the unknown ordinal.
  std::vector<uint8_t> two_then_junk = CloseRecords(1, 2);
  two_then_junk.insert(two_then_junk.end(), junk.begin(), junk.end());
  // /dev/zero: the first word is 0, not an ordinal, so the run stops at offset 0 with no lines. In
  // the pipe case it stops at 0x30, after two 24-byte records, and 0x6B6E756A is the first four
  // junk bytes read as a little-endian word.
  const Case cases[] = {
      {"/dev/zero",
       {"/dev/zero"},
       {},
       0,
       "callsift: stopped at offset 0x00000000: 0x00000000 is not a kernel call ordinal (1 to "
       "371); the rest of the input was not read\n"},
      {"a pipe that stays open after junk",
       {"-"},
       two_then_junk,
       2,
       "callsift: stopped at offset 0x00000030: 0x6B6E756A is not a kernel call ordinal (1 to "
       "371); the rest of the input was not read\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A pipe is made only for "-"; the /dev/zero case gets /dev/null as standard input.
    LiveRun run(c.args, c.args.back() == "-");
    if (!c.written.empty()) {
      ASSERT_TRUE(run.Write(c.written));
    }
    // The pipe is still open here, so Wait returns 0 only if callsift ends on its own.
    EXPECT_EQ(run.Wait(), 0);
    EXPECT_EQ(LineCount(run.out), c.lines) << run.out;
    EXPECT_EQ(run.err(), c.err);
  }
  // The summaries say the rest is unknown, and count what they read.
  LiveRun text({"--summary", "-"}, true);
  ASSERT_TRUE(text.Write(two_then_junk));
  ASSERT_EQ(text.Wait(), 0);
  // 48 bytes is two 24-byte records, the point where the junk stopped the run.
  EXPECT_NE(text.out.find("2 records and 48 bytes read; the rest of the input was not read.\n"),
            std::string::npos)
      << text.out;
  LiveRun json({"--summary", "--format=json", "-"}, true);
  ASSERT_TRUE(json.Write(two_then_junk));
  ASSERT_EQ(json.Wait(), 0);
  // Offset 48 and ordinal 1802401130 are 0x30 and 0x6B6E756A in decimal. The unread-byte fields
  // are null because the input never ended.
  EXPECT_NE(json.out.find(R"("end":{"reason":"unknown_ordinal","offset":48,"ordinal":1802401130,)"
                          R"("bytes_unread":null,"unread_all_zero":null},"records_read":2,)"
                          R"("bytes_read":48})"),
            std::string::npos)
      << json.out;
}

// Appends `bytes` to the file at `path`.
void Append(const std::string& path, const std::vector<uint8_t>& bytes) {
  // The stream is closed when the function returns, so each call's bytes are in the file before
  // the test's next step.
  std::ofstream out(PathFromUtf8(path), std::ios::binary | std::ios::app);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

TEST(FollowTest, RecordsShowAsTheLogGrowsAndAnInterruptEndsTheRunCleanly) {
  const std::vector<uint8_t> log = CloseRecords(1, 5);
  // 5 records of 24 bytes, so record_size is 24.
  const size_t record_size = log.size() / 5;
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal == SIGINT ? "SIGINT" : "SIGTERM");
    TempDir dir;
    // The log exists but is empty when the run starts.
    const std::string path = dir.Write("growing.calllog", {});
    LiveRun run({"--follow", path}, false);
    Append(path, Slice(log, 0, 3 * record_size));
    EXPECT_TRUE(run.ReadLines(3)) << run.out;
    // Half a record waits for the rest.
    Append(path, Slice(log, 3 * record_size, 3 * record_size + record_size / 2));
    // This completes record 4 and adds 3 bytes of record 5 (bytes 84 to 99), so a fourth line must
    // come and a fifth must not yet.
    Append(path, Slice(log, 3 * record_size + record_size / 2, 4 * record_size + 3));
    EXPECT_TRUE(run.ReadLines(4)) << run.out;
    Append(path, Slice(log, 4 * record_size + 3, log.size()));
    EXPECT_TRUE(run.ReadLines(5)) << run.out;
    run.Signal(signal);
    // Both SIGINT and SIGTERM must end a follow run with status 0 and nothing on standard error.
    EXPECT_EQ(run.Wait(), 0);
    EXPECT_EQ(run.out, PlainReport(log, {}));
    EXPECT_EQ(run.err(), "");
  }
}

#ifdef __linux__
// Whether the process has read the file at `path` up to its end: its read
// position there, as /proc tells it, is the file's size.
bool HasReadToTheEnd(pid_t pid, const std::string& path) {
  // On Linux, /proc/<pid>/fd lists the process's descriptors as symbolic links to the files they
  // opened, and fdinfo/<n> starts with "pos:" and the read position.
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  std::error_code error;
  // Errors are ignored. On failure, file_size gives the all-ones value, which no position matches,
  // so the function gives false.
  const auto size = std::filesystem::file_size(PathFromUtf8(path), error);
  for (const auto& entry : std::filesystem::directory_iterator(fds, error)) {
    std::error_code link_error;
    // The link must equal the path exactly; a descriptor opened on another file is skipped.
    if (std::filesystem::read_symlink(entry.path(), link_error) != PathFromUtf8(path)) continue;
    std::ifstream info("/proc/" + std::to_string(pid) + "/fdinfo/" +
                       entry.path().filename().string());
    std::string key;
    uint64_t position = 0;
    // Only the first key and number of fdinfo are read.
    if (info >> key >> position && key == "pos:" && position == size) return true;
  }
  return false;
}

// Whether the process holds the file at `path` open.
bool HasOpen(pid_t pid, const std::string& path) {
  std::error_code error;
  for (const auto& entry :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    std::error_code link_error;
    if (std::filesystem::read_symlink(entry.path(), link_error) == PathFromUtf8(path)) return true;
  }
  return false;
}

TEST(FollowTest, TheSummaryIsWrittenWhenAnInterruptEndsTheRun) {
  const std::vector<uint8_t> log = CloseRecords(1, 3);
  TempDir dir;
  const std::string path = dir.Write("growing.calllog", log);
  for (const char* format : {"text", "json"}) {
    SCOPED_TRACE(format);
    LiveRun run({"-F", "-c", std::string("--format=") + format, path}, false);
    // Instead of a fixed sleep, the loop waits until callsift's read position reaches the 72-byte
    // size, so the signal comes after all three records are read.
    const Clock::time_point deadline = Clock::now() + kDeadline;
    while (!HasReadToTheEnd(run.pid(), path) && Clock::now() < deadline) ::poll(nullptr, 0, 10);
    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0);
    EXPECT_EQ(run.err(), "");
    const std::string end =
        std::string(format) == "text"
            ? "\nThe run was interrupted; 3 records and 72 bytes read.\n"
            : R"("end":{"reason":"interrupted"},"records_read":3,"bytes_read":72})";
    EXPECT_NE(run.out.find(end), std::string::npos) << run.out;
  }
}
#endif

TEST(FollowTest, ATruncatedOrReplacedLogIsReadAgainFromItsStart) {
  const std::vector<uint8_t> old_content = CloseRecords(1, 3);
  // The new records start at other ordinals than the old, so their lines differ from the first
  // three.
  const std::vector<uint8_t> new_content = CloseRecords(20, 2);
  const std::vector<uint8_t> replacement = CloseRecords(40, 1);
  TempDir dir;
  const std::string path = dir.Write("capture.calllog", old_content);
  LiveRun run({"--offsets", "-F", path}, false);
  EXPECT_TRUE(run.ReadLines(3)) << run.out;
  // The capture starts again: the file is emptied and written anew.
  std::filesystem::resize_file(PathFromUtf8(path), 0);
  Append(path, new_content);
  // Three old lines and two new ones.
  EXPECT_TRUE(run.ReadLines(5)) << run.out;
  // Another file takes the log's name.
  const std::string next = dir.Write("next.calllog", replacement);
  // rename gives the name to a new file while callsift's descriptor still refers to the old one,
  // so the run has to notice the name now leads elsewhere.
  std::filesystem::rename(PathFromUtf8(next), PathFromUtf8(path));
  // One more line, from the replacement's single record.
  EXPECT_TRUE(run.ReadLines(6)) << run.out;
  run.Signal(SIGINT);
  EXPECT_EQ(run.Wait(), 0);
  // Offsets start again with each new content.
  EXPECT_EQ(run.out, PlainReport(old_content, {"--offsets"}) +
                         PlainReport(new_content, {"--offsets"}) +
                         PlainReport(replacement, {"--offsets"}));
  const std::string note =
      "callsift: '" + path + "' was truncated or replaced; reading it again from its start\n";
  // One note for the truncation and one for the replacement.
  EXPECT_EQ(run.err(), note + note);
}

TEST(FollowTest, AStartOffsetPastTheEndWaitsForTheLogToGrowThere) {
  const std::vector<uint8_t> log = CloseRecords(1, 3);
  const size_t record_size = log.size() / 3;
  TempDir dir;
  // The file holds only the first record, 24 bytes, so the start offset 0x30 (48) is past its end.
  const std::string path = dir.Write("growing.calllog", Slice(log, 0, record_size));
  LiveRun run({"-F", "-s", "30", path}, false);  // 0x30: the third record
  Append(path, Slice(log, record_size, log.size()));
  // Only the third record starts at or after 0x30, so exactly one line comes.
  EXPECT_TRUE(run.ReadLines(1)) << run.out;
  run.Signal(SIGINT);
  EXPECT_EQ(run.Wait(), 0);
  // Compared with a run that is not following, over the full log from the same offset.
  EXPECT_EQ(run.out, PlainReport(log, {"-s", "30"}));
  EXPECT_EQ(run.err(), "");
}

#ifdef __linux__
TEST(FollowTest, AReportNameThatLaterLeadsToTheLogNeverEmptiesIt) {
  // The report's name is made to lead to the log after the start, before
  // the log's first bytes arrive.
  const std::vector<uint8_t> log = CloseRecords(1, 3);
  TempDir dir;
  const std::string path = dir.Write("L", {});
  const std::string report = dir.Write("R", {});
  LiveRun run({"-F", "-q", "-o", report, path}, false);
  const Clock::time_point deadline = Clock::now() + kDeadline;
  while (!HasOpen(run.pid(), report) && Clock::now() < deadline) ::poll(nullptr, 0, 10);
  std::filesystem::remove(PathFromUtf8(report));
  // R is now a symbolic link leading to L.
  std::filesystem::create_symlink(PathFromUtf8(path), PathFromUtf8(report));
  Append(path, log);
  while (!HasReadToTheEnd(run.pid(), path) && Clock::now() < deadline) ::poll(nullptr, 0, 10);
  run.Signal(SIGINT);
  EXPECT_EQ(run.Wait(), 0);
  // The log holds exactly the appended bytes, so nothing from the run was written into it.
  EXPECT_EQ(ReadFileBytes(path), log);
  EXPECT_EQ(run.err(), "");
}

TEST(FollowTest, AnInterruptEndsTheRunWhileTheReportsReaderReadsNothing) {
  // Far more report than a pipe holds, into a pipe that nobody reads.
  const std::vector<uint8_t> log = CloseRecords(1, 40'000);
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal == SIGINT ? "SIGINT" : "SIGTERM");
    for (const char* format : {"--format=text", "--format=json"}) {
      SCOPED_TRACE(format);
      TempDir dir;
      const std::string path = dir.Write("big.calllog", log);
      LiveRun run({"-F", format, path}, false);
      ::poll(nullptr, 0, 300);
      run.Signal(signal);
      // Wait(false) never reads, so the pipe stays full; the run must still end, with status 1 and
      // the note below.
      EXPECT_EQ(run.Wait(false), 1);
      EXPECT_EQ(run.err(),
                "callsift: the report is incomplete: its reader took no more of it after the "
                "interrupt\n");
    }
  }
}

TEST(FollowTest, AReaderThatIsGoneEndsTheRunWhileTheLogIsIdle) {
  const std::vector<uint8_t> log = CloseRecords(1, 2);
  TempDir dir;
  const std::string path = dir.Write("idle.calllog", log);
  LiveRun run({"-F", path}, false);
  EXPECT_TRUE(run.ReadLines(2)) << run.out;
  // Callsift is idle on the log and must find its reader gone.
  run.CloseOutput();
  // A gone reader ends the run with status 0 and no message.
  EXPECT_EQ(run.Wait(), 0);
  EXPECT_EQ(run.err(), "");
}

// Opens and closes the FIFO at `path` as a writer that writes `bytes`.
bool WriteAsOneWriter(const std::string& path, const std::vector<uint8_t>& bytes) {
  // The run waits until callsift has the FIFO open for reading before writing.
  const int fd = OpenFifoWriter(path);
  if (fd < 0) return false;
  // Closing afterwards is what lets callsift see this writer end.
  const bool written = LiveRun::WriteTo(fd, bytes);
  ::close(fd);
  return written;
}

TEST(FollowTest, AFifoIsReadWriterAfterWriterAndSaysOnceThatItsWriterClosedIt) {
  const std::vector<uint8_t> first = CloseRecords(1, 2);
  const std::vector<uint8_t> second = CloseRecords(10, 1);
  const std::vector<uint8_t> third = CloseRecords(20, 3);
  TempDir dir;
  const std::string fifo = dir.path() + "/log.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Followed, the FIFO is read across writers instead of ending at the first close.
  LiveRun run({"-F", fifo}, false);
  ASSERT_TRUE(WriteAsOneWriter(fifo, first));
  EXPECT_TRUE(run.ReadLines(2)) << run.out;
  ASSERT_TRUE(WriteAsOneWriter(fifo, second));
  EXPECT_TRUE(run.ReadLines(3)) << run.out;
  ASSERT_TRUE(WriteAsOneWriter(fifo, third));
  EXPECT_TRUE(run.ReadLines(6)) << run.out;
  run.Signal(SIGINT);
  EXPECT_EQ(run.Wait(), 0);
  // Each writer's records are read as a log of their own, so the expected output is three separate
  // reports joined.
  EXPECT_EQ(run.out, PlainReport(first, {}) + PlainReport(second, {}) + PlainReport(third, {}));
  // The note appears once, although the writer closed the FIFO three times.
  EXPECT_EQ(run.err(), "callsift: the writer of '" + fifo +
                           "' closed it; waiting for the next writer, whose records are read "
                           "as a log of their own\n");

  // No writer at all: the run waits for one without blocking in the open,
  // and an interrupt ends it cleanly.
  LiveRun waiting({"-F", fifo}, false);
  // A second run on the same FIFO, with no writer coming.
  const Clock::time_point deadline = Clock::now() + kDeadline;
  while (!HasOpen(waiting.pid(), fifo) && Clock::now() < deadline) ::poll(nullptr, 0, 10);
  ::poll(nullptr, 0, 100);
  waiting.Signal(SIGINT);
  EXPECT_EQ(waiting.Wait(), 0);
  // No writer ever closed it, so no note.
  EXPECT_EQ(waiting.err(), "");
}

TEST(FollowTest, ALogReplacedByADirectoryOrAFifoIsOpenedWithTheChecksOfTheFirstOpen) {
  const std::vector<uint8_t> log = CloseRecords(1, 2);
  const std::vector<uint8_t> later = CloseRecords(30, 1);
  TempDir dir;
  const std::string path = dir.Write("log", log);
  {
    SCOPED_TRACE("a directory");
    LiveRun run({"-F", path}, false);
    EXPECT_TRUE(run.ReadLines(2)) << run.out;
    std::filesystem::remove(PathFromUtf8(path));
    std::filesystem::create_directory(PathFromUtf8(path));
    // Status 1, with the system's text for opening a directory.
    EXPECT_EQ(run.Wait(), 1);
    EXPECT_EQ(run.out, PlainReport(log, {}));
    EXPECT_EQ(run.err(), "callsift: cannot read '" + path + "': Is a directory\n");
    // The directory is removed so the FIFO case can use the name.
    std::filesystem::remove(PathFromUtf8(path));
  }
  {
    SCOPED_TRACE("a FIFO");
    // The regular file is made again for the second case.
    dir.Write("log", log);
    LiveRun run({"-F", path}, false);
    EXPECT_TRUE(run.ReadLines(2)) << run.out;
    std::filesystem::remove(PathFromUtf8(path));
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    // Once it waits on the FIFO, without a writer, its name is a file again.
    const Clock::time_point deadline = Clock::now() + kDeadline;
    while (run.err().empty() && Clock::now() < deadline) ::poll(nullptr, 0, 10);
    ::poll(nullptr, 0, 100);
    // A regular file then takes the FIFO's name.
    const std::string next = dir.Write("next", later);
    std::filesystem::rename(PathFromUtf8(next), PathFromUtf8(path));
    // Two old lines and one from the later file.
    EXPECT_TRUE(run.ReadLines(3)) << run.out;
    run.Signal(SIGINT);
    EXPECT_EQ(run.Wait(), 0);
    EXPECT_EQ(run.out, PlainReport(log, {}) + PlainReport(later, {}));
    const std::string note =
        "callsift: '" + path + "' was truncated or replaced; reading it again from its start\n";
    // One note when the FIFO replaced the file, and another when a file replaced the FIFO.
    EXPECT_EQ(run.err(), note + note);
  }
}

TEST(FollowTest, ALogMadeAtItsFullSizeIsReadAsItsZeroTailIsWritten) {
  const std::vector<uint8_t> log = CloseRecords(1, 4);
  const size_t record_size = log.size() / 4;
  // The first two records, then 4096 zero bytes standing for the unwritten rest of the file.
  std::vector<uint8_t> made = Slice(log, 0, 2 * record_size);
  made.resize(made.size() + 4096, 0);
  TempDir dir;
  const std::string path = dir.Write("made.calllog", made);
  for (const char* format : {"text", "summary"}) {
    SCOPED_TRACE(format);
    // Rewritten on each pass, so the second run starts from the same zeros.
    dir.Write("made.calllog", made);
    const bool summary = std::string(format) == "summary";
    // With -c, no lines come while the run lasts, so that run is checked only through the summary
    // after a fixed 600 ms wait.
    LiveRun run(
        summary ? std::vector<std::string>{"-F", "-c", path} : std::vector<std::string>{"-F", path},
        false);
    if (!summary) {
      EXPECT_TRUE(run.ReadLines(2)) << run.out;
    }
    // The logger writes over the zeros, a record at a time.
    std::fstream file(PathFromUtf8(path), std::ios::binary | std::ios::in | std::ios::out);
    // Records 2 and 3 are written over the zeros at bytes 48 and 72.
    for (size_t record = 2; record < 4; ++record) {
      file.seekp(static_cast<std::streamoff>(record * record_size));
      file.write(reinterpret_cast<const char*>(log.data() + record * record_size),
                 static_cast<std::streamsize>(record_size));
      file.flush();
      if (!summary) {
        EXPECT_TRUE(run.ReadLines(record + 1)) << run.out;
      }
    }
    if (summary) ::poll(nullptr, 0, 600);
    run.Signal(SIGINT);
    EXPECT_EQ(run.Wait(), 0);
    EXPECT_EQ(run.err(), "");
    if (summary) {
      // 4 records times 24 is 96 bytes: the zeros that remain after them are not counted as read.
      EXPECT_NE(run.out.find("\nThe run was interrupted; 4 records and 96 bytes read.\n"),
                std::string::npos)
          << run.out;
    } else {
      EXPECT_EQ(run.out, PlainReport(log, {}));
    }
  }
}

TEST(StandardStreamsTest, ClosedStandardStreamsAreNotTakenByTheReportFile) {
  TempDir dir;
  // Eight bytes that are not a log, so callsift stops at once with a note for standard error.
  const std::string junk = dir.Write("notalog", {'n', 'o', 't', 'a', 'l', 'o', 'g', '!'});
  const std::string report = dir.path() + "/rep.txt";
  // The child closes descriptors 1 and 2 before exec. Since open takes the lowest free descriptor,
  // a report file opened carelessly would land on 1 or 2.
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(1);
    ::close(2);
    ::execl(CALLSIFT_EXE, CALLSIFT_EXE, "-o", report.c_str(), junk.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  // Status 0, as for any stop at an unknown ordinal.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  // The note on the unknown ordinal went nowhere, not into the report.
  EXPECT_EQ(FileText(report), "");
}
#endif  // __linux__

#ifdef CALLSIFT_HAVE_ZLIB
TEST(FollowTest, ACompressedLogIsReadToItsEndAndNotFollowed) {
  const std::vector<uint8_t> log = BuildDemoLog();
  TempDir dir;
  const std::string path = dir.Write("log.gz", GzipOf(log));
  LiveRun run({"-F", path}, false);
  // No signal is sent: the run must end by itself once the compressed file is read.
  EXPECT_EQ(run.Wait(), 0);
  EXPECT_EQ(run.out, PlainReport(log, {}));
  EXPECT_EQ(run.err(),
            "callsift: '" + path +
                "' is gzip-compressed: it is read to its current end and not followed\n");
}
#endif

#endif  // !_WIN32

}  // namespace
}  // namespace callsift
