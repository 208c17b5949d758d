// Reading runs in place and passing over bytes, across block boundaries.
#include <gtest/gtest.h>

#include <numeric>
#include <span>
#include <vector>

#include "decode/call_log.h"

namespace callsift {
namespace {

std::vector<uint8_t> Counting(size_t count) {
  std::vector<uint8_t> bytes(count);
  std::iota(bytes.begin(), bytes.end(), uint8_t{1});
  return bytes;
}

TEST(LogReaderRunTest, RunsHoldTheirBytesWhereverTheyFall) {
  const std::vector<uint8_t> bytes = Counting(40);
  for (size_t block_size : {1, 3, 8, 64}) {
    for (uint32_t skip : {0u, 1u, 5u}) {
      for (uint32_t count : {0u, 1u, 4u, 7u, 20u}) {
        MemorySource source(bytes);
        LogReader log(source, block_size);
        ASSERT_TRUE(log.SkipLogBytes(skip));
        std::vector<uint8_t> scratch;
        std::span<const uint8_t> run;
        ASSERT_TRUE(log.ReadLogRun(count, scratch, run));
        EXPECT_EQ(std::vector<uint8_t>(run.begin(), run.end()),
                  std::vector<uint8_t>(bytes.begin() + skip, bytes.begin() + skip + count))
            << block_size << " " << skip << " " << count;
        EXPECT_EQ(log.offset(), skip + count);
        uint32_t word = 0;
        ASSERT_TRUE(log.ReadLogWord(word));
        EXPECT_EQ(word & 0xFF, skip + count + 1u);
      }
    }
  }
}

TEST(LogReaderRunTest, RunsAndSkipsPastTheEndFail) {
  const std::vector<uint8_t> bytes = Counting(10);
  for (size_t block_size : {3, 64}) {
    MemorySource source(bytes);
    LogReader log(source, block_size);
    std::vector<uint8_t> scratch;
    std::span<const uint8_t> run;
    EXPECT_FALSE(log.ReadLogRun(11, scratch, run));
    EXPECT_LE(scratch.size(), bytes.size());  // memory only for what arrived

    MemorySource again(bytes);
    LogReader skipper(again, block_size);
    EXPECT_TRUE(skipper.SkipLogBytes(10));
    EXPECT_FALSE(skipper.SkipLogBytes(1));
    EXPECT_EQ(skipper.offset(), 10u);
  }
}

TEST(LogReaderRunTest, ShortBlocksAreCopiedOnlyWhenHeldWhole) {
  const std::vector<uint8_t> bytes = Counting(80);
  uint8_t copy[LogReader::kRunSlack];
  {
    MemorySource source(bytes);
    LogReader log(source, 64);
    ASSERT_TRUE(log.SkipLogBytes(3));
    ASSERT_TRUE(log.ReadHeldShort(12, copy));
    EXPECT_EQ(std::vector<uint8_t>(copy, copy + 12),
              std::vector<uint8_t>(bytes.begin() + 3, bytes.begin() + 15));
    EXPECT_EQ(log.offset(), 15u);
    // Longer than the fixed move: nothing is read.
    EXPECT_FALSE(log.ReadHeldShort(LogReader::kRunSlack + 1, copy));
    EXPECT_EQ(log.offset(), 15u);
    // The last bytes of the block: the move reads on into the block's slack.
    ASSERT_TRUE(log.SkipLogBytes(64 - 15 - 5));
    ASSERT_TRUE(log.ReadHeldShort(5, copy));
    EXPECT_EQ(std::vector<uint8_t>(copy, copy + 5),
              std::vector<uint8_t>(bytes.begin() + 59, bytes.begin() + 64));
  }
  // Bytes split over two blocks are left for the general read.
  MemorySource source(bytes);
  LogReader log(source, 64);
  ASSERT_TRUE(log.SkipLogBytes(60));
  EXPECT_FALSE(log.ReadHeldShort(8, copy));
  EXPECT_EQ(log.offset(), 60u);
}

}  // namespace
}  // namespace callsift
