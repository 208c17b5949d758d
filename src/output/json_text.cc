#include "output/json_text.h"

#include <cstring>

#include "output/hex_text.h"

namespace callsift {

namespace {

bool NeedsEscape(uint8_t byte) {
  return byte < 0x20 || byte == '"' || byte == '\\' || byte >= 0x80;
}

constexpr uint64_t kOnes = 0x0101010101010101u;
constexpr uint64_t kHighs = 0x8080808080808080u;

// Whether any of eight bytes needs an escape: a byte of 0x80 or more, below
// 0x20, or a quote or backslash, each found for all eight bytes at once.
bool AnyNeedsEscape(uint64_t bytes) {
  const uint64_t quote = bytes ^ (kOnes * '"');
  const uint64_t backslash = bytes ^ (kOnes * '\\');
  const uint64_t found = (bytes - kOnes * 0x20) | (quote - kOnes) | (backslash - kOnes);
  return (((found & ~bytes) | bytes) & kHighs) != 0;
}

bool IsPlain(std::string_view text) {
  size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    uint64_t bytes;
    std::memcpy(&bytes, text.data() + i, 8);
    if (AnyNeedsEscape(bytes)) return false;
  }
  for (; i < text.size(); ++i) {
    if (NeedsEscape(static_cast<uint8_t>(text[i]))) return false;
  }
  return true;
}

}  // namespace

char* PutJsonString(char* out, std::string_view text) {
  *out++ = '"';
  // Labels, names and most paths need no escape: one copy.
  if (IsPlain(text)) {
    std::memcpy(out, text.data(), text.size());
    out[text.size()] = '"';
    return out + text.size() + 1;
  }
  for (const char c : text) {
    const auto byte = static_cast<uint8_t>(c);
    if (byte >= 0x80) {
      *out++ = static_cast<char>(0xC0 | byte >> 6);
      *out++ = static_cast<char>(0x80 | (byte & 0x3F));
    } else if (byte == '"' || byte == '\\') {
      *out++ = '\\';
      *out++ = c;
    } else if (byte < 0x20) {
      *out++ = '\\';
      switch (byte) {
        case '\n':
          *out++ = 'n';
          break;
        case '\r':
          *out++ = 'r';
          break;
        case '\t':
          *out++ = 't';
          break;
        default:
          out[0] = 'u';
          out[1] = '0';
          out[2] = '0';
          PutHexPair(out + 3, byte);
          out += 5;
          break;
      }
    } else {
      *out++ = c;
    }
  }
  *out++ = '"';
  return out;
}

}  // namespace callsift
