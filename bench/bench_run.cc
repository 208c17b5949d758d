// Times callsift against the floor and against `xxd -p` on generated logs,
// all in one run so that every program sees the same machine.
//
//   bench_run [--runs N] [--size SIZE] [--big-size SIZE] [--logs DIR] CALLSIFT FLOOR
//
// Logs are generated into DIR once and reused. Each program runs N times per
// profile, the programs taking turns, with its output sent to /dev/null; the
// table shows the median wall time, input MB/s, records/s and the largest
// peak memory. A --big-size log (0 skips it) is reported once in each mode,
// to show that memory does not grow with the log.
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
#include <string>
#include <vector>

#include "bench_log.h"

namespace callsift {
namespace {

struct Options {
  int runs = 5;
  uint64_t size = uint64_t{256} << 20;
  uint64_t big_size = uint64_t{1} << 30;
  std::string logs = "bench-logs";
  std::string callsift;
  std::string floor;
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

// Runs `argv` with standard output to `out_fd` (or /dev/null when -1) and
// standard error to /dev/null.
Measure RunOnce(const std::vector<std::string>& argv, int out_fd = -1) {
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  Measure m;
  const double start = Now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(out_fd >= 0 ? out_fd : null, 1);
    ::dup2(null, 2);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  if (pid < 0) return m;
  int wait_status = 0;
  rusage usage{};
  if (::wait4(pid, &wait_status, 0, &usage) < 0) return m;
  m.wall = Now() - start;
  m.cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
          static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
  m.peak_kib = usage.ru_maxrss;
  m.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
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
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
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

struct Program {
  std::string label;
  std::vector<std::string> argv;
  bool counts_records = false;
  std::vector<Measure> runs;

  double Median(double Measure::*field) const {
    std::vector<double> values;
    for (const Measure& m : runs) values.push_back(m.*field);
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  }
  long PeakKib() const {
    long peak = 0;
    for (const Measure& m : runs) peak = std::max(peak, m.peak_kib);
    return peak;
  }
};

const char* Verdict(bool met) { return met ? "met" : "MISSED"; }

constexpr double kPeakLimitBytes = 16e6;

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

  std::vector<Program> programs = {
      {"callsift", {options.callsift, log->path}, true, {}},
      {"callsift strings-only", {options.callsift, log->path, "0", "/STRINGS"}, true, {}},
      {"floor", {options.floor, log->path}, false, {}},
      {"callsift --format=json", {options.callsift, "--format=json", log->path}, true, {}},
      {"callsift --summary", {options.callsift, "--summary", log->path}, true, {}},
  };
  const bool have_xxd = HaveProgram("xxd");
  if (have_xxd) programs.push_back({"xxd -p", {"xxd", "-p", log->path}, false, {}});
  // The verbose decoding, on the profiles whose calls it decodes.
  const bool verbose = profile != BenchProfile::kRawHeavy;
  const size_t first_verbose = programs.size();
  if (verbose) {
    programs.push_back({"callsift -v", {options.callsift, "-v", log->path}, true, {}});
    programs.push_back({"callsift -v --format=json",
                        {options.callsift, "-v", "--format=json", log->path},
                        true,
                        {}});
  }
  for (int run = 0; run < options.runs; ++run) {
    for (Program& program : programs) {
      program.runs.push_back(RunOnce(program.argv));
      if (program.runs.back().status != 0) {
        std::fprintf(stderr, "bench_run: %s exited with status %d\n", program.label.c_str(),
                     program.runs.back().status);
        return false;
      }
    }
  }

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

  const double normal = programs[0].Median(&Measure::wall);
  const double strings = programs[1].Median(&Measure::wall);
  const double floor = programs[2].Median(&Measure::wall);
  const double floor_limit = profile == BenchProfile::kRawHeavy ? 1.5 : 2.0;
  std::printf("callsift/floor         %6.2f   (target <= %.1f: %s)\n", normal / floor, floor_limit,
              Verdict(normal / floor <= floor_limit));
  const double json = programs[3].Median(&Measure::wall);
  const double summary = programs[4].Median(&Measure::wall);
  if (have_xxd) {
    const double xxd = programs[5].Median(&Measure::wall);
    const bool applies = profile == BenchProfile::kMixed;
    std::printf("xxd/callsift           %6.2f   (target >= 6%s%s)\n", xxd / normal,
                applies ? ": " : ", mixed profile only", applies ? Verdict(xxd / normal >= 6) : "");
  } else {
    std::printf("xxd/callsift           xxd not found\n");
  }
  std::printf("strings-only/normal    %6.2f   (target <= 1: %s)\n", strings / normal,
              Verdict(strings <= normal));
  std::printf("json/text              %6.2f   (target <= 3%s%s)\n", json / normal,
              profile == BenchProfile::kMixed ? ": " : ", mixed profile only",
              profile == BenchProfile::kMixed ? Verdict(json <= 3 * normal) : "");
  std::printf("summary/text           %6.2f   (target <= 0.5: %s)\n", summary / normal,
              Verdict(2 * summary <= normal));
  const double peak = static_cast<double>(
      std::max({programs[0].PeakKib(), programs[1].PeakKib(), programs[3].PeakKib()}));
  std::printf("callsift peak memory   %6.2f MB (target < 16 MB: %s)\n", peak * 1024 / 1e6,
              Verdict(peak * 1024 < kPeakLimitBytes));
  if (verbose) {
    const Program& text = programs[first_verbose];
    const Program& json_lines = programs[first_verbose + 1];
    const double verbose_text = text.Median(&Measure::wall);
    const double verbose_json = json_lines.Median(&Measure::wall);
    const double limit = profile == BenchProfile::kMixed ? 1.3 : 1.5;
    std::printf("-v text/text           %6.2f   (target <= %.1f: %s)\n", verbose_text / normal,
                limit, Verdict(verbose_text <= limit * normal));
    std::printf("-v json/-v text        %6.2f\n", verbose_json / verbose_text);
    const double verbose_peak =
        static_cast<double>(std::max(text.PeakKib(), json_lines.PeakKib())) * 1024;
    std::printf("-v peak memory         %6.2f MB (target < 16 MB: %s)\n", verbose_peak / 1e6,
                Verdict(verbose_peak < kPeakLimitBytes));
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
    } else {
      positional.push_back(arg);
    }
  }
  if (positional.size() != 2 || options.size == 0) return std::nullopt;
  options.callsift = positional[0];
  options.floor = positional[1];
  return options;
}

}  // namespace
}  // namespace callsift

int main(int argc, char** argv) {
  const std::optional<callsift::Options> options = callsift::ParseOptions(argc, argv);
  if (!options) {
    std::fprintf(stderr,
                 "usage: bench_run [--runs N] [--size SIZE] [--big-size SIZE] [--logs DIR] "
                 "CALLSIFT FLOOR\n");
    return 2;
  }
  ::mkdir(options->logs.c_str(), 0755);
  bool ok = callsift::BenchProfileRun(*options, callsift::BenchProfile::kMixed) &&
            callsift::BenchProfileRun(*options, callsift::BenchProfile::kPrototype) &&
            callsift::BenchProfileRun(*options, callsift::BenchProfile::kRawHeavy);
  if (ok && options->big_size > 0) ok = callsift::BenchBigLog(*options);
  return ok ? 0 : 1;
}
