// Compressed logs for the tests, made with the libraries callsift reads them
// with. Each function exists when the build has that library.
#pragma once

#include <cstdint>
#include <vector>

namespace callsift {

#ifdef CALLSIFT_HAVE_ZLIB
// One gzip member holding `bytes`.
std::vector<uint8_t> GzipOf(const std::vector<uint8_t>& bytes);
#endif

#ifdef CALLSIFT_HAVE_ZSTD
// One zstd frame holding `bytes`, with a content check sum when asked. A
// `window_log` above 0 writes a frame of unknown size that asks for a window
// of 2^window_log bytes.
std::vector<uint8_t> ZstdOf(const std::vector<uint8_t>& bytes, bool checksum = false,
                            int window_log = 0);
#endif

}  // namespace callsift
