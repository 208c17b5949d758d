// The walk over a run of argument bytes, steered by a descriptor list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "decode/walk_context.h"
#include "tables/arg_types.h"

namespace callsift {

// Writes every described argument as "label=value", a comma after each one
// that has bytes behind it, and the bytes that no descriptor covered as
// "UnknownArgs=" and a raw dump. In strings-only mode only quoted strings
// reach the line. Side blocks are read from the log as non-zero pointers are
// met; if the log ends inside one, ctx.log_ended is set and the walk stops.
void WalkArguments(WalkContext& ctx, std::span<const ArgDescriptor> descriptors,
                   std::span<const uint8_t> bytes);

// Writes one argument from the bytes at the cursor and gives the number of
// argument bytes it consumed (side block bytes never count).
size_t RenderArgument(WalkContext& ctx, const ArgDescriptor& descriptor,
                      std::span<const uint8_t> bytes);

// The argument bytes a descriptor needs: 1, 2 or 4, or 0 for a raw dump,
// which takes whatever remains.
size_t ArgWidth(ArgType type);

}  // namespace callsift
