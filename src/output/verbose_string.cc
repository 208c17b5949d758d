#include "output/verbose_string.h"

#include <cstdint>

#include "output/hex_text.h"

namespace callsift {
namespace {

// A byte that is written as \xHH.
constexpr bool WrittenAsHex(uint8_t byte) { return byte < 0x20 || byte >= 0x7F; }

// Whether the written form of `next` begins with a character that, after a
// single backslash, would make the backslash read as an escape.
constexpr bool BackslashMustDoubleBefore(uint8_t next) {
  return next == 'x' || next == '"' || next == '\\' || WrittenAsHex(next);
}

constexpr int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

char* PutVerboseString(char* out, std::string_view bytes) {
  const size_t size = bytes.size();
  for (size_t i = 0; i < size; ++i) {
    const auto byte = static_cast<uint8_t>(bytes[i]);
    if (WrittenAsHex(byte)) {
      out[0] = '\\';
      out[1] = 'x';
      PutHexPair(out + 2, byte);
      out += 4;
    } else if (byte == '"') {
      out[0] = '\\';
      out[1] = '"';
      out += 2;
    } else if (byte == '\\' &&
               (i + 1 == size || BackslashMustDoubleBefore(static_cast<uint8_t>(bytes[i + 1])))) {
      out[0] = '\\';
      out[1] = '\\';
      out += 2;
    } else {
      *out++ = static_cast<char>(byte);
    }
  }
  return out;
}

char* PutVerboseStringPiece(char* out, std::string_view bytes, bool& backslash_held) {
  if (bytes.empty()) return out;
  if (backslash_held) {
    *out++ = '\\';
    if (BackslashMustDoubleBefore(static_cast<uint8_t>(bytes.front()))) *out++ = '\\';
    backslash_held = false;
  }
  // A backslash before a held one is doubled as before another backslash,
  // and as a last byte: the same either way.
  if (bytes.back() == '\\') {
    backslash_held = true;
    bytes.remove_suffix(1);
  }
  return PutVerboseString(out, bytes);
}

char* PutHeldBackslash(char* out, bool& backslash_held) {
  if (!backslash_held) return out;
  backslash_held = false;
  *out++ = '\\';
  *out++ = '\\';
  return out;
}

std::string EscapeVerboseString(std::string_view bytes) {
  std::string written(VerboseStringMaxSize(bytes.size()), '\0');
  written.resize(static_cast<size_t>(PutVerboseString(written.data(), bytes) - written.data()));
  return written;
}

ReadVerboseText ReadVerboseString(std::string_view text) {
  ReadVerboseText read{{}, 0};
  size_t i = 0;
  while (i < text.size() && text[i] != '"') {
    if (text[i] != '\\' || i + 1 == text.size()) {
      read.bytes += text[i++];
      continue;
    }
    const char next = text[i + 1];
    if (next == '"' || next == '\\') {
      read.bytes += next;
      i += 2;
    } else if (next == 'x' && i + 3 < text.size() && HexValue(text[i + 2]) >= 0 &&
               HexValue(text[i + 3]) >= 0) {
      read.bytes += static_cast<char>(HexValue(text[i + 2]) << 4 | HexValue(text[i + 3]));
      i += 4;
    } else {
      read.bytes += '\\';  // a plain backslash
      ++i;
    }
  }
  read.length = i;
  return read;
}

}  // namespace callsift
