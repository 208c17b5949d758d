// Pieces of JSON text: integers, and strings whose bytes are read as
// ISO-8859-1 characters, so that every byte of the log survives.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace callsift {

// Room a JSON string of `size` bytes can take at most, quotes included.
constexpr size_t JsonStringRoom(size_t size) { return 6 * size + 2; }

// Writes `text` as a JSON string: each byte one character (bytes from 0xA0
// on as two UTF-8 bytes), with '"', '\\' and the control characters, C0 and
// C1 (0x80 to 0x9F), escaped as \u00XX.
// Needs JsonStringRoom(text.size()); gives the end.
char* PutJsonString(char* out, std::string_view text);
// The characters of PutJsonString between its quotes: a piece of a string
// written in pieces. Needs JsonStringRoom(text.size()); gives the end.
char* PutJsonStringContent(char* out, std::string_view text);

// The two decimal digits of 0 to 99.
inline constexpr char kDecimalPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

namespace json_digits {

// The eight decimal digits of a value below 10^8, most significant first,
// as digit values 0 to 9 in the bytes of a word, in memory order on a
// little-endian machine. Every digit is found at once: the value is split
// into two halves of four digits in 32-bit lanes, each half into two pairs
// in 16-bit lanes, each pair into two digits in bytes, each split by a
// multiplication by a fixed-point reciprocal (exact for the lanes' ranges).
inline uint64_t EightDigitValues(uint32_t value) {
  const uint32_t high = value / 10000;
  uint64_t lanes = high | uint64_t{value - high * 10000} << 32;
  const uint64_t hundreds = (lanes * 10486 >> 20) & 0x0000007F0000007Fu;
  lanes = hundreds | (lanes - hundreds * 100) << 16;
  const uint64_t tens = (lanes * 103 >> 10) & 0x000F000F000F000Fu;
  return tens | (lanes - tens * 10) << 8;
}

inline constexpr uint64_t kZeroes = 0x3030303030303030u;

// Writes the digits of a word that EightDigitValues gave without their
// leading zeros (one digit for 0): always an 8-byte store, the bytes past
// the digits are scribbled on.
inline char* PutDigitWord(char* out, uint64_t digits) {
  // The zero digits lead in memory, the low bytes of the word; a zero
  // value keeps its last digit.
  const int leading_zeros = std::countr_zero(digits | uint64_t{1} << 56) / 8;
  const uint64_t text = (digits + kZeroes) >> (8 * leading_zeros);
  std::memcpy(out, &text, 8);
  return out + 8 - leading_zeros;
}

// Writes a value below 10^8 without its leading zeros, as PutDigitWord.
inline char* PutUpToEight(char* out, uint32_t value) {
  return PutDigitWord(out, EightDigitValues(value));
}

// The digit words of two values below 10^8, as EightDigitValues gives each.
struct DigitWordPair {
  uint64_t first;
  uint64_t second;
};

// Both digit words at once: in SSE2 the same splits run in the lanes of
// one register, by 16-bit multiplications by reciprocals (exact for the
// lanes' ranges).
inline DigitWordPair EightDigitValuesOfTwo(uint32_t first, uint32_t second) {
#if defined(__SSE2__)
  const __m128i values = _mm_set_epi64x(second, first);
  // Each value's four high and four low digits in 32-bit lanes.
  const __m128i high = _mm_srli_epi64(_mm_mul_epu32(values, _mm_set1_epi32(0xD1B71759)), 45);
  const __m128i low = _mm_sub_epi32(values, _mm_mul_epu32(high, _mm_set1_epi32(10000)));
  const __m128i quads = _mm_or_si128(high, _mm_slli_epi64(low, 32));
  // Each four into two pairs, in 16-bit lanes: x / 100 is x * 5243 >> 19.
  const __m128i hundreds = _mm_srli_epi16(_mm_mulhi_epu16(quads, _mm_set1_epi16(5243)), 3);
  const __m128i pairs = _mm_or_si128(
      hundreds,
      _mm_slli_epi32(_mm_sub_epi16(quads, _mm_mullo_epi16(hundreds, _mm_set1_epi16(100))), 16));
  // Each pair into two digits, in bytes: x / 10 is x * 6554 >> 16.
  const __m128i tens = _mm_mulhi_epu16(pairs, _mm_set1_epi16(6554));
  const __m128i digits = _mm_or_si128(
      tens, _mm_slli_epi16(_mm_sub_epi16(pairs, _mm_mullo_epi16(tens, _mm_set1_epi16(10))), 8));
  DigitWordPair words;
  _mm_storel_epi64(reinterpret_cast<__m128i*>(&words.first), digits);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(&words.second), _mm_unpackhi_epi64(digits, digits));
  return words;
#else
  return {EightDigitValues(first), EightDigitValues(second)};
#endif
}

