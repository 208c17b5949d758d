#include "decode/decompressing_source.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#ifdef CALLSIFT_HAVE_ZLIB
#include <zlib.h>
#endif
#ifdef CALLSIFT_HAVE_ZSTD
#include <zstd.h>
#include <zstd_errors.h>
#endif

namespace callsift {

namespace {

// A gzip member starts 1F 8B and the method byte 08, deflate, the only one
// there is.
constexpr uint8_t kGzipMagic[] = {0x1F, 0x8B, 0x08};
// A zstd frame starts with the little-endian word FD2FB528.
constexpr uint8_t kZstdMagic[] = {0x28, 0xB5, 0x2F, 0xFD};
// A skippable frame, which holds no data, with the little-endian word
// 184D2A50 to 184D2A5F: the last three bytes, and the first byte's top half.
constexpr uint8_t kSkippableMagicEnd[] = {0x2A, 0x4D, 0x18};
constexpr uint8_t kSkippableFirstByte = 0x50;

bool StartsWith(std::span<const uint8_t> bytes, std::span<const uint8_t> magic) {
  return bytes.size() >= magic.size() && std::equal(magic.begin(), magic.end(), bytes.begin());
}

// Some writers (a parallel zstd among them) put a skippable frame first.
bool StartsWithSkippableFrame(std::span<const uint8_t> bytes) {
  return bytes.size() >= 4 && (bytes[0] & 0xF0) == kSkippableFirstByte &&
         StartsWith(bytes.subspan(1), kSkippableMagicEnd);
}

// Whether `byte` can start another member or frame behind the first one:
// the gzip magic, or a zstd frame or skippable frame (184D2A50 to 184D2A5F).
bool StartsAnotherFrame(Compression compression, uint8_t byte) {
  if (compression == Compression::kGzip) return byte == kGzipMagic[0];
  return byte == kZstdMagic[0] || (byte & 0xF0) == kSkippableFirstByte;
}

}  // namespace

Compression CompressionOfStart(std::span<const uint8_t> start) {
  if (StartsWith(start, kGzipMagic)) return Compression::kGzip;
  if (StartsWith(start, kZstdMagic) || StartsWithSkippableFrame(start)) return Compression::kZstd;
  return Compression::kNone;
}

bool CanDecompress(Compression compression) {
  switch (compression) {
    case Compression::kNone:
      return true;
    case Compression::kGzip:
#ifdef CALLSIFT_HAVE_ZLIB
      return true;
#else
      return false;
#endif
    case Compression::kZstd:
#ifdef CALLSIFT_HAVE_ZSTD
      return true;
#else
      return false;
#endif
  }
  return false;
}

SniffedSource::SniffedSource(ByteSource& source) : source_(source) {
  // A pipe may hand out fewer bytes than asked for: read until there are
  // enough or the input ends.
  while (start_size_ < kSniffSize) {
    const ptrdiff_t got = source_.Read(start_ + start_size_, kSniffSize - start_size_);
    if (got < 0) start_failed_ = true;
    if (got <= 0) break;
    start_size_ += static_cast<size_t>(got);
  }
}

ptrdiff_t SniffedSource::Read(uint8_t* buffer, size_t size) {
  if (handed_out_ < start_size_) {
    const size_t take = std::min(size, start_size_ - handed_out_);
    std::memcpy(buffer, start_ + handed_out_, take);
    handed_out_ += take;
    return static_cast<ptrdiff_t>(take);
  }
  if (start_failed_) return -1;
  return source_.Read(buffer, size);
}

bool SniffedSource::Seek(uint64_t offset) {
  if (!source_.Seek(offset)) return false;
  // The bytes already read are those before the new position, or are read
  // again from it.
  handed_out_ = start_size_;
  start_failed_ = false;
  return true;
}

DecompressingSource::DecompressingSource(ByteSource& source, Compression compression)
    : source_(source), compression_(compression), input_(new uint8_t[kInputSize]) {}

DecompressingSource::~DecompressingSource() = default;

int DecompressingSource::error() const {
  if (source_failed_) return source_.error() != 0 ? source_.error() : EIO;
  return damage_.kind != StreamDamage::Kind::kNone ? EIO : 0;
}

void DecompressingSource::Damage(StreamDamage::Kind kind) {
  damage_.kind = kind;
  damage_.compressed_offset = compressed_read_ - (input_end_ - input_start_);
}

ptrdiff_t DecompressingSource::Read(uint8_t* buffer, size_t size) {
  if (damage_.kind != StreamDamage::Kind::kNone || source_failed_) return -1;
  if (size == 0) return 0;
  // The output of every member or frame that the held input completes goes
  // out in one read: a log of many small members is not handed on member by
  // member.
  size_t total = 0;
  for (;;) {
    // Output the decoder still holds comes before more input.
    if (input_start_ == input_end_ && !output_pending_) {
      // What has been decoded goes out before any wait for the source: a
      // live stream is decoded as it comes.
      if (total > 0) return static_cast<ptrdiff_t>(total);
      if (source_ended_) {
        if (!mid_frame_) return 0;
        Damage(StreamDamage::Kind::kCut);
        damage_.log_offset = decoded_;
        return -1;
      }
      // One read, which gives what has arrived.
      const ptrdiff_t got = source_.Read(input_.get(), kInputSize);
      if (got < 0) {
        source_failed_ = true;
        return -1;
      }
      if (got == 0) {
        source_ended_ = true;
        continue;
      }
      input_start_ = 0;
      input_end_ = static_cast<size_t>(got);
      compressed_read_ += static_cast<uint64_t>(got);
    }
    if (in_padding_ && !PassPadding()) {
      Damage(StreamDamage::Kind::kTrailingGarbage);
      damage_.compressed_offset = padding_start_;
      damage_.log_offset = decoded_;
      return total > 0 ? static_cast<ptrdiff_t>(total) : -1;
    }
    if (!mid_frame_) {
      if (input_start_ == input_end_) continue;  // nothing held to start on
      if (!first_frame_) {
        // Behind a whole member or frame.
        const uint8_t next = input_[input_start_];
        if (compression_ == Compression::kGzip && next == 0) {
          // Zero bytes after the last member pad the file to a block size;
          // they end the stream when nothing but zeros follows.
          in_padding_ = true;
          padding_start_ = compressed_read_ - (input_end_ - input_start_);
          continue;
        }
        if (!StartsAnotherFrame(compression_, next)) {
          Damage(StreamDamage::Kind::kTrailingGarbage);
          damage_.log_offset = decoded_;
          return total > 0 ? static_cast<ptrdiff_t>(total) : -1;
        }
        StartNext();
      }
      mid_frame_ = true;
      first_frame_ = false;
      frame_start_ = compressed_read_ - (input_end_ - input_start_);
    }
    bool frame_ended = false;
    const size_t room = size - total;
    const size_t produced = Decode(buffer + total, room, frame_ended);
    // A full output may leave more behind in the decoder, unless its member
    // or frame ended there.
    output_pending_ = produced == room && !frame_ended;
    if (frame_ended) mid_frame_ = false;
    decoded_ += produced;
    total += produced;
    if (damage_.kind != StreamDamage::Kind::kNone) {
      damage_.log_offset = decoded_;
      // The bytes decoded before the damage are handed out first.
      return total > 0 ? static_cast<ptrdiff_t>(total) : -1;
    }
    if (total == size) return static_cast<ptrdiff_t>(total);
  }
}

bool DecompressingSource::PassPadding() {
  while (input_start_ < input_end_) {
    if (input_[input_start_] != 0) return false;
    ++input_start_;
  }
  return true;
}

namespace {

#ifdef CALLSIFT_HAVE_ZLIB
class GzipSource : public DecompressingSource {
 public:
  explicit GzipSource(ByteSource& source) : DecompressingSource(source, Compression::kGzip) {
    // 16 + 15: a gzip wrapper (header, CRC-32 and length checked) around
    // deflate data with a window of up to 32 KiB.
    ready_ = inflateInit2(&stream_, 16 + 15) == Z_OK;
  }
  ~GzipSource() override {
    if (ready_) inflateEnd(&stream_);
  }
  GzipSource(const GzipSource&) = delete;
  GzipSource& operator=(const GzipSource&) = delete;

