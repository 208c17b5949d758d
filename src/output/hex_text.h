// Upper-case hexadecimal text: one table lookup per byte, or sixteen bytes
// at a time in vector registers where the processor has them. The writers
// here fill memory that the caller has already made room for.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
// every fourth byte; a shorter last group has no blank. Gives the end. One
// table lookup per byte, on any processor.
inline char* PutRawTextScalar(char* out, const uint8_t* in, size_t count) {
  const uint8_t* const whole_groups_end = in + (count & ~size_t{3});
  for (; in != whole_groups_end; in += 4, out += 9) {
    PutHexQuad(out, in[0], in[1], in[2], in[3]);
    out[8] = ' ';
  }
  for (size_t left = count & 3; left > 0; --left, ++in, out += 2) PutHexPair(out, *in);
  return out;
}

#if defined(__SSE2__)
// Sixteen bytes at a time in SSE2, which every x86-64 processor has.
namespace sse2_hex {

// The digit characters of nibbles 0 to 15.
inline __m128i DigitsOf(__m128i nibbles) {
  const __m128i letters =
      _mm_and_si128(_mm_cmpgt_epi8(nibbles, _mm_set1_epi8(9)), _mm_set1_epi8('A' - '0' - 10));
  return _mm_add_epi8(_mm_add_epi8(nibbles, _mm_set1_epi8('0')), letters);
}

// The 32 digits of 16 bytes, high nibble first: bytes 0 to 7 in `first`,
// bytes 8 to 15 in `second`.
struct Digits32 {
  __m128i first;
  __m128i second;
};
inline Digits32 DigitsOf16(__m128i bytes) {
  const __m128i low_mask = _mm_set1_epi8(0x0F);
  const __m128i high = _mm_and_si128(_mm_srli_epi16(bytes, 4), low_mask);
  const __m128i low = _mm_and_si128(bytes, low_mask);
  return {DigitsOf(_mm_unpacklo_epi8(high, low)), DigitsOf(_mm_unpackhi_epi8(high, low))};
}

// The eight digits in the high half of `digits`, stored from there directly.
inline void PutHighDigits(char* out, __m128i digits) {
  _mm_storeh_pi(reinterpret_cast<__m64*>(out), _mm_castsi128_ps(digits));
}

// A group from the low or the high half of `digits` and its blank, written
// exactly, each in two stores.
inline void PutLowGroup(char* out, __m128i digits) {
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), digits);
  out[8] = ' ';
}
inline void PutHighGroup(char* out, __m128i digits) {
  PutHighDigits(out, digits);
  out[8] = ' ';
}

// Writes the four groups of 16 bytes, 36 characters, and nothing past them.
inline void PutFourGroups(char* out, const uint8_t* in) {
  const Digits32 digits = DigitsOf16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in)));
  PutLowGroup(out, digits.first);
  PutHighGroup(out + 9, digits.first);
  PutLowGroup(out + 18, digits.second);
  PutHighGroup(out + 27, digits.second);
}

}  // namespace sse2_hex

inline char* PutRawTextSse2(char* out, const uint8_t* in, size_t count) {
  for (; count >= 16; count -= 16, in += 16, out += 36) sse2_hex::PutFourGroups(out, in);
  return PutRawTextScalar(out, in, count);
}
#endif

// The eight digits of each of three 32-bit values, most significant first:
// in `out`, `out + 11` and `out + 22`, the places of the words of a record's
// line. The bytes between them are left alone.
inline void PutThreeHex32(char* out, uint32_t first, uint32_t second, uint32_t third) {
#if defined(__SSE2__)
  // The three values' bytes, most significant first within each, as one
  // vector: their 24 digits come from one conversion.
  const __m128i words =
      _mm_setr_epi32(static_cast<int>(first), static_cast<int>(second), static_cast<int>(third), 0);
  const __m128i swapped_pairs = _mm_or_si128(_mm_slli_epi16(words, 8), _mm_srli_epi16(words, 8));
  const __m128i swapped = _mm_shufflehi_epi16(
      _mm_shufflelo_epi16(swapped_pairs, _MM_SHUFFLE(2, 3, 0, 1)), _MM_SHUFFLE(2, 3, 0, 1));
  const sse2_hex::Digits32 digits = sse2_hex::DigitsOf16(swapped);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), digits.first);
  sse2_hex::PutHighDigits(out + 11, digits.first);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 22), digits.second);
#else
  PutHex32(out, first);
  PutHex32(out + 11, second);
  PutHex32(out + 22, third);
#endif
}

// Writes the two digits of each of `count` bytes, with no blanks. Gives the
// end.
inline char* PutHexDigits(char* out, const uint8_t* in, size_t count) {
#if defined(__SSE2__)
  for (; count >= 16; count -= 16, in += 16, out += 32) {
    const sse2_hex::Digits32 digits =
        sse2_hex::DigitsOf16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), digits.first);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), digits.second);
  }
#endif
  for (; count > 0; --count, ++in, out += 2) PutHexPair(out, *in);
  return out;
}

// The ways of writing a raw dump, for the tests to check each against the
// scalar one.
enum class HexPath { kScalar, kSse2, kSsse3, kAvx2 };

// Whether this build and this processor can take `path`.
bool HexPathAvailable(HexPath path);

// Writes a raw dump, as PutRawTextScalar does, the way `path` says; it must
// be available.
char* PutRawTextWith(HexPath path, char* out, const uint8_t* in, size_t count);

// The widest path available, chosen once when first asked.
HexPath ChosenHexPath();

// Dumps at least this long are written the widest way the processor has.
inline constexpr size_t kWideRawText = 64;

// Writes a raw dump: every byte in order, two digits each, a blank after
// every fourth byte; a shorter last group has no blank. Gives the end.
inline char* PutRawText(char* out, const uint8_t* in, size_t count) {
  if (count >= kWideRawText) return PutRawTextWith(ChosenHexPath(), out, in, count);
#if defined(__SSE2__)
  return PutRawTextSse2(out, in, count);
#else
  return PutRawTextScalar(out, in, count);
#endif
}

}  // namespace callsift
