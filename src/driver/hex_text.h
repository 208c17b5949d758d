// Upper-case hexadecimal digit pairs, one table lookup per byte.
#pragma once

#include <array>
#include <cstdint>

namespace callsift {

inline constexpr char kHexDigits[] = "0123456789ABCDEF";

inline constexpr std::array<char, 512> kHexPairs = [] {
  std::array<char, 512> pairs{};
  for (int byte = 0; byte < 256; ++byte) {
    pairs[2 * byte] = kHexDigits[byte >> 4];
    pairs[2 * byte + 1] = kHexDigits[byte & 0xF];
  }
  return pairs;
}();

// Writes the two digits of a byte, high nibble first.
inline void PutHexPair(char* out, uint8_t byte) {
  out[0] = kHexPairs[2 * byte];
  out[1] = kHexPairs[2 * byte + 1];
}

}  // namespace callsift