// Writes a value below 10^8 as exactly eight digits.
inline char* PutEight(char* out, uint32_t value) {
  const uint64_t text = EightDigitValues(value) + kZeroes;
  std::memcpy(out, &text, 8);
  return out + 8;
}

// Writes a value below 100 without its leading zero: a 2-byte move from
// the pairs, the byte past a single digit scribbled on.
inline char* PutUpToTwo(char* out, uint32_t value) {
  std::memcpy(out, kDecimalPairs + 2 * value + (value < 10 ? 1 : 0), 2);
  return out + (value < 10 ? 1 : 2);
}

// The digits of every value below 1000 without leading zeros, and their
// count in the last byte.
inline constexpr std::array<std::array<char, 4>, 1000> kSmallDecimals = [] {
  std::array<std::array<char, 4>, 1000> texts{};
  for (unsigned value = 0; value < 1000; ++value) {
    std::array<char, 4>& text = texts[value];
    const unsigned count = value >= 100 ? 3 : value >= 10 ? 2 : 1;
    for (unsigned i = 0, rest = value; i < count; ++i, rest /= 10) {
      text[count - 1 - i] = static_cast<char>('0' + rest % 10);
    }
    text[3] = static_cast<char>(count);
  }
  return texts;
}();

}  // namespace json_digits

// Writes a decimal integer; needs room for 20 characters, and may write on
// over all 20 of them whatever its length. Eight digits a step, with no
// division instruction.
inline char* PutJsonNumber(char* out, uint64_t value) {
  if constexpr (std::endian::native == std::endian::little) {
    constexpr uint64_t kEightDigits = 100000000;
    if (value < kEightDigits) return json_digits::PutUpToEight(out, static_cast<uint32_t>(value));
    if (value < 100 * kEightDigits) {
      out = json_digits::PutUpToTwo(out, static_cast<uint32_t>(value / kEightDigits));
      return json_digits::PutEight(out, static_cast<uint32_t>(value % kEightDigits));
    }
    if (value < kEightDigits * kEightDigits) {
      out = json_digits::PutUpToEight(out, static_cast<uint32_t>(value / kEightDigits));
      return json_digits::PutEight(out, static_cast<uint32_t>(value % kEightDigits));
    }
    // At most four leading digits, so the stores end within 20 characters.
    const uint64_t low16 = value % (kEightDigits * kEightDigits);
    out = json_digits::PutUpToEight(out,
                                    static_cast<uint32_t>(value / (kEightDigits * kEightDigits)));
    out = json_digits::PutEight(out, static_cast<uint32_t>(low16 / kEightDigits));
    return json_digits::PutEight(out, static_cast<uint32_t>(low16 % kEightDigits));
  } else {
    char digits[20];
    char* start = digits + sizeof digits;
    while (value >= 100) {
      const size_t pair = 2 * static_cast<size_t>(value % 100);
      value /= 100;
      start -= 2;
      start[0] = kDecimalPairs[pair];
      start[1] = kDecimalPairs[pair + 1];
    }
    if (value >= 10) {
      start -= 2;
      start[0] = kDecimalPairs[2 * value];
      start[1] = kDecimalPairs[2 * value + 1];
    } else {
      *--start = static_cast<char>('0' + value);
    }
    const size_t size = static_cast<size_t>(digits + sizeof digits - start);
    std::memcpy(out, start, size);
    return out + size;
  }
}

// Writes a decimal integer as PutJsonNumber does, in one 4-byte move when it
// is below 1000: for a number that as a rule is (a record's leading word).
inline char* PutMostlySmallNumber(char* out, uint64_t value) {
  if (value >= 1000) return PutJsonNumber(out, value);
  const std::array<char, 4>& text = json_digits::kSmallDecimals[value];
  std::memcpy(out, text.data(), 4);
  return out + text[3];
}

}  // namespace callsift
