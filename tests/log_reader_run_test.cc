// Reading runs in place and passing over bytes, across block boundaries.
#include <gtest/gtest.h>

#include <numeric>
#include <span>
#include <vector>

#include "decode/call_log.h"

namespace callsift {
namespace {

// Byte i holds i + 1, so any byte's value tells its offset; the largest count used here is 80, so
// the values never wrap.
std::vector<uint8_t> Counting(size_t count) {
  std::vector<uint8_t> bytes(count);
  std::iota(bytes.begin(), bytes.end(), uint8_t{1});
  return bytes;
}

TEST(LogReaderRunTest, RunsHoldTheirBytesWhereverTheyFall) {
  const std::vector<uint8_t> bytes = Counting(40);
  // Block sizes 1 and 3 make most runs span several blocks, while 64 holds all 40 bytes in one
  // block.
  for (size_t block_size : {1, 3, 8, 64}) {
    for (uint32_t skip : {0u, 1u, 5u}) {
      for (uint32_t count : {0u, 1u, 4u, 7u, 20u}) {
        MemorySource source(bytes);
        LogReader log(source, block_size);
        ASSERT_EQ(log.Skip(skip), ReadStatus::kOk);
        ByteRoom<kReadSlack> room;
        // A count of 0 checks that an empty run still succeeds and leaves the offset where the
        // skip put it.
        const BytesRead read = log.Bytes(count, room);
        ASSERT_TRUE(read.ok());
        const std::span<const uint8_t> run = read.bytes;
        EXPECT_EQ(std::vector<uint8_t>(run.begin(), run.end()),
                  std::vector<uint8_t>(bytes.begin() + skip, bytes.begin() + skip + count))
            << block_size << " " << skip << " " << count;
        EXPECT_EQ(log.offset(), skip + count);
        // The word read next shows that the reader stands exactly behind the run, whichever block
        // it ended in.
        const WordRead word = log.Word();
        ASSERT_TRUE(word.ok());
        // The low byte is the byte at offset skip + count: for skip 5 and count 7 it is byte 12,
        // whose value is 13.
        EXPECT_EQ(word.value & 0xFF, skip + count + 1u);
      }
    }
  }
}

TEST(LogReaderRunTest, RunsAndSkipsPastTheEndFail) {
  const std::vector<uint8_t> bytes = Counting(10);
  for (size_t block_size : {3, 64}) {
    MemorySource source(bytes);
    LogReader log(source, block_size);
    ByteRoom<kReadSlack> room;
    EXPECT_EQ(log.Bytes(11, room).status, ReadStatus::kCut);
    // A cut read may keep only the bytes that arrived, so the buffer is bounded by the 10 bytes in
    // the source.
    EXPECT_LE(room.bytes.size(), bytes.size());  // memory only for what arrived

    MemorySource again(bytes);
    LogReader skipper(again, block_size);
    EXPECT_EQ(skipper.Skip(10), ReadStatus::kOk);
    EXPECT_EQ(skipper.Skip(1), ReadStatus::kEnded);
    // The failed skip leaves the offset at the end of the data rather than past it.
    EXPECT_EQ(skipper.offset(), 10u);
  }
}

TEST(LogReaderRunTest, HeldBytesAreCopiedInOneMoveWhenTheBlockHoldsThem) {
  const std::vector<uint8_t> bytes = Counting(80);
  ByteRoom<kReadSlack> room;
  const auto held = [&](LogReader& log, uint32_t count) {
    const BytesRead read = log.Bytes(count, room, Lasting::kHeld);
    EXPECT_TRUE(read.ok());
    return read.bytes;
  };
  {
    MemorySource source(bytes);
    LogReader log(source, 64);
    ASSERT_EQ(log.Skip(3), ReadStatus::kOk);
    std::span<const uint8_t> copy = held(log, 12);
    EXPECT_EQ(copy.data(), room.short_copy);
    EXPECT_EQ(std::vector<uint8_t>(copy.begin(), copy.end()),
              std::vector<uint8_t>(bytes.begin() + 3, bytes.begin() + 15));
    EXPECT_EQ(log.offset(), 15u);
    // Longer than the fixed move: copied into the growable buffer.
    copy = held(log, kReadSlack + 1);
    EXPECT_EQ(copy.data(), room.bytes.data());
    EXPECT_EQ(std::vector<uint8_t>(copy.begin(), copy.end()),
              std::vector<uint8_t>(bytes.begin() + 15, bytes.begin() + 15 + kReadSlack + 1));
    // The last bytes of the block: the move reads on into the block's slack.
    ASSERT_EQ(log.Skip(64 - 48 - 5), ReadStatus::kOk);
    copy = held(log, 5);
    EXPECT_EQ(copy.data(), room.short_copy);
    EXPECT_EQ(std::vector<uint8_t>(copy.begin(), copy.end()),
              std::vector<uint8_t>(bytes.begin() + 59, bytes.begin() + 64));
  }
  // Bytes split over two blocks go to the growable buffer, and last there
  // past the next read.
  MemorySource source(bytes);
  LogReader log(source, 64);
  ASSERT_EQ(log.Skip(60), ReadStatus::kOk);
  // Bytes 60 to 67 lie partly in the first block of 64 and partly in the second.
  const std::span<const uint8_t> copy = held(log, 8);
  EXPECT_EQ(copy.data(), room.bytes.data());
  EXPECT_EQ(log.offset(), 68u);
  // Reading on refills the block, so the returned span must point into the room's own buffer to
  // stay valid.
  EXPECT_TRUE(log.Word().ok());
  EXPECT_EQ(std::vector<uint8_t>(copy.begin(), copy.end()),
            std::vector<uint8_t>(bytes.begin() + 60, bytes.begin() + 68));
}

}  // namespace
}  // namespace callsift
