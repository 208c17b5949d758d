// Writes two benchmark logs that differ in known places, for callsift-diff:
//   bench_log_pair PROFILE SIZE EDITS OLD NEW
// OLD is the log bench_log writes; NEW is the same records with EDITS of
// them spread evenly through the log, each deleted, followed by an inserted
// record, or with its last byte changed, in turn.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "bench_log.h"
#include "call_ordinals.h"
#include "log_builder.h"

int main(int argc, char** argv) {
  using namespace callsift;
  const std::optional<BenchProfile> profile = argc == 6 ? ParseBenchProfile(argv[1]) : std::nullopt;
  const std::optional<uint64_t> size = argc == 6 ? ParseByteSize(argv[2]) : std::nullopt;
  const std::optional<uint64_t> edits = argc == 6 ? ParseByteSize(argv[3]) : std::nullopt;
  if (!profile || !size || !edits) {
    std::fprintf(stderr, "usage: bench_log_pair mixed|raw-heavy|prototype SIZE EDITS OLD NEW\n");
    return 2;
  }
  // The records, counted first so that the edits can be spread evenly.
  BenchLogGenerator counter(*profile);
  std::vector<uint8_t> scratch;
  uint64_t bytes = 0;
  while (bytes < *size) {
    scratch.clear();
    counter.AppendRecords(1, scratch);
    bytes += scratch.size();
  }
  const uint64_t records = counter.records();
  const uint64_t every = *edits == 0 ? records + 1 : std::max<uint64_t>(1, records / (*edits + 1));

  std::FILE* old_file = std::fopen(argv[4], "wb");
  std::FILE* new_file = std::fopen(argv[5], "wb");
  if (!old_file || !new_file) {
    std::perror("bench_log_pair");
    return 1;
  }
  BenchLogGenerator generator(*profile);
  const std::vector<uint8_t> inserted =
      LogBuilder().Record(0xF00D, 0xF00D, kExAllocatePool, 0x1234, Words({0xABCD})).bytes();
  bool ok = true;
  uint64_t made = 0;
  for (uint64_t record = 1; record <= records && ok; ++record) {
    scratch.clear();
    generator.AppendRecords(1, scratch);
    ok = std::fwrite(scratch.data(), 1, scratch.size(), old_file) == scratch.size();
    if (record % every == 0 && made < *edits) {
      switch (made++ % 3) {
        case 0:  // deleted
          continue;
        case 1:  // an insertion behind it
          scratch.insert(scratch.end(), inserted.begin(), inserted.end());
          break;
        default:  // a changed byte
          scratch.back() ^= 0x5A;
          break;
      }
    }
    ok = ok && std::fwrite(scratch.data(), 1, scratch.size(), new_file) == scratch.size();
  }
  ok = std::fclose(old_file) == 0 && ok;
  ok = std::fclose(new_file) == 0 && ok;
  if (!ok) {
    std::perror("bench_log_pair");
    return 1;
  }
  std::printf("%s, %s: %llu records, %llu edits\n", argv[4], argv[5],
              static_cast<unsigned long long>(records), static_cast<unsigned long long>(made));
  return 0;
}
