// Upper-case hexadecimal text, one table lookup per byte. The writers here
// fill memory that the caller has already made room for.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace callsift {

inline constexpr char kHexDigits[] = "0123456789ABCDEF";

// The two digits of every byte value as a 16-bit unit whose bytes in memory
// are the high digit, then the low digit: one load and one store per pair.
inline constexpr std::array<uint16_t, 256> kHexPairUnits = [] {
  std::array<uint16_t, 256> units{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    const auto high = static_cast<uint16_t>(kHexDigits[byte >> 4]);
    const auto low = static_cast<uint16_t>(kHexDigits[byte & 0xF]);
    units[byte] = std::endian::native == std::endian::little
                      ? static_cast<uint16_t>(high | low << 8)
                      : static_cast<uint16_t>(high << 8 | low);
  }
  return units;
}();

// Writes the two digits of a byte, high nibble first.
inline void PutHexPair(char* out, uint8_t byte) { std::memcpy(out, &kHexPairUnits[byte], 2); }

// Writes the digits of four bytes in the order given, two each, with one store.
inline void PutHexQuad(char* out, uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) {
  if constexpr (std::endian::native == std::endian::little) {
    const uint64_t digits = uint64_t{kHexPairUnits[b0]} | uint64_t{kHexPairUnits[b1]} << 16 |
                            uint64_t{kHexPairUnits[b2]} << 32 | uint64_t{kHexPairUnits[b3]} << 48;
    std::memcpy(out, &digits, 8);
  } else {
    PutHexPair(out, b0);
    PutHexPair(out + 2, b1);
    PutHexPair(out + 4, b2);
    PutHexPair(out + 6, b3);
  }
}

// Writes the eight digits of a 32-bit value, most significant first.
inline void PutHex32(char* out, uint32_t value) {
  PutHexQuad(out, static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
             static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value));
}

// The length of a raw dump of `count` bytes: two digits a byte and a blank
// after every fourth byte.
constexpr size_t RawTextSize(size_t count) { return 2 * count + count / 4; }

// Writes a raw dump: every byte in order, two digits each, a blank after
// every fourth byte; a shorter last group has no blank. Gives the end.
inline char* PutRawText(char* out, const uint8_t* in, size_t count) {
  const uint8_t* const whole_groups_end = in + (count & ~size_t{3});
  for (; in != whole_groups_end; in += 4, out += 9) {
    PutHexQuad(out, in[0], in[1], in[2], in[3]);
    out[8] = ' ';
  }
  for (size_t left = count & 3; left > 0; --left, ++in, out += 2) PutHexPair(out, *in);
  return out;
}

}  // namespace callsift
