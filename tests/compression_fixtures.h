// Compressed logs for the tests, made with the libraries callsift reads them
// with. Each function exists when the build has that library.
#pragma once

#include <cstdint>
#include <vector>

namespace callsift {

// A zstd skippable frame, magic 184D2A5`nibble`, holding `content`: no log
// bytes. A parallel zstd writes one before each frame.
std::vector<uint8_t> SkippableFrame(uint8_t nibble, const std::vector<uint8_t>& content);

#ifdef CALLSIFT_HAVE_ZLIB
// One gzip member holding `bytes`.
std::vector<uint8_t> GzipOf(const std::vector<uint8_t>& bytes);

// A gzip log whose records stop at an unknown ordinal well before its
// damage: 1,000 NtClose records (20,000 bytes), a record with ordinal
// 0xFFFF, 800 KiB of zeros, and a wrong CRC-32 at the end of the member.
// Its zeros decompress faster than its records are decoded, so a thread
// reading ahead meets the damage while the records are still being read.
std::vector<uint8_t> GzipDamagedBehindAnUnknownOrdinal();
#endif

#ifdef CALLSIFT_HAVE_ZSTD
// One zstd frame holding `bytes`, with a content check sum when asked. A
// `window_log` above 0 writes a frame of unknown size that asks for a window
// of 2^window_log bytes.
std::vector<uint8_t> ZstdOf(const std::vector<uint8_t>& bytes, bool checksum = false,
                            int window_log = 0);
#endif

}  // namespace callsift
