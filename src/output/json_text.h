// Pieces of JSON text: integers, and strings whose bytes are read as
// ISO-8859-1 characters, so that every byte of the log survives.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace callsift {

// Room a JSON string of `size` bytes can take at most, quotes included.
constexpr size_t JsonStringRoom(size_t size) { return 6 * size + 2; }

// Writes `text` as a JSON string: each byte one character (bytes from 0x80
// on as two UTF-8 bytes), with '"', '\\' and control characters escaped.
// Needs JsonStringRoom(text.size()); gives the end.
char* PutJsonString(char* out, std::string_view text);

// Writes a decimal integer; needs room for 20 characters.
inline char* PutJsonNumber(char* out, uint64_t value) {
  return std::to_chars(out, out + 20, value).ptr;
}

}  // namespace callsift
