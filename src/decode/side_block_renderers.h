// Side blocks: the structures and strings that pointer arguments point to,
// read from the log behind the record as the walk meets non-zero pointers.
#pragma once

#include <optional>
#include <span>

#include "decode/walk_context.h"
#include "tables/arg_types.h"

namespace callsift {

// Reads the next side block (a 32-bit length and that many bytes) into the
// buffer of the current nesting level. Empty when the log ends inside the
// block; ctx.log_ended is then set.
std::optional<std::span<const uint8_t>> ReadSideBlock(WalkContext& ctx);

// The next side block walked with a structure's field list, in braces.
void RenderStructBlock(WalkContext& ctx, std::span<const ArgDescriptor> fields);

// The next side block as a quoted string in braces, written in every mode.
void RenderStringBlock(WalkContext& ctx);

}  // namespace callsift