 protected:
  size_t Decode(uint8_t* out, size_t size, bool& frame_ended) override {
    if (!ready_) {
      Damage(StreamDamage::Kind::kCorrupt);
      return 0;
    }
    const size_t held = input_end_ - input_start_;
    // zlib counts in 32-bit units.
    const uInt in_size = static_cast<uInt>(std::min<size_t>(held, UINT32_MAX));
    const uInt out_size = static_cast<uInt>(std::min<size_t>(size, UINT32_MAX));
    stream_.next_in = input_.get() + input_start_;
    stream_.avail_in = in_size;
    stream_.next_out = out;
    stream_.avail_out = out_size;
    const int status = inflate(&stream_, Z_NO_FLUSH);
    input_start_ += in_size - stream_.avail_in;
    const size_t produced = out_size - stream_.avail_out;
    if (status == Z_STREAM_END) {
      frame_ended = true;
    } else if (status != Z_OK && status != Z_BUF_ERROR) {
      Damage(StreamDamage::Kind::kCorrupt);
    }
    return produced;
  }
  void StartNext() override {
    if (ready_) inflateReset(&stream_);
  }

 private:
  z_stream stream_{};
  bool ready_ = false;
};
#endif

#ifdef CALLSIFT_HAVE_ZSTD
// A zstd frame's header: the magic number, a descriptor byte, then a window
// byte, a dictionary number and the content's size, each there or not as the
// descriptor says; 18 bytes at most.
constexpr size_t kZstdHeaderMax = 18;

// The window that a zstd frame's header asks for; 0 when the bytes held do
// not say.
uint64_t WindowOfFrameHeader(std::span<const uint8_t> header) {
  if (header.size() < 5) return 0;
  const uint8_t descriptor = header[4];
  if ((descriptor & 0x20) == 0) {
    // A window byte: a power of two from 2^10 and eighths of it more.
    if (header.size() < 6) return 0;
    const uint64_t base = uint64_t{1} << (10 + (header[5] >> 3));
    return base + base / 8 * (header[5] & 7);
  }
  // A single segment, whose window is the content's size.
  constexpr size_t kDictionaryBytes[] = {0, 1, 2, 4};
  constexpr size_t kSizeBytes[] = {1, 2, 4, 8};
  const size_t at = 5 + kDictionaryBytes[descriptor & 3];
  const size_t size_bytes = kSizeBytes[descriptor >> 6];
  if (header.size() < at + size_bytes) return 0;
  uint64_t size = 0;
  for (size_t i = 0; i < size_bytes; ++i) size |= uint64_t{header[at + i]} << (8 * i);
  return size_bytes == 2 ? size + 256 : size;
}

class ZstdSource : public DecompressingSource {
 public:
  explicit ZstdSource(ByteSource& source)
      : DecompressingSource(source, Compression::kZstd), context_(ZSTD_createDCtx()) {
    // 2^23 bytes: kMaxZstdWindow. A frame that needs more is refused rather
    // than given the memory it asks for.
    static_assert(kMaxZstdWindow == uint64_t{1} << 23);
    if (context_ != nullptr) ZSTD_DCtx_setParameter(context_, ZSTD_d_windowLogMax, 23);
  }
  ~ZstdSource() override { ZSTD_freeDCtx(context_); }
  ZstdSource(const ZstdSource&) = delete;
  ZstdSource& operator=(const ZstdSource&) = delete;

