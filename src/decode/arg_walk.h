// The walk over a run of argument bytes, steered by a descriptor list, and
// over the side blocks that its pointers lead to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>

#include "decode/walk_output.h"
#include "decode/walk_state.h"
#include "tables/arg_types.h"
#include "tables/value_tables.h"

namespace callsift {

// Reads the next side block (a 32-bit length and that many bytes) into the
// buffer of the current nesting level. Empty when the log ends inside the
// block; state.log_ended is then set.
// The length of the next side block; empty, with state.log_ended set, when
// the log ends first.
[[gnu::always_inline]] inline std::optional<uint32_t> ReadSideBlockLength(WalkState& state) {
  const WordRead length = state.log.Word();
  if (!length.ok()) {
    state.log_ended = true;
    return std::nullopt;
  }
  return length.value;
}

// The `length` bytes of the side block whose length was just read, into the
// buffer of the current nesting level. Empty when the log ends inside the
// block; state.log_ended is then set.
[[gnu::always_inline]] inline std::optional<std::span<const uint8_t>> ReadSideBlockBytes(
    WalkState& state, uint32_t length) {
  // Structure blocks are a few words: copied in one fixed move when the
  // log's buffer holds them, instead of through the growable buffer.
  const BytesRead block = state.log.Bytes(length, state.blocks.Level(state.depth), Lasting::kHeld);
  if (!block.ok()) {
    state.log_ended = true;
    return std::nullopt;
  }
  return block.bytes;
}

template <ArgumentOutput Output>
void WalkArguments(WalkState& state, Output& out, std::span<const ArgDescriptor> descriptors,
                   std::span<const uint8_t> bytes);

// The walks over side blocks too long to be held (long_runs.h).
template <ArgumentOutput Output>
void WalkLongStructBlock(WalkState& state, Output& out, std::span<const ArgDescriptor> fields,
                         uint32_t length);
template <typename Output>
void WalkLongBlockStrings(WalkState& state, Output& out, const SideBlockPlan& plan,
                          uint32_t length);
template <typename Output>
void WalkLongStringBlock(WalkState& state, Output& out, uint32_t length);
inline constexpr uint32_t kLongestHeldRun = uint32_t{8} << 20;

// The next side block walked with a structure's field list. A block shorter
// than its structure is walked like short argument bytes: the fields that
// fit, then the rest as leftover bytes.
template <ArgumentOutput Output>
void WalkStructBlock(WalkState& state, Output& out, std::span<const ArgDescriptor> fields) {
  out.BeginBlock();
  const std::optional<uint32_t> length = ReadSideBlockLength(state);
  if (!length) return;
  if (*length > kLongestHeldRun) [[unlikely]] {
    WalkLongStructBlock(state, out, fields, *length);
  } else {
    const std::optional<std::span<const uint8_t>> block = ReadSideBlockBytes(state, *length);
    if (!block) return;
    ++state.depth;
    WalkArguments(state, out, fields, *block);
    --state.depth;
  }
  if (!state.log_ended) out.EndBlock();
}

// The text of a string block: up to its first NUL, or the whole block.
inline std::string_view StringBlockText(std::span<const uint8_t> block) {
  const char* const text = reinterpret_cast<const char*>(block.data());
  const void* const nul = block.empty() ? nullptr : std::memchr(text, '\0', block.size());
  return {text, nul ? static_cast<size_t>(static_cast<const char*>(nul) - text) : block.size()};
}

// The next side block as a string: its text runs to the first NUL or to the
// end of the block, and the bytes behind a NUL are consumed all the same.
// The text is read where it lies in the log's buffer when it can be, and
// lasts until the next read.
template <ArgumentOutput Output>
void WalkStringBlock(WalkState& state, Output& out) {
  const WordRead length = state.log.Word();
  if (length.ok() && length.value > kLongestHeldRun) [[unlikely]] {
    WalkLongStringBlock(state, out, length.value);
    return;
  }
  const BytesRead read = length.ok()
                             ? state.log.Bytes(length.value, state.blocks.Level(state.depth))
                             : BytesRead{{}, length.status};
  if (!read.ok()) {
    state.log_ended = true;
    return;
  }
  out.String(StringBlockText(read.bytes));
}

// Every type whose values are named from a table is four bytes wide and
// leads to no side block: the walk takes such an argument in its loop.
static_assert([] {
  for (int32_t type = ArgRaw; type <= ArgInfoClass; ++type) {
    const auto arg_type = static_cast<ArgType>(type);
    if (NameTableOf(arg_type) != nullptr &&
        (ArgWidth(arg_type) != 4 || LeadsToSideBlock(arg_type))) {
      return false;
    }
  }
  return true;
}());

// The little-endian value of a fixed-width argument of 1, 2 or 4 bytes.
inline uint32_t LoadArgValue(const uint8_t* bytes, size_t width) {
  return width == 1   ? uint32_t{bytes[0]}
         : width == 2 ? uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8
                      : LoadLe32(bytes);
}

// A byte, ushort or ulong: a value with nothing behind it.
constexpr bool IsPlainNumber(ArgType type) {
  return type == ArgByte || type == ArgUshort || type == ArgUlong;
}

// One argument from the bytes at the cursor; gives the number of argument
// bytes it took (side block bytes never count).
template <ArgumentOutput Output>
size_t WalkArgument(WalkState& state, Output& out, const ArgDescriptor& descriptor,
                    std::span<const uint8_t> bytes) {
  const size_t width = ArgWidth(descriptor.type);
  if (width == 0) {
    out.Raw(descriptor, bytes);
    return bytes.size();
  }
  const uint32_t value = LoadArgValue(bytes.data(), width);
  out.Number(descriptor, value, width);
  if (width < 4 || descriptor.type == ArgUlong) return width;

  switch (descriptor.type) {
    case ArgObjectAttributes:
      if (value != 0) WalkStructBlock(state, out, ObjectAttributesFields);
      break;
    case ArgString:
      if (value != 0) WalkStructBlock(state, out, StringFields);
      break;
    case ArgStringBuffer:
      if (value != 0) WalkStringBlock(state, out);
      break;
    default:
      if (const NameTable* table = NameTableOf(descriptor.type)) out.Names(*table, value);
      break;
  }
  return width;
}

// Every described argument, a separator between two that have bytes behind
// them, and the bytes that no descriptor covered as one leftover raw dump.
// If the log ends inside a side block, state.log_ended is set and the walk
// stops.
template <ArgumentOutput Output>
void WalkArguments(WalkState& state, Output& out, std::span<const ArgDescriptor> descriptors,
                   std::span<const uint8_t> bytes) {
  size_t cursor = 0;
  for (const ArgDescriptor& descriptor : descriptors) {
    // Bytes too few for a fixed-width descriptor are not taken by it: the
    // walk stops describing, and what is left goes to the leftover dump
    // below, so nothing beyond the bytes is read and nothing is dropped.
    const size_t width = ArgWidth(descriptor.type);
    if (width > bytes.size() - cursor) break;
    if (IsPlainNumber(descriptor.type)) {
      // The most common argument, kept in the loop.
      out.Number(descriptor, LoadArgValue(bytes.data() + cursor, width), width);
      cursor += width;
    } else if (const NameTable* table = NameTableOf(descriptor.type)) {
      // A value named from its table, with nothing behind it: four bytes
      // (ArgWidth), also kept in the loop.
      const uint32_t value = LoadLe32(bytes.data() + cursor);
      out.Number(descriptor, value, 4);
      out.Names(*table, value);
      cursor += 4;
    } else {
      cursor += WalkArgument(state, out, descriptor, bytes.subspan(cursor));
      if (state.log_ended) return;
    }
    if (cursor != bytes.size()) out.Separator();
  }
  if (cursor != bytes.size()) WalkArgument(state, out, LeftoverArgs[0], bytes.subspan(cursor));
}

// The strings behind a run of argument bytes, for an output that takes
// nothing else: the side blocks that WalkArguments reads for the list that
// `plan` was made of (SideBlockPlanOf), read in the same order, and the same
// strings told; the other arguments are not looked at. If the log ends
// inside a side block, state.log_ended is set and the walk stops.
template <typename Output>
void WalkArgumentStrings(WalkState& state, Output& out, const SideBlockPlan& plan,
                         std::span<const uint8_t> bytes);

// The side block that a non-zero argument of `type` (see LeadsToSideBlock)
// points to, and the blocks behind its fields, for their strings.
template <typename Output>
void WalkSideBlockStrings(WalkState& state, Output& out, ArgType type) {
  if (type == ArgStringBuffer) {
    WalkStringBlock(state, out);
    return;
  }
  const SideBlockPlan& plan = type == ArgObjectAttributes ? ObjectAttributesPlan : StringPlan;
  const std::optional<uint32_t> length = ReadSideBlockLength(state);
  if (!length) return;
  if (*length > kLongestHeldRun) [[unlikely]] {
    WalkLongBlockStrings(state, out, plan, *length);
    return;
  }
  const std::optional<std::span<const uint8_t>> block = ReadSideBlockBytes(state, *length);
  if (!block) return;
  ++state.depth;
  WalkArgumentStrings(state, out, plan, *block);
  --state.depth;
}

template <typename Output>
void WalkArgumentStrings(WalkState& state, Output& out, const SideBlockPlan& plan,
                         std::span<const uint8_t> bytes) {
  for (size_t i = 0; i < plan.count; ++i) {
    // The walk over the whole list stops describing at the first argument
    // the bytes do not hold.
    const SideBlockArg& arg = plan.args[i];
    if (size_t{arg.offset} + 4 > bytes.size()) return;
    if (LoadLe32(bytes.data() + arg.offset) != 0) {
      WalkSideBlockStrings(state, out, arg.type);
      if (state.log_ended) return;
    }
  }
}

// The strings of a record found where its side blocks lie in the log's
// buffer. The catalogue's lists lead to a few strings a record at most;
// room for more than they reach.
struct HeldStrings {
  static constexpr size_t kMaxStrings = 16;
  HeldStrings() {}  // the texts are made as they are found
  union {
    std::string_view texts[kMaxStrings];
  };
  size_t count = 0;
};

// The walk of WalkArgumentStrings over side blocks that lie whole in the
// buffer from `in` to `end`: the same blocks read in the same order, their
// strings noted in `strings` as views of the buffer, and `in` moved behind
// the last block. Gives false, with `in` and `strings` meaningless, when a
// block does not lie whole before `end` or the strings do not fit; the
// record is then left to the walk, which reads the log on. The levels of
// blocks are walked in one piece: the catalogue's lists lead three deep
// (the arguments, object attributes, a counted string), and a list that
// led deeper would be left to the walk too.
template <size_t kLevels = 3>
[[gnu::always_inline]] inline bool WalkHeldStrings(const SideBlockPlan& plan,
                                                   std::span<const uint8_t> bytes,
                                                   const uint8_t*& in, const uint8_t* end,
                                                   HeldStrings& strings) {
  for (size_t i = 0; i < plan.count; ++i) {
    const SideBlockArg& arg = plan.args[i];
    if (size_t{arg.offset} + 4 > bytes.size()) return true;
    if (LoadLe32(bytes.data() + arg.offset) == 0) continue;
    if (end - in < 4) return false;
    const uint32_t length = LoadLe32(in);
    if (length > static_cast<size_t>(end - in) - 4) return false;
    const uint8_t* const block = in + 4;
    in = block + length;
    if (arg.type == ArgStringBuffer) {
      if (strings.count == HeldStrings::kMaxStrings) return false;
      strings.texts[strings.count++] = StringBlockText({block, length});
    } else if constexpr (kLevels == 1) {
      return false;
    } else if (!WalkHeldStrings<kLevels - 1>(
                   arg.type == ArgObjectAttributes ? ObjectAttributesPlan : StringPlan,
                   {block, length}, in, end, strings)) {
      return false;
    }
  }
  return true;
}

}  // namespace callsift

// The walks over long runs, which build on the walks above.
#include "decode/long_runs.h"  // IWYU pragma: export
