// Compressed logs read in process: gzip members and zstd frames made here
// with the libraries, read whole, in pieces, cut and damaged.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#ifdef CALLSIFT_HAVE_ZLIB
#include <zlib.h>
#endif
#ifdef CALLSIFT_HAVE_ZSTD
#define ZSTD_STATIC_LINKING_ONLY  // ZSTD_getFrameHeader
#include <zstd.h>
#endif

#include "call_ordinals.h"
#include "cli/compressed_log_messages.h"
#include "cli/progress_source.h"
#include "compression_fixtures.h"
#include "decode/decompressing_source.h"
#include "demo_log.h"
#include "driver/run_report.h"
#include "log_builder.h"
#include "output/output_sink.h"
#include "test_support.h"

namespace callsift {
namespace {

// Hands out at most `piece` bytes a read, as a pipe fed slowly does.
class TricklingSource : public ByteSource {
 public:
  TricklingSource(std::span<const uint8_t> bytes, size_t piece) : memory_(bytes), piece_(piece) {}
  ptrdiff_t Read(uint8_t* buffer, size_t size) override {
    return memory_.Read(buffer, std::min(size, piece_));
  }
  bool Seek(uint64_t) override { return false; }

 private:
  MemorySource memory_;
  size_t piece_;
};

struct Decoded {
  std::string report;
  Compression compression = Compression::kNone;
  StreamDamage damage;
  int error = 0;
  RunEnd end;
  uint64_t compressed_read = 0;
};

// The text report of `file` read as callsift reads a log: its kind told by
// its first bytes, then decompressed when it is compressed.
Decoded ReportThrough(const std::vector<uint8_t>& file, size_t piece = size_t{1} << 20,
                      size_t block_size = 4096) {
  TricklingSource raw(file, piece);
  SniffedSource sniffed(raw);
  Decoded decoded;
  decoded.compression = CompressionOfStart(sniffed.start());
  std::unique_ptr<DecompressingSource> decompressor;
  if (decoded.compression != Compression::kNone) {
    decompressor = DecompressingSource::Make(sniffed, decoded.compression);
    if (!decompressor) {
      ADD_FAILURE() << "no decompressor";
      return decoded;
    }
  }
  ByteSource& source = decompressor ? static_cast<ByteSource&>(*decompressor) : sniffed;
  LogReader log(source, block_size);
  StringSink out;
  ReportSettings settings;
  settings.log_has_size = source.size().has_value();
  decoded.end = RunReport(log, out, settings);
  decoded.report = out.text;
  decoded.error = source.error();
  if (decompressor) {
    decoded.damage = decompressor->damage();
    decoded.compressed_read = decompressor->compressed_bytes_read();
  }
  return decoded;
}

std::vector<uint8_t> Concatenated(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> all;
  for (const std::vector<uint8_t>& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

std::vector<uint8_t> Slice(const std::vector<uint8_t>& bytes, size_t from, size_t to) {
  return {bytes.begin() + static_cast<ptrdiff_t>(from), bytes.begin() + static_cast<ptrdiff_t>(to)};
}

// `bytes` with the bits of `flip` turned over in the byte at `index`.
std::vector<uint8_t> Flipped(std::vector<uint8_t> bytes, size_t index, uint8_t flip) {
  if (index >= bytes.size()) {
    ADD_FAILURE() << "no byte " << index << " to change";
    return bytes;
  }
  bytes[index] ^= flip;
  return bytes;
}

TEST(CompressionOfStartTest, KnowsGzipAndZstdByTheirFirstBytes) {
  struct Case {
    std::vector<uint8_t> start;
    Compression compression;
  };
  const Case cases[] = {
      {{0x1F, 0x8B, 0x08, 0x00}, Compression::kGzip},
      {{0x28, 0xB5, 0x2F, 0xFD}, Compression::kZstd},
      // Skippable frames, 184D2A50 to 184D2A5F, which a parallel zstd puts first.
      {{0x50, 0x2A, 0x4D, 0x18}, Compression::kZstd},
      {{0x5F, 0x2A, 0x4D, 0x18}, Compression::kZstd},
      {{0x4F, 0x2A, 0x4D, 0x18}, Compression::kNone},
      {{0x60, 0x2A, 0x4D, 0x18}, Compression::kNone},
      {{0x50, 0x2A, 0x4D, 0x19}, Compression::kNone},
      {{0x1F, 0x8B, 0x07, 0x00}, Compression::kNone},  // no deflate method byte
      {{0x28, 0xB5, 0x2F}, Compression::kNone},        // too short to tell
      {{0x01, 0x00, 0x00, 0x00}, Compression::kNone},  // a plain log's first word
      {{}, Compression::kNone},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompressionOfStart(c.start), c.compression) << ::testing::PrintToString(c.start);
  }
}

TEST(SniffedSourceTest, HandsTheFirstBytesOutAgainAndSeeksUnderneath) {
  const std::vector<uint8_t> log = BuildDemoLog();
  TricklingSource raw(log, 1);
  SniffedSource sniffed(raw);
  ASSERT_EQ(sniffed.start().size(), 4u);
  LogReader reader(sniffed, 7);
  ByteRoom<8> room;
  const BytesRead all = reader.Bytes(static_cast<uint32_t>(log.size()), room, Lasting::kHeld);
  ASSERT_TRUE(all.ok());
  EXPECT_EQ(std::vector<uint8_t>(all.bytes.begin(), all.bytes.end()), log);

  MemorySource memory(log);
  SniffedSource seeking(memory);
  EXPECT_EQ(seeking.size(), log.size());
  ASSERT_TRUE(seeking.Seek(2));
  uint8_t byte = 0;
  ASSERT_EQ(seeking.Read(&byte, 1), 1);
  EXPECT_EQ(byte, log[2]);

  const std::vector<uint8_t> short_input = {0x1F, 0x8B};
  MemorySource short_memory(short_input);
  SniffedSource short_sniffed(short_memory);
  EXPECT_EQ(short_sniffed.start().size(), 2u);
}

#ifdef CALLSIFT_HAVE_ZLIB

TEST(DecompressingSourceTest, CompressedLogsReportAsThePlainLogWholeOrInPieces) {
  const std::vector<uint8_t> log = BuildDemoLog();
  const std::string plain = ReportThrough(log).report;
  ASSERT_FALSE(plain.empty());
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    Compression compression;
  };
  // Members and frames split inside a record: they are one log.
  std::vector<Case> cases = {
      {"gzip", GzipOf(log), Compression::kGzip},
      {"two gzip members",
       Concatenated({GzipOf(Slice(log, 0, 50)), GzipOf(Slice(log, 50, log.size()))}),
       Compression::kGzip},
      {"an empty gzip member first", Concatenated({GzipOf({}), GzipOf(log)}), Compression::kGzip},
      // Zero bytes that pad the file after the last member, as gzip accepts.
      {"gzip and zero padding", Concatenated({GzipOf(log), std::vector<uint8_t>(512, 0)}),
       Compression::kGzip},
      {"two gzip members and a zero byte",
       Concatenated({GzipOf(Slice(log, 0, 50)), GzipOf(Slice(log, 50, log.size())), {0}}),
       Compression::kGzip},
  };
#ifdef CALLSIFT_HAVE_ZSTD
  cases.push_back({"zstd", ZstdOf(log), Compression::kZstd});
  cases.push_back({"three zstd frames",
                   Concatenated({ZstdOf(Slice(log, 0, 7)), ZstdOf(Slice(log, 7, 700)),
                                 ZstdOf(Slice(log, 700, log.size()))}),
                   Compression::kZstd});
  // A parallel zstd writes a skippable frame, holding the next frame's size,
  // before each frame.
  cases.push_back({"zstd frames behind skippable frames",
                   Concatenated({SkippableFrame(0, {4, 0, 0, 0}), ZstdOf(Slice(log, 0, 300)),
                                 SkippableFrame(0xF, {}), ZstdOf(Slice(log, 300, log.size()))}),
                   Compression::kZstd});
#endif
  // Read blocks of 50 bytes end where the first of two members ends, and
  // blocks of the log's size where the last one does.
  const struct {
    size_t piece;
    size_t block;
  } reads[] = {{1, 4096}, {13, 7}, {size_t{1} << 20, 50}, {size_t{1} << 20, log.size()}};
  for (const Case& c : cases) {
    for (const auto [piece, block] : reads) {
      SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece) + ", blocks of " +
                   std::to_string(block));
      const Decoded decoded = ReportThrough(c.file, piece, block);
      EXPECT_EQ(decoded.compression, c.compression);
      EXPECT_EQ(decoded.report, plain);
      EXPECT_EQ(decoded.damage.kind, StreamDamage::Kind::kNone);
      EXPECT_EQ(decoded.error, 0);
      EXPECT_EQ(decoded.end.loop.end, LoopEnd::kEndOfLog);
      EXPECT_EQ(decoded.compressed_read, c.file.size());
    }
  }
}

