// Pins the report of generated benchmark logs: the hashes below were taken
// from callsift's output before its hot paths were tuned, so any change to
// the text a tuned path writes shows up here.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "bench_log.h"
#include "decode/call_log.h"
#include "test_support.h"

namespace callsift {
namespace {

// FNV-1a, 64 bits.
uint64_t Fnv1a(std::string_view bytes) {
  uint64_t hash = 0xCBF29CE484222325u;
  for (const char c : bytes) {
    hash ^= static_cast<uint8_t>(c);
    hash *= 0x100000001B3u;
  }
  return hash;
}

struct Digest {
  uint64_t hash;
  size_t size;
};

Digest DigestOf(std::string_view bytes) { return {Fnv1a(bytes), bytes.size()}; }

void ExpectDigest(const Digest& actual, const Digest& expected, const char* what) {
  EXPECT_EQ(actual.size, expected.size) << what;
  EXPECT_EQ(actual.hash, expected.hash) << what;
}

struct PinnedReport {
  BenchProfile profile;
  Digest log;
  Digest normal;
  Digest strings_only;
};

constexpr PinnedReport kPinnedReports[] = {
    {BenchProfile::kMixed,
     {0x7EAAAEE18AD70781u, 4194325},
     {0x831BF06B750E2936u, 12523369},
     {0x9B7236C250FF2209u, 414469}},
    {BenchProfile::kRawHeavy,
     {0x4EB037BBB7F94F3Eu, 4204551},
     {0x8AAF080D144D4B4Eu, 9462822},
     {0xCBF29CE484222325u, 0}},
};

TEST(BenchLogReportTest, ReportsOfGeneratedLogsAreUnchanged) {
  TempDir dir;
  for (const PinnedReport& pinned : kPinnedReports) {
    SCOPED_TRACE(std::string(BenchProfileName(pinned.profile)));
    const std::string path = dir.path() + "/bench.calllog";
    ASSERT_TRUE(WriteBenchLog(pinned.profile, uint64_t{4} << 20, path));
    const std::vector<uint8_t> log = ReadFileBytes(path);
    // A different log means the generator changed, not the report.
    ExpectDigest(DigestOf({reinterpret_cast<const char*>(log.data()), log.size()}), pinned.log,
                 "generated log");

    const ExeRun normal = RunCallsiftExe({path});
    EXPECT_EQ(normal.status, 0);
    ExpectDigest(DigestOf(normal.out), pinned.normal, "report");

    const ExeRun strings = RunCallsiftExe({path, "0", "/STRINGS"});
    EXPECT_EQ(strings.status, 0);
    ExpectDigest(DigestOf(strings.out), pinned.strings_only, "strings-only report");
  }
}

TEST(BenchLogReportTest, ReportsDoNotDependOnTheReadBlockSize) {
  // Records of every kind meet the ends of read blocks at every offset.
  BenchLogGenerator generator(BenchProfile::kMixed, 7);
  std::vector<uint8_t> log;
  generator.AppendRecords(size_t{1} << 20, log);
  for (const bool strings_only : {false, true}) {
    const std::string expected = ReportOf(log, strings_only, LogReader::kDefaultBlockSize);
    EXPECT_GT(expected.size(), strings_only ? size_t{10000} : log.size());
    for (const size_t block_size : {size_t{5}, size_t{64}, size_t{1000}, size_t{4099}}) {
      EXPECT_TRUE(ReportOf(log, strings_only, block_size) == expected)
          << "block size " << block_size << (strings_only ? ", strings only" : "");
    }
  }
}

}  // namespace
}  // namespace callsift
