// Large, realistic call logs for benchmarks, written record by record with the
// log builder so that a log of any size costs only a batch of memory.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace callsift {

enum class BenchProfile {
  // Mostly short default-argument records (0 to 24 argument bytes), with file
  // calls that carry object attributes, counted strings and paths, handle calls
  // with flags and enumerations, and now and then a large raw payload.
  kMixed,
  // Only records with large raw payloads (4 to 64 KiB).
  kRawHeavy,
  // The mixed profile's shape, every call written with its prototype's
  // argument byte count, so that the verbose decoding decodes it: busy calls
  // for the bulk, any function export now and then, file calls with their
  // side blocks.
  kPrototype,
  // The mixed profile's calls, with the file calls and their side blocks
  // (opens, creates, queries with object attributes and paths) about two
  // records in five, as in a title that loads many files.
  kFileHeavy,
};

std::optional<BenchProfile> ParseBenchProfile(std::string_view name);
std::string_view BenchProfileName(BenchProfile profile);

// Changes whenever the generator writes different logs for the same profile,
// size and seed, so that cached logs can be told apart.
inline constexpr int kBenchLogVersion = 2;

// The same profile and seed always give the same records.
class BenchLogGenerator {
 public:
  explicit BenchLogGenerator(BenchProfile profile, uint64_t seed = 1);

  // Appends whole records to `out` until it has grown by at least
  // `min_bytes`.
  void AppendRecords(size_t min_bytes, std::vector<uint8_t>& out);
  uint64_t records() const { return records_; }

 private:
  uint64_t Next();
  uint32_t Below(uint32_t bound) { return static_cast<uint32_t>(Next() % bound); }
  bool Chance(uint32_t per_mille) { return Below(1000) < per_mille; }

  // A record of the mixed profile's kinds; `file_calls` and `handle_calls`
  // are their shares in ten thousand.
  void AppendMixedRecord(std::vector<uint8_t>& out, uint32_t file_calls, uint32_t handle_calls);
  void AppendRawRecord(std::vector<uint8_t>& out);
  void AppendPrototypeRecord(std::vector<uint8_t>& out);

  BenchProfile profile_;
  uint64_t state_;
  uint64_t records_ = 0;
};

struct BenchLogSummary {
  uint64_t bytes = 0;
  uint64_t records = 0;
};

// Writes a log of at least `size` bytes (it ends on a record boundary) to
// `path`, through a temporary file renamed into place at the end, so that an
// interrupted run leaves no partial log behind. Empty on a write error.
std::optional<BenchLogSummary> WriteBenchLog(BenchProfile profile, uint64_t size,
                                             const std::string& path, uint64_t seed = 1);

// "256M", "1G", "4096", "64K": a byte count with an optional binary suffix.
std::optional<uint64_t> ParseByteSize(std::string_view text);

}  // namespace callsift