size_t LineCount(const std::string& text) { return std::count(text.begin(), text.end(), '\n'); }

TEST(DecompressingSourceTest, DamageEndsTheLogAfterTheRecordsBeforeIt) {
  const std::vector<uint8_t> log = BuildDemoLog();
  const std::string plain = ReportThrough(log).report;
  const std::vector<uint8_t> gzip = GzipOf(log);
  ASSERT_GT(gzip.size(), 18u);
  // The CRC-32 in the member's trailer, and the reserved flag bits.
  const std::vector<uint8_t> bad_crc = Flipped(gzip, gzip.size() - 6, 0xFF);
  const std::vector<uint8_t> bad_header = Flipped(gzip, 3, 0xE0);
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    StreamDamage::Kind kind;
    // kAll: every record shows; kPart: some do; kAny: as many as the library
    // hands out before it checks the frame.
    enum { kAll, kPart, kAny } shown;
  };
  std::vector<Case> cases = {
      {"gzip cut in half", Slice(gzip, 0, gzip.size() / 2), StreamDamage::Kind::kCut, Case::kPart},
      {"gzip without its trailer", Slice(gzip, 0, gzip.size() - 8), StreamDamage::Kind::kCut,
       Case::kAll},
      {"gzip with a wrong check sum", bad_crc, StreamDamage::Kind::kCorrupt, Case::kAll},
      {"gzip with a bad header", bad_header, StreamDamage::Kind::kCorrupt, Case::kPart},
      {"gzip and junk behind it", Concatenated({gzip, {'j', 'u', 'n', 'k'}}),
       StreamDamage::Kind::kTrailingGarbage, Case::kAll},
      {"gzip, zeros and junk behind it",
       Concatenated({gzip, std::vector<uint8_t>(100, 0), {'j', 'u', 'n', 'k'}}),
       StreamDamage::Kind::kTrailingGarbage, Case::kAll},
  };
