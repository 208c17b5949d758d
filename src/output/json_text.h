// Pieces of JSON text: integers, and strings whose bytes are read as
// ISO-8859-1 characters, so that every byte of the log survives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace callsift {

// Room a JSON string of `size` bytes can take at most, quotes included.
constexpr size_t JsonStringRoom(size_t size) { return 6 * size + 2; }

// Writes `text` as a JSON string: each byte one character (bytes from 0x80
// on as two UTF-8 bytes), with '"', '\\' and control characters escaped.
// Needs JsonStringRoom(text.size()); gives the end.
char* PutJsonString(char* out, std::string_view text);

// The two decimal digits of 0 to 99.
inline constexpr char kDecimalPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes a decimal integer, two digits a step; needs room for 20 characters.
inline char* PutJsonNumber(char* out, uint64_t value) {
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

}  // namespace callsift
