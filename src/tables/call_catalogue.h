// The kernel call catalogue: a call's name and argument list by ordinal.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "tables/arg_types.h"

namespace callsift {

struct CallEntry {
  std::string_view name;
  std::span<const ArgDescriptor> descriptors;
};

// Ordinals run from 1 to kCallCount; anything else ends a log.
inline constexpr uint32_t kCallCount = 371;

// The list of almost every call: all argument bytes in one raw dump.
inline constexpr ArgDescriptor kDefaultArgs[] = {{"UnknownArgs", ArgRaw}};

inline constexpr bool IsKnownOrdinal(uint32_t ordinal) {
  return ordinal >= 1 && ordinal <= kCallCount;
}

// The entry of a known ordinal (see IsKnownOrdinal).
const CallEntry& LookUpCall(uint32_t ordinal);

// The ordinal of the call spelt exactly `name`, if there is one. No two
// ordinals share a name, so a name stands for one call.
std::optional<uint32_t> FindCallOrdinal(std::string_view name);

}  // namespace callsift
