// Compressed logs: gzip and zstd streams recognised by their first bytes and
// inflated as the log is read, so that offsets are those of the log itself.
//
// A byte source is wrapped twice: a SniffedSource reads the first bytes to
// tell what the input is and hands them out again, and, for a compressed
// input, a DecompressingSource turns the stream into the log's bytes. Memory
// stays fixed whatever the stream holds: the input buffer, the library's
// window (capped at 8 MiB for zstd) and the reader's own buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "decode/byte_source.h"

namespace callsift {

enum class Compression { kNone, kGzip, kZstd };

// What the first bytes of an input say it is: a gzip member, or a zstd
// frame or skippable frame. Four bytes are enough; fewer give kNone.
Compression CompressionOfStart(std::span<const uint8_t> start);

// Whether this build was made with the library that reads `compression`.
bool CanDecompress(Compression compression);

// Reads the first bytes of another source once, and hands them out again
// ahead of the rest: an input whose kind has been looked at reads as if it
// had not been. Seeks go to the source underneath.
class SniffedSource : public ByteSource {
 public:
  static constexpr size_t kSniffSize = 4;

  explicit SniffedSource(ByteSource& source);

  // The first bytes, fewer than kSniffSize only when the input is shorter
  // (or its first read failed).
  std::span<const uint8_t> start() const { return {start_, start_size_}; }

  ptrdiff_t Read(uint8_t* buffer, size_t size) override;
  bool Seek(uint64_t offset) override;
  int error() const override { return source_.error(); }
  std::optional<uint64_t> size() const override { return source_.size(); }

 private:
  ByteSource& source_;
  uint8_t start_[kSniffSize] = {};
  size_t start_size_ = 0;
  size_t handed_out_ = 0;
  bool start_failed_ = false;
};

// Where and how a compressed stream could not be read on.
struct StreamDamage {
  enum class Kind {
    kNone,
    kCorrupt,          // the stream's data or check sums are wrong
    kCut,              // the input ends inside a member or frame
    kWindowTooLarge,   // a zstd frame needs a window above kMaxZstdWindow
    kTrailingGarbage,  // bytes after a whole member that start no new one
  };
  Kind kind = Kind::kNone;
  // Of the stream, where reading stopped; for kWindowTooLarge, where the
  // frame starts.
  uint64_t compressed_offset = 0;
  uint64_t log_offset = 0;  // log bytes decoded before it
  // For kWindowTooLarge: the window the frame asks for, 0 when unknown.
  uint64_t window_size = 0;
};

// The largest zstd window accepted: what `zstd -19` writes.
inline constexpr uint64_t kMaxZstdWindow = uint64_t{8} << 20;
// The largest window that any zstd decompresses (with --long=31); a frame
// may ask for up to 2^41 + 7 * 2^38 bytes.
inline constexpr uint64_t kLargestReadableZstdWindow = uint64_t{1} << 31;

// Decompresses a gzip or zstd stream read from another source. Several
// gzip members or zstd frames in a row are one log; zero bytes after the
// last gzip member are padding, and end it. A read decodes all the input
// held, across members and frames, until its output is full, and gives what
// was decoded before it waits for more input, so that a live stream is
// reported as it comes. Damage ends the log with a failed read (error() is
// EIO) and is described by damage(). It cannot seek, and has no size.
class DecompressingSource : public ByteSource {
 public:
  // `compression` must be one that CanDecompress.
  static std::unique_ptr<DecompressingSource> Make(ByteSource& source, Compression compression);
  ~DecompressingSource() override;

  ptrdiff_t Read(uint8_t* buffer, size_t size) override;
  bool Seek(uint64_t) override { return false; }
  int error() const override;
  std::optional<uint64_t> size() const override { return std::nullopt; }

  const StreamDamage& damage() const { return damage_; }
  // Bytes of the stream read so far, for the progress line.
  const uint64_t& compressed_bytes_read() const { return compressed_read_; }
  Compression compression() const { return compression_; }

 protected:
  static constexpr size_t kInputSize = size_t{64} << 10;

  DecompressingSource(ByteSource& source, Compression compression);
  // Decodes from the held input into `out`, at most `size` bytes; gives how
  // many it wrote; calls Damage on damage. Sets `frame_ended` when a member
  // or frame ended.
  virtual size_t Decode(uint8_t* out, size_t size, bool& frame_ended) = 0;
  // Gets ready for a new member or frame.
  virtual void StartNext() = 0;
  void Damage(StreamDamage::Kind kind);
  // Passes over the zero bytes held; false at a byte that is not zero.
  bool PassPadding();

  ByteSource& source_;
  Compression compression_;
  std::unique_ptr<uint8_t[]> input_;
  size_t input_start_ = 0;  // next unread byte of input_
  size_t input_end_ = 0;    // bytes held in input_
  uint64_t compressed_read_ = 0;
  uint64_t decoded_ = 0;
  bool mid_frame_ = false;    // a member or frame has begun and not ended
  uint64_t frame_start_ = 0;  // the stream offset where it began
  bool first_frame_ = true;
  bool output_pending_ = false;  // the last decode filled its output
  bool source_ended_ = false;
  bool source_failed_ = false;
  bool in_padding_ = false;  // zero bytes behind the last gzip member
  uint64_t padding_start_ = 0;
  StreamDamage damage_;
};

// A log's input as it is read: its first bytes looked at and, when asked
// for, a gzip or zstd stream decompressed.
class LogInput {
 public:
  // With `decompress` false every input is read as it is.
  LogInput(ByteSource& input, bool decompress);
  LogInput(const LogInput&) = delete;
  LogInput& operator=(const LogInput&) = delete;

  // What the input's first bytes say it is; kNone when read as it is.
  Compression compression() const { return compression_; }
  // False for a compressed input that this build has no library for: there
  // is then no log to read.
  bool readable() const { return compression_ == Compression::kNone || decompressor_; }
  // The log's bytes.
  ByteSource& log() { return decompressor_ ? *decompressor_ : static_cast<ByteSource&>(sniffed_); }
  // The decompression of a compressed input, null for a plain one.
  DecompressingSource* decompressor() const { return decompressor_.get(); }

 private:
  SniffedSource sniffed_;
  Compression compression_;
  std::unique_ptr<DecompressingSource> decompressor_;
};

}  // namespace callsift
