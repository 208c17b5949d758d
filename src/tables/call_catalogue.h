// The kernel call catalogue: a call's name and argument list by ordinal.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "tables/arg_types.h"

namespace callsift {

struct CallEntry {
  uint32_t ordinal;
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

// Every call by ordinal: ordinal k is row k - 1.
extern const CallEntry kCallCatalogue[kCallCount];

// The entry of a known ordinal (see IsKnownOrdinal).
inline const CallEntry& LookUpCall(uint32_t ordinal) { return kCallCatalogue[ordinal - 1]; }

// What the record loop needs to know of a call before it reads the payload,
// derived from its argument list when the catalogue is compiled.
struct CallShape {
  // Pointer arguments lead to side blocks; only these calls carry strings.
  bool reads_side_blocks = false;
  // The list is one raw dump of every argument byte (almost every call).
  bool one_raw_dump = false;
};

// The shapes of the calls by ordinal (row 0 unused), derived from the
// catalogue when it is compiled.
extern const std::array<CallShape, kCallCount + 1> kCallShapes;

// The shape of a known ordinal.
inline const CallShape& ShapeOfCall(uint32_t ordinal) { return kCallShapes[ordinal]; }

// The side blocks behind a call's arguments by ordinal (row 0 unused), for
// the walk for strings alone; apart from the shapes, which the run over
// records without side blocks reads for every record.
extern const std::array<SideBlockPlan, kCallCount + 1> kCallSideBlockPlans;

// The ordinal of the call spelt exactly `name`, if there is one. No two
// ordinals share a name, so a name stands for one call.
std::optional<uint32_t> FindCallOrdinal(std::string_view name);

}  // namespace callsift