#ifdef CALLSIFT_HAVE_ZSTD
  const std::vector<uint8_t> zstd = ZstdOf(log, /*checksum=*/true);
  const std::vector<uint8_t> bad_checksum = Flipped(zstd, zstd.size() - 1, 0xFF);
  cases.push_back(
      {"zstd cut in half", Slice(zstd, 0, zstd.size() / 2), StreamDamage::Kind::kCut, Case::kPart});
  cases.push_back(
      {"zstd with a wrong check sum", bad_checksum, StreamDamage::Kind::kCorrupt, Case::kAny});
#endif
  for (const Case& c : cases) {
    for (const size_t piece : {size_t{3}, size_t{1} << 20}) {
      SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
      const Decoded decoded = ReportThrough(c.file, piece);
      EXPECT_EQ(decoded.damage.kind, c.kind);
      EXPECT_EQ(decoded.error, EIO);
      EXPECT_EQ(decoded.end.loop.end, LoopEnd::kReadError);
      // What was reported is the plain report's first lines.
      EXPECT_TRUE(plain.starts_with(decoded.report)) << decoded.report;
      if (c.shown == Case::kAll) {
        EXPECT_EQ(decoded.report, plain);
        EXPECT_EQ(decoded.damage.log_offset, log.size());
      } else if (c.shown == Case::kPart) {
        EXPECT_LT(LineCount(decoded.report), LineCount(plain));
        EXPECT_LT(decoded.damage.log_offset, log.size());
      }
      EXPECT_LE(decoded.damage.compressed_offset, c.file.size());
    }
  }
}

