// Times callsift against the floor, against `xxd -p` and against `cat`
// moving the same report, on generated logs, all in one run so that every
// program sees the same machine.
//
//   bench_run [--runs N] [--size SIZE] [--big-size SIZE] [--logs DIR] [--scratch DIR]
//             [--profile NAME]... CALLSIFT FLOOR
//
// Logs are generated into DIR once and reused. Each program runs N times per
// profile, the programs taking turns (in the opposite order every other
// round), with its output sent to /dev/null, to a new file in the scratch
// folder (a fresh one every run; /dev/shm when there is one, so that disk
// writeback stays out of it) or through a pipe into `cat`. The table shows
// the median wall time, input MB/s, records/s and the largest peak memory;
// each ratio is the median of the ratios of the runs taken side by side,
// marked against its goal. Every profile is timed unless --profile names
// the ones to time. A --big-size log (0 skips it) is reported once in
// each mode, to show that memory does not grow with the log.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "bench_log.h"

namespace callsift {
namespace {

struct Options {
  int runs = 9;
  uint64_t size = uint64_t{256} << 20;
  uint64_t big_size = uint64_t{1} << 30;
  std::string logs = "bench-logs";
  std::string scratch;  // empty: /dev/shm when usable, else the logs folder
  std::string callsift;
  std::string floor;
  std::vector<BenchProfile> profiles;  // empty: every profile
};

struct Measure {
  double wall = 0;    // seconds
  double cpu = 0;     // user and system seconds
  long peak_kib = 0;  // largest resident set
  int status = -1;    // exit status, or 128 + signal
};

double Now() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

std::vector<char*> ArgPointers(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  return args;
}

double MedianOf(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Starts `argv` with standard input from `in_fd` (unchanged when -1),
// standard output to `out_fd` (/dev/null when -1) and standard error to
// /dev/null, closing `close_fd` in the child when it is not -1.
pid_t Start(const std::vector<std::string>& argv, int in_fd, int out_fd, int close_fd) {
  std::vector<char*> args = ArgPointers(argv);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    if (close_fd >= 0) ::close(close_fd);
    if (in_fd >= 0) ::dup2(in_fd, 0);
    ::dup2(out_fd >= 0 ? out_fd : null, 1);
    ::dup2(null, 2);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  return pid;
}

int StatusOf(int wait_status) {
  return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
}

double CpuSeconds(const rusage& usage) {
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// Runs `argv` with standard output to `out_fd` (or /dev/null when -1) and,
// when `consumer` is not empty, through a pipe into `consumer`, whose own
// output goes to /dev/null. The time runs until both have ended; the peak
// memory is the first program's.
Measure RunOnce(const std::vector<std::string>& argv, int out_fd = -1,
                const std::vector<std::string>& consumer = {}) {
  Measure m;
  int pipe_fds[2] = {-1, -1};
  if (!consumer.empty() && ::pipe(pipe_fds) != 0) return m;
  const double start = Now();
  pid_t consumer_pid = -1;
  if (!consumer.empty()) {
    consumer_pid = Start(consumer, pipe_fds[0], -1, pipe_fds[1]);
    ::close(pipe_fds[0]);
    out_fd = pipe_fds[1];
  }
  const pid_t pid = Start(argv, -1, out_fd, -1);
  if (!consumer.empty()) ::close(pipe_fds[1]);
  if (pid < 0 || (!consumer.empty() && consumer_pid < 0)) return m;
  int wait_status = 0;
  rusage usage{};
  if (::wait4(pid, &wait_status, 0, &usage) < 0) return m;
  m.status = StatusOf(wait_status);
  m.cpu = CpuSeconds(usage);
  m.peak_kib = usage.ru_maxrss;
  if (consumer_pid > 0) {
    int consumer_status = 0;
    rusage consumer_usage{};
    if (::wait4(consumer_pid, &consumer_status, 0, &consumer_usage) < 0) m.status = -1;
    if (m.status == 0) m.status = StatusOf(consumer_status);
    m.cpu += CpuSeconds(consumer_usage);
  }
  m.wall = Now() - start;
  return m;
}

struct OutputCount {
  uint64_t bytes = 0;
  uint64_t lines = 0;
  int status = -1;
};

// One untimed run through a pipe, counting the report's bytes and lines.
OutputCount CountOutput(const std::vector<std::string>& argv) {
  int pipe_fds[2];
  OutputCount count;
  if (::pipe(pipe_fds) != 0) return count;
  std::vector<char*> args = ArgPointers(argv);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipe_fds[0]);
    ::dup2(pipe_fds[1], 1);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  ::close(pipe_fds[1]);
  std::vector<char> buffer(size_t{1} << 20);
  for (ssize_t got; (got = ::read(pipe_fds[0], buffer.data(), buffer.size())) > 0;) {
    count.bytes += static_cast<uint64_t>(got);
    count.lines += static_cast<uint64_t>(std::count(buffer.data(), buffer.data() + got, '\n'));
  }
  ::close(pipe_fds[0]);
  int wait_status = 0;
  if (pid > 0 && ::waitpid(pid, &wait_status, 0) == pid && WIFEXITED(wait_status)) {
    count.status = WEXITSTATUS(wait_status);
  }
  return count;
}

std::string SizeName(uint64_t size) {
  if (size % (uint64_t{1} << 30) == 0) return std::to_string(size >> 30) + "G";
  if (size % (uint64_t{1} << 20) == 0) return std::to_string(size >> 20) + "M";
  if (size % (uint64_t{1} << 10) == 0) return std::to_string(size >> 10) + "K";
  return std::to_string(size);
}

struct LogFile {
  std::string path;
  uint64_t bytes = 0;
  uint64_t records = 0;
};

// The cached log of a profile and size, generated first when missing. The
// record count is kept beside it.
std::optional<LogFile> PrepareLog(const Options& options, BenchProfile profile, uint64_t size) {
  LogFile log;
  log.path = options.logs + "/" + std::string(BenchProfileName(profile)) + "-" + SizeName(size) +
             "-v" + std::to_string(kBenchLogVersion) + ".calllog";
  const std::string records_path = log.path + ".records";
  struct stat info {};
  std::ifstream records_in(records_path);
  if (::stat(log.path.c_str(), &info) == 0 && records_in >> log.records) {
    log.bytes = static_cast<uint64_t>(info.st_size);
    return log;
  }
  std::printf("generating %s ...\n", log.path.c_str());
  std::fflush(stdout);
  const std::optional<BenchLogSummary> summary = WriteBenchLog(profile, size, log.path);
  if (!summary) return std::nullopt;
  std::ofstream(records_path) << summary->records << "\n";
  log.bytes = summary->bytes;
  log.records = summary->records;
  return log;
}

bool HaveProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  for (size_t start = 0; start <= dirs.size();) {
    const size_t end = std::min(dirs.find(':', start), dirs.size());
    if (::access((dirs.substr(start, end - start) + "/" + name).c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

// Where a timed program's standard output goes.
enum class Out {
  kNull,     // /dev/null
  kNewFile,  // a new file in the scratch folder, made for the run and removed after it
  kPipe,     // through a pipe into `cat`, whose output goes to /dev/null
  kGzip,     // through a pipe into `gzip -1`, whose output goes to /dev/null
};

struct Program {
  std::string label;
  std::vector<std::string> argv;
  bool counts_records = false;
  Out out = Out::kNull;
  std::vector<Measure> runs;

  double Median(double Measure::*field) const {
    std::vector<double> values;
    for (const Measure& m : runs) values.push_back(m.*field);
    return MedianOf(values);
  }
  long PeakKib() const {
    long peak = 0;
    for (const Measure& m : runs) peak = std::max(peak, m.peak_kib);
    return peak;
  }
};

const char* Verdict(bool met) { return met ? "met" : "MISSED"; }

constexpr double kPeakLimitBytes = 16e6;

// Runs a program once with its output where it asks. A run into a new file
// fails unless the file ends up `expected_bytes` long.
Measure RunProgram(const Program& program, const std::string& scratch, uint64_t expected_bytes) {
  switch (program.out) {
    case Out::kNull:
      return RunOnce(program.argv);
    case Out::kPipe:
      return RunOnce(program.argv, -1, {"cat"});
    case Out::kGzip:
      return RunOnce(program.argv, -1, {"gzip", "-1"});
    case Out::kNewFile:
      break;
  }
  const std::string path = scratch + "/report.out";
  ::unlink(path.c_str());
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  if (fd < 0) return Measure{};
  Measure m = RunOnce(program.argv, fd);
  struct stat info {};
  if (m.status == 0 &&
      (::fstat(fd, &info) != 0 || static_cast<uint64_t>(info.st_size) != expected_bytes)) {
    m.status = -1;
  }
  ::close(fd);
  ::unlink(path.c_str());
  return m;
}

// A goal of the throughput table: a ratio of two programs' times, met at or
// under `must` (at or over, when `at_least`), with a stretch goal beside it.
struct Goal {
  const char* label;
  const char* numerator;
  const char* denominator;
  double must;
  double stretch;
  bool at_least;
};

// Times one profile. False when a program failed.
bool BenchProfileRun(const Options& options, BenchProfile profile) {
  const std::optional<LogFile> log = PrepareLog(options, profile, options.size);
  if (!log) {
    std::fprintf(stderr, "bench_run: cannot write a log into %s\n", options.logs.c_str());
    return false;
  }
  const OutputCount report = CountOutput({options.callsift, log->path});
  if (report.status != 0 || report.lines != log->records) {
    std::fprintf(stderr, "bench_run: callsift gave status %d and %llu lines for %llu records\n",
                 report.status, static_cast<unsigned long long>(report.lines),
                 static_cast<unsigned long long>(log->records));
    return false;
  }
  // The report itself, for `cat` to move.
  const std::string report_path = options.scratch + "/report.txt";
  const int report_fd = ::open(report_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const Measure written =
      report_fd >= 0 ? RunOnce({options.callsift, log->path}, report_fd) : Measure{};
  if (report_fd >= 0) ::close(report_fd);
  if (written.status != 0) {
    std::fprintf(stderr, "bench_run: cannot write the report into %s\n", report_path.c_str());
    ::unlink(report_path.c_str());
    return false;
  }

  std::vector<Program> programs = {
      {"callsift", {options.callsift, log->path}, true, Out::kNull, {}},
      {"callsift strings-only",
       {options.callsift, log->path, "0", "/STRINGS"},
       true,
       Out::kNull,
       {}},
      {"floor", {options.floor, log->path}, false, Out::kNull, {}},
      {"callsift --format=json",
       {options.callsift, "--format=json", log->path},
       true,
       Out::kNull,
       {}},
      {"callsift --summary", {options.callsift, "--summary", log->path}, true, Out::kNull, {}},
      {"callsift > file", {options.callsift, log->path}, true, Out::kNewFile, {}},
      {"cat report > file", {"cat", report_path}, false, Out::kNewFile, {}},
      {"callsift | cat", {options.callsift, log->path}, true, Out::kPipe, {}},
      {"cat report | cat", {"cat", report_path}, false, Out::kPipe, {}},
  };
  const bool have_xxd = HaveProgram("xxd");
  if (have_xxd) programs.push_back({"xxd -p", {"xxd", "-p", log->path}, false, Out::kNull, {}});
  // The verbose decoding, on the profiles whose calls it decodes.
  const bool verbose = profile != BenchProfile::kRawHeavy;
  if (verbose) {
    programs.push_back({"callsift -v", {options.callsift, "-v", log->path}, true, Out::kNull, {}});
    // The record filters, against the -v report they read.
    programs.push_back({"callsift --match",
                        {options.callsift, "--match=Nt*File(FileHandle=0x000000?4", log->path},
                        true,
                        Out::kNull,
                        {}});
    programs.push_back(
        {"callsift -P", {options.callsift, "-P", "*.xpr", log->path}, true, Out::kNull, {}});
    programs.push_back({"callsift -v --format=json",
                        {options.callsift, "-v", "--format=json", log->path},
                        true,
                        Out::kNull,
                        {}});
  }
  // The database, where this callsift was built with SQLite (an empty run
  // from past the log's end tells), into the scratch folder.
  const std::string database_path = options.scratch + "/run.db";
  const bool database = verbose && RunOnce({options.callsift, "-q", "-f", "sqlite", "-s",
                                            "FFFFFFFFFFFF", "-o", database_path, log->path})
                                           .status == 0;
  if (database) {
    programs.push_back({"callsift -f sqlite",
                        {options.callsift, "-f", "sqlite", "-o", database_path, log->path},
                        true,
                        Out::kNull,
                        {}});
  }
  // The page, every record in its call list, against the same text
  // compressed on one core.
  const bool page = profile == BenchProfile::kMixed && HaveProgram("gzip");
  if (page) {
    programs.push_back({"callsift -f html",
                        {options.callsift, "-f", "html", "--html-records=0", log->path},
                        false,
                        Out::kNull,
                        {}});
    programs.push_back(
        {"callsift -v | gzip -1", {options.callsift, "-v", log->path}, false, Out::kGzip, {}});
  }
  // The first records alone: reading stops after them, on a log of any size.
  programs.push_back({"callsift --records=-1000",
                      {options.callsift, "--records=-1000", log->path},
                      false,
                      Out::kNull,
                      {}});
  bool ok = true;
  for (int run = 0; run < options.runs && ok; ++run) {
    // Every other round runs the programs in the opposite order, so that
    // each one follows another program as often as that one follows it: what
    // a program leaves behind (memory just freed, a large file just removed,
    // caches full of its data) weighs on the next one, and a fixed order
    // would tilt every pair of runs the same way.
    const bool backwards = run % 2 == 1;
    for (size_t turn = 0; turn < programs.size(); ++turn) {
      Program& program = programs[backwards ? programs.size() - 1 - turn : turn];
      program.runs.push_back(RunProgram(program, options.scratch, report.bytes));
      if (program.runs.back().status != 0) {
        std::fprintf(stderr, "bench_run: %s exited with status %d\n", program.label.c_str(),
                     program.runs.back().status);
        ok = false;
        break;
      }
    }
  }
  ::unlink(report_path.c_str());
  if (!ok) return false;

  const double mb = static_cast<double>(log->bytes) / 1e6;
  std::printf("\n%s profile: %s, %.1f MB, %llu records, report %.2f bytes per log byte\n",
              std::string(BenchProfileName(profile)).c_str(), log->path.c_str(), mb,
              static_cast<unsigned long long>(log->records),
              static_cast<double>(report.bytes) / static_cast<double>(log->bytes));
  std::printf("%-25s %9s %9s %9s %12s %9s   (median of %d)\n", "program", "wall s", "cpu s", "MB/s",
              "records/s", "peak MB", options.runs);
  for (const Program& program : programs) {
    const double wall = program.Median(&Measure::wall);
    char records[32] = "-";
    if (program.counts_records) {
      std::snprintf(records, sizeof records, "%.3g", static_cast<double>(log->records) / wall);
    }
    std::printf("%-25s %9.3f %9.3f %9.1f %12s %9.2f\n", program.label.c_str(), wall,
                program.Median(&Measure::cpu), mb / wall, records,
                static_cast<double>(program.PeakKib()) * 1024 / 1e6);
  }

  // The median over the runs of one program's time against another's in the
  // same turn, so that a drift in the machine's speed cancels out.
  auto find = [&](std::string_view label) -> const Program* {
    for (const Program& program : programs) {
      if (program.label == label) return &program;
    }
    return nullptr;
  };
  auto ratio = [&](const Program& a, const Program& b) {
    std::vector<double> ratios;
    for (size_t i = 0; i < a.runs.size() && i < b.runs.size(); ++i) {
      ratios.push_back(a.runs[i].wall / b.runs[i].wall);
    }
    return MedianOf(ratios);
  };

  // The goals hold for the mixed and the file-heavy profiles; the others
  // show their ratios beside them.
  const bool judged = profile == BenchProfile::kMixed || profile == BenchProfile::kFileHeavy;
  static constexpr Goal kGoals[] = {
      {"text/hexloop", "callsift", "floor", 1.3, 1.0, false},
      {"xxd/callsift", "xxd -p", "callsift", 7.5, 10, true},
      {"file/cat-file", "callsift > file", "cat report > file", 1.25, 1.1, false},
      {"pipe/cat-pipe", "callsift | cat", "cat report | cat", 2.0, 1.5, false},
      {"JSON/hexloop", "callsift --format=json", "floor", 2.4, 1.8, false},
      {"summary/hexloop", "callsift --summary", "floor", 0.45, 0.3, false},
      {"strings-only/text", "callsift strings-only", "callsift", 1.0, 1.0, false},
  };
  std::printf("%-22s %6s   %-14s %-14s%s\n", "ratio", "median", "must meet", "stretch",
              judged ? "" : "   (goals are judged on the mixed and file-heavy profiles)");
  for (const Goal& goal : kGoals) {
    const Program* a = find(goal.numerator);
    const Program* b = find(goal.denominator);
    if (!a || !b) {
      std::printf("%-22s %s not found\n", goal.label, a ? goal.denominator : goal.numerator);
      continue;
    }
    const double value = ratio(*a, *b);
    const char* relation = goal.at_least ? ">=" : "<=";
    const bool must_met = goal.at_least ? value >= goal.must : value <= goal.must;
    const bool stretch_met = goal.at_least ? value >= goal.stretch : value <= goal.stretch;
    char must[32];
    char stretch[32];
    std::snprintf(must, sizeof must, "%s %.2f%s", relation, goal.must,
                  judged ? (must_met ? " met" : " MISSED") : "");
    std::snprintf(stretch, sizeof stretch, "%s %.2f%s", relation, goal.stretch,
                  judged ? (stretch_met ? " met" : " missed") : "");
    std::printf("%-22s %6.2f   %-14s %-14s\n", goal.label, value, must, stretch);
  }
  const double peak = static_cast<double>(
      std::max({programs[0].PeakKib(), programs[1].PeakKib(), programs[3].PeakKib(),
                programs[5].PeakKib(), programs[7].PeakKib()}));
  std::printf("callsift peak memory   %6.2f MB (must meet <= 16 MB: %s)\n", peak * 1024 / 1e6,
              Verdict(peak * 1024 <= kPeakLimitBytes));
  if (verbose) {
    const Program* text = find("callsift -v");
    const Program* json_lines = find("callsift -v --format=json");
    const Program* classic = find("callsift");
    if (text && json_lines && classic) {
      const double limit = profile == BenchProfile::kPrototype ? 1.5 : 1.3;
      const double verbose_ratio = ratio(*text, *classic);
      std::printf("-v text/text           %6.2f   (must meet <= %.1f: %s)\n", verbose_ratio, limit,
                  Verdict(verbose_ratio <= limit));
      std::printf("-v json/-v text        %6.2f\n", ratio(*json_lines, *text));
      // Goal: the verbose JSON costs at most 30% over the classic JSON.
      if (const Program* json = find("callsift --format=json")) {
        const double json_ratio = ratio(*json_lines, *json);
        std::printf("-v json/json           %6.2f   (must meet <= 1.3%s%s)\n", json_ratio,
                    judged ? ": " : ", judged on the mixed profile",
                    judged ? Verdict(json_ratio <= 1.3) : "");
      }
      // Goal: a filter costs at most 30% over the -v report it reads.
      for (const char* name : {"callsift --match", "callsift -P"}) {
        if (const Program* filtered = find(name)) {
          const double filter_ratio = ratio(*filtered, *text);
          std::printf("%-16s/-v text %6.2f   (goal <= 1.3: %s)\n", name + 9, filter_ratio,
                      Verdict(filter_ratio <= 1.3));
        }
      }
      const double verbose_peak =
          static_cast<double>(std::max(text->PeakKib(), json_lines->PeakKib())) * 1024;
      std::printf("-v peak memory         %6.2f MB (must meet <= 16 MB: %s)\n", verbose_peak / 1e6,
                  Verdict(verbose_peak <= kPeakLimitBytes));
    }
  }
  if (page) {
    const Program* html = find("callsift -f html");
    const Program* gzip = find("callsift -v | gzip -1");
    if (html && gzip) {
      const double page_ratio = ratio(*html, *gzip);
      std::printf("page/-v|gzip -1        %6.2f   (must meet <= 1.2: %s)\n", page_ratio,
                  Verdict(page_ratio <= 1.2));
      const double page_peak = static_cast<double>(html->PeakKib()) * 1024;
      std::printf("page peak memory       %6.2f MB (must meet <= 64 MB: %s)\n", page_peak / 1e6,
                  Verdict(page_peak <= 64e6));
    }
  }
  if (const Program* head = find("callsift --records=-1000")) {
    const double wall = head->Median(&Measure::wall);
    std::printf("--records=-1000        %6.3f s (must meet < 0.05 s: %s)\n", wall,
                Verdict(wall < 0.05));
  }
  if (const Program* sqlite = database ? find("callsift -f sqlite") : nullptr) {
    const double rate = static_cast<double>(log->records) / sqlite->Median(&Measure::wall);
    std::printf("sqlite records/s       %9.0f (must meet >= 250,000: %s)\n", rate,
                Verdict(rate >= 250000));
    const double database_peak = static_cast<double>(sqlite->PeakKib()) * 1024;
    std::printf("sqlite peak memory     %6.2f MB (must meet <= 64 MB: %s)\n", database_peak / 1e6,
                Verdict(database_peak <= 64e6));
    ::unlink(database_path.c_str());
  }
  const double summary_peak = static_cast<double>(programs[4].PeakKib()) * 1024;
  std::printf("summary peak memory    %6.2f MB (target < 64 MB: %s)\n", summary_peak / 1e6,
              Verdict(summary_peak < 64e6));
  return true;
}

// One run in each mode on a large log, for its peak memory.
bool BenchBigLog(const Options& options) {
  const std::optional<LogFile> log = PrepareLog(options, BenchProfile::kMixed, options.big_size);
  if (!log) return false;
  std::printf("\nlarge log: %s, %.1f MB, %llu records (one run each)\n", log->path.c_str(),
              static_cast<double>(log->bytes) / 1e6, static_cast<unsigned long long>(log->records));
  const std::vector<std::vector<std::string>> modes = {
      {options.callsift, log->path},
      {options.callsift, log->path, "0", "/S"},
      {options.callsift, "--format=json", log->path},
      {options.callsift, "--summary", log->path}};
  const char* const labels[] = {"callsift", "callsift strings-only", "callsift --format=json",
                                "callsift --summary"};
  for (size_t i = 0; i < modes.size(); ++i) {
    const Measure m = RunOnce(modes[i]);
    if (m.status != 0) return false;
    const double peak = static_cast<double>(m.peak_kib) * 1024;
    const double limit = i == 3 ? 64e6 : static_cast<double>(kPeakLimitBytes);
    std::printf("%-22s %9.3f s %9.1f MB/s   peak %.2f MB (target < %.0f MB: %s)\n", labels[i],
                m.wall, static_cast<double>(log->bytes) / 1e6 / m.wall, peak / 1e6, limit / 1e6,
                Verdict(peak < limit));
  }
  return true;
}

// A folder of its own for the reports written during the run: in /dev/shm
// when it is there and writable (a file system in memory), else in the
// logs folder.
std::string ScratchFolder(const std::string& logs) {
  for (const std::string& base : {std::string("/dev/shm"), logs}) {
    std::string pattern = base + "/callsift-bench-XXXXXX";
    if (::mkdtemp(pattern.data())) return pattern;
  }
  return logs;
}

std::optional<Options> ParseOptions(int argc, char** argv) {
  Options options;
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--runs" && has_value) {
      options.runs = std::atoi(argv[++i]);
      if (options.runs < 1) return std::nullopt;
    } else if ((arg == "--size" || arg == "--big-size") && has_value) {
      const std::optional<uint64_t> size = ParseByteSize(argv[++i]);
      if (!size) return std::nullopt;
      (arg == "--size" ? options.size : options.big_size) = *size;
    } else if (arg == "--logs" && has_value) {
      options.logs = argv[++i];
    } else if (arg == "--scratch" && has_value) {
      options.scratch = argv[++i];
    } else if (arg == "--profile" && has_value) {
      const std::optional<BenchProfile> profile = ParseBenchProfile(argv[++i]);
      if (!profile) return std::nullopt;
      options.profiles.push_back(*profile);
    } else {
      positional.push_back(arg);
    }
  }
  if (positional.size() != 2 || options.size == 0) return std::nullopt;
  if (options.profiles.empty()) {
    options.profiles = {BenchProfile::kMixed, BenchProfile::kPrototype, BenchProfile::kFileHeavy,
                        BenchProfile::kRawHeavy};
  }
  options.callsift = positional[0];
  options.floor = positional[1];
  return options;
}

}  // namespace
}  // namespace callsift

int main(int argc, char** argv) {
  std::optional<callsift::Options> options = callsift::ParseOptions(argc, argv);
  if (!options) {
    std::fprintf(stderr,
                 "usage: bench_run [--runs N] [--size SIZE] [--big-size SIZE] [--logs DIR] "
                 "[--scratch DIR] [--profile mixed|raw-heavy|prototype|file-heavy]... CALLSIFT "
                 "FLOOR\n");
    return 2;
  }
  ::mkdir(options->logs.c_str(), 0755);
  const bool own_scratch = options->scratch.empty();
  if (own_scratch) options->scratch = callsift::ScratchFolder(options->logs);
  std::printf("scratch folder for reports: %s\n", options->scratch.c_str());
  bool ok = true;
  for (const callsift::BenchProfile profile : options->profiles) {
    ok = ok && callsift::BenchProfileRun(*options, profile);
  }
  if (ok && options->big_size > 0) ok = callsift::BenchBigLog(*options);
  if (own_scratch) ::rmdir(options->scratch.c_str());
  return ok ? 0 : 1;
}
