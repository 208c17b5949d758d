// Writes a log whose strings are made to fall on one hash in a string hash
// that a fixed multiply and shift mix (see testlogs/colliding_strings.h), for
// timing the summary's string table against such a log:
//   bench_log_flood BITS RECORDS OUTPUT
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "colliding_strings.h"

int main(int argc, char** argv) {
  const int bits = argc == 4 ? std::atoi(argv[1]) : 0;
  const long records = argc == 4 ? std::atol(argv[2]) : 0;
  if (bits < 1 || bits > 20 || records < 1) {
    std::fprintf(stderr,
                 "usage: bench_log_flood BITS RECORDS OUTPUT (2^BITS strings, BITS 1 to 20)\n");
    return 2;
  }
  const std::vector<uint8_t> log =
      callsift::CollidingStringsLog(bits, static_cast<size_t>(records));
  std::FILE* out = std::fopen(argv[3], "wb");
  if (out == nullptr || std::fwrite(log.data(), 1, log.size(), out) != log.size() ||
      std::fclose(out) != 0) {
    std::perror(argv[3]);
    return 1;
  }
  std::printf("%s: %zu bytes, %ld records, %d distinct strings\n", argv[3], log.size(), records,
              1 << bits);
  return 0;
}