TEST(DecompressingSourceTest, BytesBehindTheLastMemberAreNamedFromWhereTheyStart) {
  const std::vector<uint8_t> gzip = GzipOf(BuildDemoLog());
  // The zeros before the junk are not padding: the bytes that are not
  // another member start with them.
  const Decoded zeros_then_junk =
      ReportThrough(Concatenated({gzip, std::vector<uint8_t>(100, 0), {'j'}}), 7);
  EXPECT_EQ(zeros_then_junk.damage.kind, StreamDamage::Kind::kTrailingGarbage);
  EXPECT_EQ(zeros_then_junk.damage.compressed_offset, gzip.size());
  const Decoded junk = ReportThrough(Concatenated({gzip, {'j', 0}}), 7);
  EXPECT_EQ(junk.damage.kind, StreamDamage::Kind::kTrailingGarbage);
  EXPECT_EQ(junk.damage.compressed_offset, gzip.size());
}

// Many small members or frames, one record each, as a logger that flushes
// every record writes them.
std::vector<uint8_t> OneMemberARecord(size_t records, Compression compression) {
  std::vector<uint8_t> file;
  for (size_t i = 0; i < records; ++i) {
    LogBuilder record;
    record.Record(1, 2, kNtClose, static_cast<uint32_t>(i));
    std::vector<uint8_t> member;
#ifdef CALLSIFT_HAVE_ZSTD
    if (compression == Compression::kZstd) member = ZstdOf(record.bytes());
#endif
    if (compression == Compression::kGzip) member = GzipOf(record.bytes());
    file.insert(file.end(), member.begin(), member.end());
  }
  return file;
}

// What the reads of a DecompressingSource gave, in order.
std::vector<ptrdiff_t> ReadSizes(ByteSource& raw, Compression compression, size_t size) {
  SniffedSource sniffed(raw);
  std::unique_ptr<DecompressingSource> decompressor =
      DecompressingSource::Make(sniffed, compression);
  std::vector<ptrdiff_t> sizes;
  std::vector<uint8_t> buffer(size);
  for (;;) {
    const ptrdiff_t got = decompressor->Read(buffer.data(), buffer.size());
    sizes.push_back(got);
    if (got <= 0) return sizes;
  }
}

TEST(DecompressingSourceTest, AMemberBoundaryDoesNotEndARead) {
  std::vector<Compression> kinds = {Compression::kGzip};
#ifdef CALLSIFT_HAVE_ZSTD
  kinds.push_back(Compression::kZstd);
#endif
  constexpr size_t kRecords = 500;  // 20 bytes each
  for (const Compression compression : kinds) {
    SCOPED_TRACE(compression == Compression::kGzip ? "gzip" : "zstd");
    const std::vector<uint8_t> file = OneMemberARecord(kRecords, compression);
    ASSERT_LT(file.size(), size_t{64} << 10);  // held whole after one read
    // Every read fills its buffer, across members, until the log ends.
    for (const size_t size : {size_t{1} << 20, size_t{4096}, size_t{30}}) {
      MemorySource memory(file);
      const std::vector<ptrdiff_t> sizes = ReadSizes(memory, compression, size);
      const size_t log_size = kRecords * 20;
      const size_t full_reads = log_size / size;
      ASSERT_EQ(sizes.size(), full_reads + (log_size % size != 0) + 1) << size;
      for (size_t i = 0; i < full_reads; ++i) EXPECT_EQ(sizes[i], static_cast<ptrdiff_t>(size));
      EXPECT_EQ(sizes.back(), 0);
    }
    // A stream that has given only some members yet: each read gives what
    // the input that has arrived holds, without waiting for more.
    const size_t member_size = file.size() / kRecords;
    if (compression == Compression::kZstd) {  // zstd's members are all of one size
      TricklingSource trickling(file, member_size);
      const std::vector<ptrdiff_t> sizes = ReadSizes(trickling, compression, size_t{1} << 20);
      ASSERT_EQ(sizes.size(), kRecords + 1);
      EXPECT_EQ(std::count(sizes.begin(), sizes.end(), 20), static_cast<ptrdiff_t>(kRecords));
    }
  }
}

