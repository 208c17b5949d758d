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
    const WordRead word = log.Word();
    ASSERT_TRUE(word.ok());
    EXPECT_EQ(word.value, 0x11223344u);
    ByteRoom<4> room;
    const BytesRead run = log.Bytes(5, room, Lasting::kHeld);
    ASSERT_TRUE(run.ok());
    EXPECT_EQ(std::vector<uint8_t>(run.bytes.begin(), run.bytes.end()),
              (std::vector<uint8_t>{0x88, 0x77, 0x66, 0x55, 0xCC}));
    EXPECT_EQ(log.offset(), 9u);
    EXPECT_EQ(log.Word().status, ReadStatus::kCut) << block_size;  // three bytes left
    EXPECT_EQ(log.Word().status, ReadStatus::kEnded) << block_size;
    EXPECT_EQ(log.error(), 0);
  }
}

TEST(LogReaderTest, AClaimedLengthBeyondTheLogFailsWithoutAllocatingIt) {
  const std::vector<uint8_t> bytes(100, 0xAB);
  MemorySource source(bytes);
  LogReader log(source, 16);
  ByteRoom<kReadSlack> room;
  EXPECT_EQ(log.Bytes(0xFFFFFFFF, room).status, ReadStatus::kCut);
  EXPECT_EQ(room.bytes.size(), 100u);
  EXPECT_LE(room.bytes.capacity(), 256u);
}

TEST(LogReaderTest, SkipToPositionsSeekableAndStreamedSources) {
  const std::vector<uint8_t> bytes = Words({1, 2, 3}).data();
  MemorySource file(bytes);
  StreamSource stream(bytes);
  for (ByteSource* source : {static_cast<ByteSource*>(&file), static_cast<ByteSource*>(&stream)}) {
    LogReader log(*source, 3);
    log.SkipTo(4);
    const WordRead word = log.Word();
    ASSERT_TRUE(word.ok());
    EXPECT_EQ(word.value, 2u);
    EXPECT_EQ(log.offset(), 8u);
  }
  StreamSource short_stream(bytes);
  LogReader past_end(short_stream, 3);
  past_end.SkipTo(1000);
  EXPECT_EQ(past_end.Word().status, ReadStatus::kEnded);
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
  EXPECT_EQ(log.Word().status, ReadStatus::kFailed);
  EXPECT_EQ(log.error(), 5);
}

TEST(LogReaderTest, ALiveSourceWithNothingYetIsToldApartFromTheEnd) {
  class WaitingSource : public ByteSource {
   public:
    ptrdiff_t Read(uint8_t* buffer, size_t size) override {
      if (calls_++ == 0 && size >= 2) {
        buffer[0] = 0x01;
        buffer[1] = 0x02;
        return 2;
      }
      return kNoDataYet;
    }
    bool Seek(uint64_t) override { return false; }

   private:
    int calls_ = 0;
  };
  WaitingSource source;
  LogReader log(source);
  ByteRoom<kReadSlack> room;
  EXPECT_EQ(log.Bytes(2, room).status, ReadStatus::kOk);
  EXPECT_EQ(log.Word().status, ReadStatus::kNoDataYet);
  EXPECT_EQ(log.Skip(1), ReadStatus::kNoDataYet);
  EXPECT_EQ(log.error(), 0);
}

}  // namespace
}  // namespace callsift
