// Little-endian words as the log stores them, and the slack that follows
// every byte run the reader hands out.
#pragma once

#include <cstddef>
#include <cstdint>

namespace callsift {

inline uint32_t LoadLe32(const uint8_t* bytes) {
  return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
         uint32_t{bytes[3]} << 24;
}

// Bytes that may be read behind the end of a payload or a run handed out by
// the log reader, so that a short run can be rendered in fixed-size steps;
// their values mean nothing.
inline constexpr size_t kReadSlack = 32;

}  // namespace callsift