TEST(DecompressingSourceTest, AnUnknownOrdinalStopsTheReadingOfACompressedLog) {
  // A short log, then 16 MiB of zeros that compress to a few KiB, read a
  // KiB at a time: the reading stops at the zeros and leaves the rest of the
  // stream alone.
  LogBuilder builder;
  builder.Record(1, 2, kNtClose, 0x10);
  std::vector<uint8_t> log = builder.bytes();
  log.resize(log.size() + (size_t{16} << 20), 0);
  const std::vector<uint8_t> gzip = GzipOf(log);
  const Decoded decoded = ReportThrough(gzip, 1024);
  EXPECT_EQ(decoded.end.loop.end, LoopEnd::kUnknownOrdinal);
  EXPECT_EQ(decoded.end.loop.records, 1u);
  EXPECT_FALSE(decoded.end.bytes_unread.has_value());
  EXPECT_EQ(decoded.damage.kind, StreamDamage::Kind::kNone);
  EXPECT_LT(decoded.compressed_read, gzip.size() / 2);
}

#ifdef CALLSIFT_HAVE_ZSTD
TEST(DecompressingSourceTest, AZstdFrameThatNeedsMoreThanAnEightMebibyteWindowIsRefused) {
  const std::vector<uint8_t> log = BuildDemoLog();
  const std::vector<uint8_t> wide = ZstdOf(log, false, /*window_log=*/24);
  ZSTD_frameHeader header{};
  ASSERT_EQ(ZSTD_getFrameHeader(&header, wide.data(), wide.size()), 0u);
  ASSERT_GT(header.windowSize, kMaxZstdWindow);
  const Decoded decoded = ReportThrough(wide);
  EXPECT_EQ(decoded.damage.kind, StreamDamage::Kind::kWindowTooLarge);
  EXPECT_EQ(decoded.report, "");
  // The frame is named where it starts, with the window it asks for.
  EXPECT_EQ(decoded.damage.compressed_offset, 0u);
  EXPECT_EQ(decoded.damage.window_size, uint64_t{1} << 24);
  const std::vector<uint8_t> first = ZstdOf(log);
  for (const size_t piece : {size_t{1}, size_t{5}, size_t{1} << 20}) {
    SCOPED_TRACE("pieces of " + std::to_string(piece));
    const Decoded second = ReportThrough(Concatenated({first, wide}), piece);
    EXPECT_EQ(second.damage.kind, StreamDamage::Kind::kWindowTooLarge);
    EXPECT_EQ(second.damage.compressed_offset, first.size());
    EXPECT_EQ(second.damage.log_offset, log.size());
    EXPECT_EQ(second.damage.window_size, uint64_t{1} << 24);
    EXPECT_EQ(second.report, ReportThrough(log).report);
  }
  // Windows that no zstd reads: 2^41 bytes, and seven eighths more; and a
  // single segment of 2^40 bytes, whose window is its size.
  const struct {
    std::vector<uint8_t> header;
    uint64_t window;
  } headers[] = {
      {{0x28, 0xB5, 0x2F, 0xFD, 0x00, 0xF8, 0, 0, 0, 0}, uint64_t{1} << 41},
      {{0x28, 0xB5, 0x2F, 0xFD, 0x00, 0xFF, 0, 0, 0, 0},
       (uint64_t{1} << 41) + 7 * (uint64_t{1} << 38)},
      {{0x28, 0xB5, 0x2F, 0xFD, 0xE0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0}, uint64_t{1} << 40},
  };
  for (const auto& [header, window] : headers) {
    const Decoded huge = ReportThrough(header);
    EXPECT_EQ(huge.damage.kind, StreamDamage::Kind::kWindowTooLarge);
    EXPECT_EQ(huge.damage.compressed_offset, 0u);
    EXPECT_EQ(huge.damage.window_size, window);
  }

  // An 8 MiB window is what `zstd -19` writes, and is read.
  const std::vector<uint8_t> eight = ZstdOf(log, false, 23);
  EXPECT_EQ(ReportThrough(eight).report, ReportThrough(log).report);
}
#endif

