#include "output/verbose_string.h"

#include <cstdint>
#include <cstring>

#include "output/hex_text.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Writes the form of bytes[i] and gives the end.
inline char* PutVerboseByte(char* out, std::string_view bytes, size_t i) {
  const auto byte = static_cast<uint8_t>(bytes[i]);
  if (WrittenAsHex(byte)) {
    out[0] = '\\';
    out[1] = 'x';
    PutHexPair(out + 2, byte);
    return out + 4;
  }
  if (byte == '"') {
    out[0] = '\\';
    out[1] = '"';
    return out + 2;
  }
  if (byte == '\\' &&
      (i + 1 == bytes.size() || BackslashMustDoubleBefore(static_cast<uint8_t>(bytes[i + 1])))) {
    out[0] = '\\';
    out[1] = '\\';
    return out + 2;
  }
  *out = static_cast<char>(byte);
  return out + 1;
}

#if defined(__SSE2__)
// The bytes of `chunk` that are written as \xHH: below 0x20, or 0x7F and up
// (as signed bytes: 0x7F, and the negative ones).
inline __m128i WrittenAsHexMask(__m128i chunk) {
  return _mm_or_si128(_mm_cmplt_epi8(chunk, _mm_set1_epi8(0x20)),
                      _mm_cmpgt_epi8(chunk, _mm_set1_epi8(0x7E)));
}

// One bit a byte for the sixteen bytes at `in`: set where the byte's form is
// not the byte itself. A backslash is set only where the byte after it (for
// the last, in[16]) makes it read as an escape: seventeen bytes are read.
inline unsigned EscapedBytes(const uint8_t* in) {
  const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
  const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 1));
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i doubles_before =
      _mm_or_si128(_mm_or_si128(WrittenAsHexMask(next), _mm_cmpeq_epi8(next, _mm_set1_epi8('x'))),
                   _mm_or_si128(_mm_cmpeq_epi8(next, quote), _mm_cmpeq_epi8(next, backslash)));
  const __m128i escaped =
      _mm_or_si128(_mm_or_si128(WrittenAsHexMask(chunk), _mm_cmpeq_epi8(chunk, quote)),
                   _mm_and_si128(_mm_cmpeq_epi8(chunk, backslash), doubles_before));
  return static_cast<unsigned>(_mm_movemask_epi8(escaped));
}
#endif

}  // namespace

char* PutVerboseString(char* out, std::string_view bytes) {
  const size_t size = bytes.size();
  size_t i = 0;
#if defined(__SSE2__)
  // Sixteen bytes at a time while seventeen are there: copied as they are up
  // to the first whose form differs, which is written on its own. The copy
  // may write past that byte, into room its form or the later bytes take.
  const auto* const in = reinterpret_cast<const uint8_t*>(bytes.data());
  while (size - i > 16) {
    const unsigned escaped = EscapedBytes(in + i);
    std::memcpy(out, in + i, 16);
    if (escaped == 0) {
      i += 16;
      out += 16;
      continue;
    }
    const auto plain = static_cast<size_t>(__builtin_ctz(escaped));
    out = PutVerboseByte(out + plain, bytes, i + plain);
    i += plain + 1;
  }
#endif
  for (; i < size; ++i) out = PutVerboseByte(out, bytes, i);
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
