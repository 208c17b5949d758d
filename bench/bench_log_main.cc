// Writes a benchmark log: bench_log PROFILE SIZE OUTPUT
//   PROFILE  mixed, raw-heavy, prototype or file-heavy
//   SIZE     bytes, with an optional K, M or G suffix (the log ends on the
//            first record boundary at or past it)
#include <cstdio>
#include <optional>

#include "bench_log.h"

int main(int argc, char** argv) {
  const std::optional<callsift::BenchProfile> profile =
      argc == 4 ? callsift::ParseBenchProfile(argv[1]) : std::nullopt;
  const std::optional<uint64_t> size = argc == 4 ? callsift::ParseByteSize(argv[2]) : std::nullopt;
  if (!profile || !size) {
    std::fprintf(stderr, "usage: bench_log mixed|raw-heavy|prototype|file-heavy SIZE OUTPUT\n");
    return 2;
  }
  const std::optional<callsift::BenchLogSummary> summary =
      callsift::WriteBenchLog(*profile, *size, argv[3]);
  if (!summary) {
    std::perror(argv[3]);
    return 1;
  }
  std::printf("%s: %llu bytes, %llu records\n", argv[3],
              static_cast<unsigned long long>(summary->bytes),
              static_cast<unsigned long long>(summary->records));
  return 0;
}