#endif  // CALLSIFT_HAVE_ZLIB

TEST(DamageMessageTest, AWindowTooLargeSaysWhetherAnyZstdReadsIt) {
  const CompressedLogWords words{"'l.zst'", "l.zst", "callsift", "callsift -", "reported"};
  StreamDamage damage;
  damage.kind = StreamDamage::Kind::kWindowTooLarge;
  damage.window_size = uint64_t{1} << 24;
  EXPECT_EQ(DamageMessage(words, Compression::kZstd, damage),
            "'l.zst': a zstd frame at byte 0 of the file, 0 bytes into the log needs a window over "
            "8 MiB, more than callsift gives; decompress it first: zstd -dc --long=31 l.zst | "
            "callsift -");
  damage.compressed_offset = 1234;
  damage.log_offset = 5000;
  damage.window_size = (uint64_t{1} << 41) + (uint64_t{1} << 39);
  EXPECT_EQ(DamageMessage(words, Compression::kZstd, damage),
            "'l.zst': a zstd frame at byte 1,234 of the file, 5,000 bytes into the log cannot be "
            "read: it asks for a window of 2.5 TiB, and no zstd reads one over 2 GiB; the records "
            "before it are reported");
  damage.window_size = (uint64_t{1} << 31) + (uint64_t{1} << 27) * 3;
  const std::string odd = DamageMessage(words, Compression::kZstd, damage);
  EXPECT_NE(odd.find("a window of 2.375 GiB,"), std::string::npos) << odd;
}

TEST(CompressedProgressTest, TheLineShowsTheFileReadAndTheLogDecoded) {
  EXPECT_EQ(CompressedProgressText(12'345'678, 50'100'000, 80'400'000, 1'234, 12.5),
            "callsift: 12.3 MB of 50.1 MB (24%) read, 80.4 MB of log, 1,234 records, 12.5 MB/s");
  EXPECT_EQ(CompressedProgressText(12'345'678, std::nullopt, 80'400'000, 0, 0),
            "callsift: 12.3 MB read, 80.4 MB of log, 0 records, 0.0 MB/s");
  // The source counts the log; the compressed count is read live.
  const std::vector<uint8_t> log(3'000'000, 0);
  MemorySource memory(log);
  StringSink screen;
  uint64_t records = 5;
  uint64_t file_read = 1'000'000;
  ProgressSource progress(memory, screen, records, std::chrono::milliseconds(0));
  progress.ShowFileRead(file_read, 2'000'000);
  std::vector<uint8_t> buffer(2'000'000);
  ASSERT_EQ(progress.Read(buffer.data(), buffer.size()), 2'000'000);
  EXPECT_EQ(
      screen.text.rfind("\rcallsift: 1.0 MB of 2.0 MB (50%) read, 2.0 MB of log, 5 records, ", 0),
      0u)
      << screen.text;
}

TEST(DecompressingSourceTest, ThisBuildSaysWhichStreamsItReads) {
#ifdef CALLSIFT_HAVE_ZLIB
  EXPECT_TRUE(CanDecompress(Compression::kGzip));
#else
  EXPECT_FALSE(CanDecompress(Compression::kGzip));
  MemorySource empty({});
  EXPECT_EQ(DecompressingSource::Make(empty, Compression::kGzip), nullptr);
#endif
#ifdef CALLSIFT_HAVE_ZSTD
  EXPECT_TRUE(CanDecompress(Compression::kZstd));
#else
  EXPECT_FALSE(CanDecompress(Compression::kZstd));
#endif
}

}  // namespace
}  // namespace callsift
