/*
 * Builds compressed byte streams for the tests: a zstd skippable frame, a single gzip member, a
 * gzip log damaged only in its trailer, and a zstd frame written as a stream. The damaged log is
 * built with LogBuilder and compressed through GzipOf before one trailer byte is flipped. Each
 * library-backed function compiles only when the build defines the matching CALLSIFT_HAVE macro.
 */
#include "compression_fixtures.h"

#include <stdexcept>

#include "call_ordinals.h"
#include "log_builder.h"

#ifdef CALLSIFT_HAVE_ZLIB
#include <zlib.h>
#endif
#ifdef CALLSIFT_HAVE_ZSTD
#include <zstd.h>
#endif

namespace callsift {

std::vector<uint8_t> SkippableFrame(uint8_t nibble, const std::vector<uint8_t>& content) {
  // The magic goes out lowest byte first, so nibble 3 gives the bytes 0x53 0x2A 0x4D 0x18.
  std::vector<uint8_t> frame = {static_cast<uint8_t>(0x50 | nibble), 0x2A, 0x4D, 0x18};
  // Four size bytes, lowest first: 300 bytes of content give 2C 01 00 00; the field holds 32 bits,
  // so content must stay under 4 GiB.
  for (int shift = 0; shift < 32; shift += 8) {
    frame.push_back(static_cast<uint8_t>(content.size() >> shift));
  }
  frame.insert(frame.end(), content.begin(), content.end());
  return frame;
}

#ifdef CALLSIFT_HAVE_ZLIB
std::vector<uint8_t> GzipOf(const std::vector<uint8_t>& bytes) {
  z_stream stream{};
  // 16 + 15: a gzip wrapper around a 32 KiB window.
  if (deflateInit2(&stream, 6, Z_DEFLATED, 16 + 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2 failed");
  }
  // Sized above deflateBound so that one Z_FINISH call can write the whole member; any status but
  // Z_STREAM_END throws, after deflateEnd has released the stream.
  std::vector<uint8_t> out(deflateBound(&stream, static_cast<uLong>(bytes.size())) + 64);
  stream.next_in = const_cast<Bytef*>(bytes.data());
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  const int status = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  if (status != Z_STREAM_END) throw std::runtime_error("deflate failed");
  return out;
}

std::vector<uint8_t> GzipDamagedBehindAnUnknownOrdinal() {
  LogBuilder builder;
  for (uint32_t i = 0; i < 1000; ++i) builder.Record(1, 2, kNtClose, 0x10 + i);
  builder.RecordWithLength(1, 2, 0xFFFF, 4, Words({0}));
  std::vector<uint8_t> log = builder.bytes();
  log.resize(log.size() + 800 * 1024, 0);
  std::vector<uint8_t> gzip = GzipOf(log);
  // The gzip trailer is the CRC-32 and then the input size, both little-endian, so size minus 8 is
  // the CRC's lowest byte while the deflate data stays intact.
  gzip[gzip.size() - 8] ^= 0xFF;  // the trailer's CRC-32
  return gzip;
}
#endif

#ifdef CALLSIFT_HAVE_ZSTD
std::vector<uint8_t> ZstdOf(const std::vector<uint8_t>& bytes, bool checksum, int window_log) {
  ZSTD_CCtx* context = ZSTD_createCCtx();
  ZSTD_CCtx_setParameter(context, ZSTD_c_checksumFlag, checksum ? 1 : 0);
  if (window_log > 0) {
    ZSTD_CCtx_setParameter(context, ZSTD_c_windowLog, window_log);
    ZSTD_CCtx_setParameter(context, ZSTD_c_contentSizeFlag, 0);
  }
  std::vector<uint8_t> out(ZSTD_compressBound(bytes.size()) + 64);
  ZSTD_outBuffer output{out.data(), out.size(), 0};
  ZSTD_inBuffer input{bytes.data(), bytes.size(), 0};
  // Fed as a stream, so that the size is not known when the frame starts.
  size_t left = ZSTD_compressStream2(context, &output, &input, ZSTD_e_continue);
  ZSTD_inBuffer none{nullptr, 0, 0};
  // Each end call returns how many bytes are still to flush; the loop stops at 0 or on an error,
  // which is thrown only after the context is freed.
  while (!ZSTD_isError(left) &&
         (left = ZSTD_compressStream2(context, &output, &none, ZSTD_e_end)) > 0 &&
         !ZSTD_isError(left)) {
  }
  ZSTD_freeCCtx(context);
  if (ZSTD_isError(left)) throw std::runtime_error(ZSTD_getErrorName(left));
  out.resize(output.pos);
  return out;
}
#endif

}  // namespace callsift
