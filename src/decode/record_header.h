// A record's frame: the header of four little-endian words that begins every
// record of a log, before its payload.
#pragma once

#include <cstddef>
#include <cstdint>

#include "decode/le_words.h"

namespace callsift {

// Two header words, the call's ordinal and the payload's length in bytes.
inline constexpr size_t kRecordHeaderSize = 16;

struct RecordHeader {
  uint32_t word1 = 0;
  uint32_t word2 = 0;
  uint32_t ordinal = 0;
  uint32_t payload_length = 0;

  // The whole record, header and payload.
  size_t record_size() const { return kRecordHeaderSize + payload_length; }
};

// The header at `in`, whose kRecordHeaderSize bytes must be readable. A word
// the caller does not use is not loaded.
[[gnu::always_inline]] inline RecordHeader ReadRecordHeader(const uint8_t* in) {
  return {LoadLe32(in), LoadLe32(in + 4), LoadLe32(in + 8), LoadLe32(in + 12)};
}

}  // namespace callsift
