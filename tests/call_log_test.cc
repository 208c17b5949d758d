#include "decode/call_log.h"

#include <gtest/gtest.h>

#include <vector>

#include "log_builder.h"

namespace callsift {
namespace {

// A source that refuses to seek, like a pipe.
class StreamSource : public MemorySource {
 public:
  using MemorySource::MemorySource;
  bool Seek(uint64_t) override { return false; }
};

TEST(LogReaderTest, WordsAndByteRunsCrossBlockBoundaries) {
  const std::vector<uint8_t> bytes = Words({0x11223344, 0x55667788, 0x99AABBCC}).data();
  for (size_t block_size : {1, 3, 4, 5, 64}) {
    MemorySource source(bytes);
    LogReader log(source, block_size);
    uint32_t word = 0;
    ASSERT_TRUE(log.ReadLogWord(word));
    EXPECT_EQ(word, 0x11223344u);
    std::vector<uint8_t> run;
    ASSERT_TRUE(log.ReadLogBytes(5, run));
    EXPECT_EQ(run, (std::vector<uint8_t>{0x88, 0x77, 0x66, 0x55, 0xCC}));
    EXPECT_EQ(log.offset(), 9u);
    EXPECT_FALSE(log.ReadLogWord(word)) << block_size;  // three bytes left
    EXPECT_EQ(log.error(), 0);
  }
}

TEST(LogReaderTest, AClaimedLengthBeyondTheLogFailsWithoutAllocatingIt) {
  const std::vector<uint8_t> bytes(100, 0xAB);
  MemorySource source(bytes);
  LogReader log(source, 16);
  std::vector<uint8_t> run;
  EXPECT_FALSE(log.ReadLogBytes(0xFFFFFFFF, run));
  EXPECT_EQ(run.size(), 100u);
  EXPECT_LE(run.capacity(), 256u);
}

TEST(LogReaderTest, SkipToPositionsSeekableAndStreamedSources) {
  const std::vector<uint8_t> bytes = Words({1, 2, 3}).data();
  MemorySource file(bytes);
  StreamSource stream(bytes);
  for (ByteSource* source : {static_cast<ByteSource*>(&file), static_cast<ByteSource*>(&stream)}) {
    LogReader log(*source, 3);
    log.SkipTo(4);
    uint32_t word = 0;
    ASSERT_TRUE(log.ReadLogWord(word));
    EXPECT_EQ(word, 2u);
    EXPECT_EQ(log.offset(), 8u);
  }
  StreamSource short_stream(bytes);
  LogReader past_end(short_stream, 3);
  past_end.SkipTo(1000);
  uint32_t word = 0;
  EXPECT_FALSE(past_end.ReadLogWord(word));
}

TEST(LogReaderTest, ReadErrorsAreReported) {
  class BrokenSource : public ByteSource {
   public:
    ptrdiff_t Read(uint8_t*, size_t) override { return -1; }
    bool Seek(uint64_t) override { return true; }
    int error() const override { return 5; }
  };
  BrokenSource source;
  LogReader log(source);
  uint32_t word = 0;
  EXPECT_FALSE(log.ReadLogWord(word));
  EXPECT_EQ(log.error(), 5);
}

}  // namespace
}  // namespace callsift
