#include "compression_fixtures.h"

#include <stdexcept>

#ifdef CALLSIFT_HAVE_ZLIB
#include <zlib.h>
#endif
#ifdef CALLSIFT_HAVE_ZSTD
#include <zstd.h>
#endif

namespace callsift {

#ifdef CALLSIFT_HAVE_ZLIB
std::vector<uint8_t> GzipOf(const std::vector<uint8_t>& bytes) {
  z_stream stream{};
  // 16 + 15: a gzip wrapper around a 32 KiB window.
  if (deflateInit2(&stream, 6, Z_DEFLATED, 16 + 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2 failed");
  }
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
