#include "decode/call_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <numeric>
#include <thread>
#include <vector>

#include "call_ordinals.h"
#include "decode/record_walk.h"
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

// A source that hands out its bytes in reads of varying, short lengths,
// slowly now and then, and fails after `fail_after` bytes when that is set.
class UnevenSource : public ByteSource {
 public:
  UnevenSource(std::span<const uint8_t> bytes, size_t fail_after = SIZE_MAX)
      : bytes_(bytes), fail_after_(fail_after) {}
  ptrdiff_t Read(uint8_t* buffer, size_t size) override {
    ++reads_;
    if (position_ >= fail_after_) return -1;
    if (reads_ % 31 == 0) std::this_thread::sleep_for(std::chrono::microseconds(100));
    size_t take =
        std::min({size, bytes_.size() - position_, 1 + reads_ % 13, fail_after_ - position_});
    std::memcpy(buffer, bytes_.data() + position_, take);
    position_ += take;
    return static_cast<ptrdiff_t>(take);
  }
  bool Seek(uint64_t) override { return false; }
  int error() const override { return position_ >= fail_after_ ? 5 : 0; }

 private:
  std::span<const uint8_t> bytes_;
  size_t fail_after_;
  size_t position_ = 0;
  size_t reads_ = 0;
};

// Every byte of the log by words, through the reader, and how it ended.
struct ReadBack {
  std::vector<uint32_t> words;
  ReadStatus end;
  int error;
};
ReadBack ReadAllWords(LogReader& log, size_t stop_after_words = SIZE_MAX) {
  ReadBack back;
  for (;;) {
    if (back.words.size() == stop_after_words) log.StopReadingAhead();
    const WordRead word = log.Word();
    if (!word.ok()) {
      back.end = word.status;
      break;
    }
    back.words.push_back(word.value);
  }
  back.error = log.error();
  return back;
}

TEST(LogReaderTest, ReadingAheadGivesTheSameBytesAndEnds) {
  std::vector<uint32_t> numbers(5000);
  std::iota(numbers.begin(), numbers.end(), 1);
  std::vector<uint8_t> bytes;
  for (const uint32_t n : numbers) {
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(n >> shift));
  }
  bytes.push_back(0xEE);  // a cut word at the end
  struct Case {
    const char* name;
    size_t fail_after;
    size_t stop_after_words;
    ReadStatus end;
    size_t words;
  };
  const Case cases[] = {
      {"to the end", SIZE_MAX, SIZE_MAX, ReadStatus::kCut, 5000},
      {"a read error", 8001, SIZE_MAX, ReadStatus::kFailed, 2000},
      {"stopped at the start", SIZE_MAX, 0, ReadStatus::kCut, 5000},
      {"stopped half way", SIZE_MAX, 2500, ReadStatus::kCut, 5000},
      {"stopped, then a read error", 8001, 1000, ReadStatus::kFailed, 2000},
  };
  for (const Case& c : cases) {
    for (const size_t block_size : {size_t{5}, size_t{64}, size_t{4096}}) {
      SCOPED_TRACE(std::string(c.name) + ", block size " + std::to_string(block_size));
      UnevenSource source(bytes, c.fail_after);
      LogReader log(source, block_size);
      log.ReadAhead();
      const ReadBack back = ReadAllWords(log, c.stop_after_words);
      EXPECT_EQ(back.end, c.end);
      EXPECT_EQ(back.error, c.end == ReadStatus::kFailed ? 5 : 0);
      ASSERT_EQ(back.words.size(), c.words);
      EXPECT_TRUE(std::equal(back.words.begin(), back.words.end(), numbers.begin()));
      // The end stays the end.
      EXPECT_EQ(log.Word().status, c.end == ReadStatus::kCut ? ReadStatus::kEnded : c.end);
    }
  }
}

TEST(LogReaderTest, AReaderLeftBeforeItsLogEndsStopsReadingAhead) {
  // Its reads after the first take a while and fill their block only at
  // the end, as a slow disk or a decompressor would: the reader is left
  // while the thread is in one of them.
  class SlowSource : public ByteSource {
   public:
    ptrdiff_t Read(uint8_t* buffer, size_t size) override {
      if (reads_++ > 0) std::this_thread::sleep_for(std::chrono::milliseconds(30));
      std::memset(buffer, 0x5A, size);
      return static_cast<ptrdiff_t>(size);
    }
    bool Seek(uint64_t) override { return false; }
    size_t reads() const { return reads_; }

   private:
    std::atomic<size_t> reads_ = 0;
  };
  SlowSource source;
  {
    LogReader log(source, 16);
    log.ReadAhead();
    EXPECT_TRUE(log.Word().ok());
  }
  // Leaving the reader waited for the read under way, whose block is still
  // there to be filled, and ended the thread: the source is read by no one
  // now.
  const size_t reads = source.reads();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(source.reads(), reads);
}

TEST(LogReaderTest, AFailureReadAheadIsNotTheEndOfTheRecordsBeforeIt) {
  // The log stops at an unknown ordinal in its first read; the read behind
  // it fails, as a damaged stream behind a log's end does. The source's
  // error is set by the thread reading ahead, and asking for it waits until
  // that read has failed: the worst timing for a reader that asked the
  // source, every time.
  class FailingBehindSource : public ByteSource {
   public:
    explicit FailingBehindSource(std::vector<uint8_t> first) : first_(std::move(first)) {}
    ptrdiff_t Read(uint8_t* buffer, size_t size) override {
      std::lock_guard lock(mutex_);
      if (!first_read_) {
        first_read_ = true;
        const size_t take = std::min(size, first_.size());
        std::memcpy(buffer, first_.data(), take);
        return static_cast<ptrdiff_t>(take);
      }
      failed_ = true;
      failed_changed_.notify_all();
      return -1;
    }
    bool Seek(uint64_t) override { return false; }
    int error() const override {
      std::unique_lock lock(mutex_);
      failed_changed_.wait_for(lock, std::chrono::seconds(5), [this] { return failed_; });
      return failed_ ? 5 : 0;
    }

   private:
    std::vector<uint8_t> first_;
    mutable std::mutex mutex_;
    mutable std::condition_variable failed_changed_;
    bool first_read_ = false;
    bool failed_ = false;
  };
  LogBuilder builder;
  builder.Record(1, 2, kNtClose, 0x10).Record(1, 2, kNtClose, 0x14);
  builder.RecordWithLength(1, 2, 0xFFFF, 4, Words({0}));
  for (const bool read_ahead : {false, true}) {
    SCOPED_TRACE(read_ahead ? "read ahead" : "read in turn");
    FailingBehindSource source(builder.bytes());
    LogReader log(source, 4096);
    if (read_ahead) log.ReadAhead();
    NullOutput out;
    const LoopResult result = RunRecordLoop(log, out, LoopOptions{});
    EXPECT_EQ(result.end, LoopEnd::kUnknownOrdinal);
    EXPECT_EQ(result.records, 2u);
    EXPECT_EQ(result.ordinal, 0xFFFFu);
    EXPECT_EQ(log.error(), 0);
    // Reading on meets the failure, with the error as it was then.
    bool all_zero = false;
    log.DrainRest(all_zero);
    EXPECT_EQ(log.error(), 5);
  }
}

}  // namespace
}  // namespace callsift
