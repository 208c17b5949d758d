// Runs of whole records straight from the log's buffer: the fast paths of
// the outputs take the bulk of a log this way, with the read position in a
// local, instead of through the record loop one record at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "decode/call_log.h"
#include "tables/call_catalogue.h"

namespace callsift {

// A record of a known call whose header and payload the buffer holds whole.
// Its side blocks, if any, are not part of it.
struct HeldRecord {
  uint64_t offset;
  uint32_t word1;
  uint32_t word2;
  uint32_t ordinal;
  std::span<const uint8_t> payload;  // followed by LogReader::kRunSlack readable bytes
};

// Hands `take` the records ahead, for as long as the buffer holds each whole,
// its ordinal is known and `take` accepts it (gives true); passes over the
// ones taken and gives how many they were.
template <typename Take>
uint64_t TakeHeldRecords(LogReader& log, Take&& take) {
  const std::span<const uint8_t> held = log.Held();
  const uint64_t held_offset = log.offset();
  const uint8_t* in = held.data();
  const uint8_t* const in_end = in + held.size();
  uint64_t taken = 0;
  while (in_end - in >= 16) {
    const uint32_t ordinal = LoadLe32(in + 8);
    const uint32_t payload_length = LoadLe32(in + 12);
    if (!IsKnownOrdinal(ordinal) || payload_length > static_cast<size_t>(in_end - in) - 16) break;
    const HeldRecord record{held_offset + static_cast<uint64_t>(in - held.data()),
                            LoadLe32(in),
                            LoadLe32(in + 4),
                            ordinal,
                            {in + 16, payload_length}};
    if (!take(record)) break;
    in += 16 + payload_length;
    ++taken;
  }
  log.PassHeld(static_cast<size_t>(in - held.data()));
  return taken;
}

}  // namespace callsift
