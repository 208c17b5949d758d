// Small UTF-8 helpers for the hosts that take text in another form.
#pragma once

#include <cstddef>
#include <string_view>

namespace callsift {

// The length of `text` without an unfinished UTF-8 sequence at its end: the
// bytes from a lead byte on whose continuation bytes have not all arrived
// yet. Bytes that can never form a character are counted in, so that they
// are passed on rather than held back for ever.
inline size_t Utf8LengthBeforeUnfinishedSequence(std::string_view text) {
  const size_t size = text.size();
  // A sequence is at most four bytes, so only the last three can start one
  // that is still waiting for bytes.
  for (size_t back = 1; back <= 3 && back <= size; ++back) {
    const auto byte = static_cast<unsigned char>(text[size - back]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    size_t needed = 0;
    if (byte >= 0xC2 && byte <= 0xDF) {
      needed = 2;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
      needed = 3;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
      needed = 4;
    }
    return needed > back ? size - back : size;
  }
  return size;
}

}  // namespace callsift