 protected:
  size_t Decode(uint8_t* out, size_t size, bool& frame_ended) override {
    if (context_ == nullptr) {
      Damage(StreamDamage::Kind::kCorrupt);
      return 0;
    }
    ZSTD_inBuffer in{input_.get() + input_start_, input_end_ - input_start_, 0};
    ZSTD_outBuffer output{out, size, 0};
    // The frame's header is kept as it passes, to tell the window it asks
    // for should that be refused.
    const size_t header_taken = std::min(in.size, sizeof header_ - header_held_);
    std::memcpy(header_ + header_held_, input_.get() + input_start_, header_taken);
    const size_t status = ZSTD_decompressStream(context_, &output, &in);
    input_start_ += in.pos;
    // The bytes of the header the library took; on an error it tells none,
    // and those held are all there is to look at.
    header_held_ += ZSTD_isError(status) ? header_taken : std::min(header_taken, in.pos);
    if (ZSTD_isError(status)) {
      if (ZSTD_getErrorCode(status) == ZSTD_error_frameParameter_windowTooLarge) {
        Damage(StreamDamage::Kind::kWindowTooLarge);
        damage_.compressed_offset = frame_start_;
        damage_.window_size = WindowOfFrameHeader({header_, header_held_});
      } else {
        Damage(StreamDamage::Kind::kCorrupt);
      }
    } else if (status == 0) {
      frame_ended = true;
    }
    return output.pos;
  }
  void StartNext() override {
    if (context_ != nullptr) ZSTD_DCtx_reset(context_, ZSTD_reset_session_only);
    header_held_ = 0;
  }

 private:
  ZSTD_DCtx* context_;
  uint8_t header_[kZstdHeaderMax];  // the frame's first bytes
  size_t header_held_ = 0;
};
#endif

}  // namespace

std::unique_ptr<DecompressingSource> DecompressingSource::Make([[maybe_unused]] ByteSource& source,
                                                               Compression compression) {
  switch (compression) {
    case Compression::kGzip:
#ifdef CALLSIFT_HAVE_ZLIB
      return std::make_unique<GzipSource>(source);
#else
      break;
#endif
    case Compression::kZstd:
#ifdef CALLSIFT_HAVE_ZSTD
      return std::make_unique<ZstdSource>(source);
#else
      break;
#endif
    case Compression::kNone:
      break;
  }
  return nullptr;
}

LogInput::LogInput(ByteSource& input, bool decompress)
    : sniffed_(input),
      compression_(decompress ? CompressionOfStart(sniffed_.start()) : Compression::kNone) {
  if (compression_ != Compression::kNone && CanDecompress(compression_)) {
    decompressor_ = DecompressingSource::Make(sniffed_, compression_);
  }
}

}  // namespace callsift
