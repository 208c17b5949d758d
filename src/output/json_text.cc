#include "output/json_text.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

#if defined(__SSE2__)
// A bit for each of sixteen bytes that needs an escape. Compared as signed,
// the bytes from 0x80 on lie below 0x20 along with the control characters.
int EscapeMask(__m128i bytes) {
  const __m128i below = _mm_cmplt_epi8(bytes, _mm_set1_epi8(0x20));
  const __m128i quote = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('"'));
  const __m128i backslash = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\'));
  return _mm_movemask_epi8(_mm_or_si128(below, _mm_or_si128(quote, backslash)));
}
#endif

// Copies the bytes of `text` up to the first that needs an escape, in
// whole words (the last one overlapping the one before), and gives how
// many. May copy on past that byte, never past the text's end.
size_t CopyPlainStart(char* out, const char* in, size_t size) {
  size_t at = 0;
#if defined(__SSE2__)
  if (size >= 16) {
    for (; at + 16 <= size; at += 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), bytes);
      if (const int mask = EscapeMask(bytes))
        return at + static_cast<size_t>(std::countr_zero(static_cast<unsigned>(mask)));
    }
    if (at == size) return size;
    at = size - 16;
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), bytes);
    const int mask = EscapeMask(bytes);
    return mask ? at + static_cast<size_t>(std::countr_zero(static_cast<unsigned>(mask))) : size;
  }
#endif
  // Eight bytes a step; the byte that needs an escape is found one by one.
  const auto first_escape = [&](size_t from) {
    while (!NeedsEscape(static_cast<uint8_t>(in[from]))) ++from;
    return from;
  };
  for (; at + 8 <= size; at += 8) {
    uint64_t bytes;
    std::memcpy(&bytes, in + at, 8);
    std::memcpy(out + at, &bytes, 8);
    if (AnyNeedsEscape(bytes)) return first_escape(at);
  }
  if (at == size) return size;
  if (size >= 8) {
    at = size - 8;
    uint64_t bytes;
    std::memcpy(&bytes, in + at, 8);
    std::memcpy(out + at, &bytes, 8);
    return AnyNeedsEscape(bytes) ? first_escape(at) : size;
  }
  for (; at < size && !NeedsEscape(static_cast<uint8_t>(in[at])); ++at) out[at] = in[at];
  return at;
}

// Writes one byte that needs an escape (see NeedsEscape) and gives the end.
// The C1 controls, U+0080 to U+009F, are escaped as well: valid JSON either
// way, but a terminal that shows the text raw takes some of them (U+009B,
// the one-character CSI) as commands.
char* PutEscaped(char* out, uint8_t byte) {
  if (byte >= 0xA0) {
    out[0] = static_cast<char>(0xC0 | byte >> 6);
    out[1] = static_cast<char>(0x80 | (byte & 0x3F));
    return out + 2;
  }
  out[0] = '\\';
  switch (byte) {
    case '"':
    case '\\':
      out[1] = static_cast<char>(byte);
      return out + 2;
    case '\n':
      out[1] = 'n';
      return out + 2;
    case '\r':
      out[1] = 'r';
      return out + 2;
    case '\t':
      out[1] = 't';
      return out + 2;
    default:
      out[1] = 'u';
      out[2] = '0';
      out[3] = '0';
      PutHexPair(out + 4, byte);
      return out + 6;
  }
}

}  // namespace

char* PutJsonString(char* out, std::string_view text) {
  *out++ = '"';
  // Labels, names and most paths need no escape, and are copied whole; the
  // others are copied in runs between their escapes (a path's backslashes).
  const char* in = text.data();
  size_t left = text.size();
  for (;;) {
    const size_t plain = CopyPlainStart(out, in, left);
    out += plain;
    in += plain;
    left -= plain;
    if (left == 0) break;
    out = PutEscaped(out, static_cast<uint8_t>(*in));
    ++in;
    --left;
  }
  *out++ = '"';
  return out;
}

// Written as a whole string and moved over its opening quote: for the
// pieces of a long string, which leave the whole strings' path as it is.
char* PutJsonStringContent(char* out, std::string_view text) {
  char* const end = PutJsonString(out, text);
  const size_t size = static_cast<size_t>(end - out) - 2;
  std::memmove(out, out + 1, size);
  return out + size;
}

}  // namespace callsift
