// Payloads and side blocks too long to be held: a log may declare a run of
// up to 4 GiB and really hold it. Such a run is never held whole. Its first
// bytes, which hold every described argument, are held; the bytes behind
// them are told to the output in pieces as they are read (BeginRaw,
// RawPiece, EndRaw; see walk_output.h), passed over where the output shows
// none of them, or set aside in a temporary file where side blocks that
// lie behind them in the log are shown first. A string's text is held up
// to kLongestHeldRun bytes, and told in pieces when it is longer.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>
#include <vector>

#include "decode/arg_walk.h"
#include "decode/call_log.h"
#include "decode/run_spool.h"
#include "decode/walk_output.h"
#include "decode/walk_state.h"
#include "tables/arg_types.h"
#include "tables/value_tables.h"

namespace callsift {

// kLongestHeldRun (arg_walk.h): the longest payload or side block that is
// held whole, and the longest string text.
// The first bytes of a longer run, held: more than any descriptor list or
// fixed prototype takes.
inline constexpr size_t kLongRunHead = 256;
// The bytes of a piece told to the output: a multiple of eight, and small
// enough for its text (six characters a byte at most) to fit in a line's
// ordinary room.
inline constexpr size_t kLongRunPiece = 2048;

// Whether an output shows the bytes of a raw dump at all; one that does not
// is not told those of a long run, which are passed over. An output may say
// that it writes none with `static constexpr bool kWritesRawBytes = false`.
template <typename Output>
inline constexpr bool kShowsRawBytes = [] {
  if constexpr (requires { Output::kWritesRawBytes; }) {
    if (!Output::kWritesRawBytes) return false;
  }
  return !StringsOnlyOutput<Output> && !std::is_same_v<Output, NullOutput>;
}();

// The bytes of a long run behind its head: next in the log, or set aside.
struct LongTail {
  uint64_t size = 0;          // bytes not yet told
  RunSpool* spool = nullptr;  // null: they are next in the log
};

// Notes a failure to set bytes aside: the walk stops as at the end of the
// log, and the loop reports the error.
inline void NoteSpoolFailure(WalkState& state, const RunSpool& spool) {
  state.spool_error = spool.error();
  state.log_ended = true;
}

// Reads the next `count` bytes of `tail` into `out`; false, with
// state.log_ended set, when they are not there.
inline bool ReadTail(WalkState& state, LongTail& tail, uint8_t* out, size_t count) {
  if (count == 0) return true;
  if (tail.spool != nullptr) {
    if (!tail.spool->Read(out, count)) {
      NoteSpoolFailure(state, *tail.spool);
      return false;
    }
  } else if (state.log.CopyTo(out, count) != ReadStatus::kOk) {
    state.log_ended = true;
    return false;
  }
  tail.size -= count;
  return true;
}

// Gets the tail of a run out of the way of the side blocks behind it, when
// its arguments lead to some (`blocks_follow`): set aside in `spool` when
// the output shows it. An output that does not show it never reads it.
// False, with state.log_ended set, when the log ends first.
template <typename Output>
bool PrepareTail(WalkState& state, LongTail& tail, bool blocks_follow, RunSpool& spool) {
  if (!kShowsRawBytes<Output>) {
    const bool skipped = state.log.Skip(static_cast<uint32_t>(tail.size)) == ReadStatus::kOk;
    tail.size = 0;
    if (!skipped) state.log_ended = true;
    return skipped;
  }
  if (!blocks_follow) return true;
  uint8_t piece[kLongRunPiece];
  for (uint64_t left = tail.size; left > 0;) {
    const size_t take = static_cast<size_t>(std::min<uint64_t>(left, sizeof piece));
    if (state.log.CopyTo(piece, take) != ReadStatus::kOk) {
      state.log_ended = true;
      return false;
    }
    if (!spool.Write(piece, take)) {
      NoteSpoolFailure(state, spool);
      return false;
    }
    left -= take;
  }
  if (!spool.Rewind()) {
    NoteSpoolFailure(state, spool);
    return false;
  }
  tail.spool = &spool;
  return true;
}

// Whether the arguments in `bytes` lead to a side block by `plan`.
inline bool LeadsToBlocks(const SideBlockPlan& plan, std::span<const uint8_t> bytes) {
  for (size_t i = 0; i < plan.count; ++i) {
    const SideBlockArg& arg = plan.args[i];
    if (size_t{arg.offset} + 4 <= bytes.size() && LoadLe32(bytes.data() + arg.offset) != 0) {
      return true;
    }
  }
  return false;
}

// A raw dump of `head` followed by the whole tail, told in pieces. A tail
// read from the log is checked against the log's size first, where it is
// known, so that no piece of a record cut short is told.
template <ArgumentOutput Output>
void TellLongRaw(WalkState& state, Output& out, const ArgDescriptor& descriptor,
                 std::span<const uint8_t> head, LongTail& tail) {
  if (tail.spool == nullptr && !state.log.MayHold(tail.size)) {
    state.log.Skip(static_cast<uint32_t>(tail.size));
    state.log_ended = true;
    return;
  }
  out.BeginRaw(descriptor, head.size() + tail.size);
  // Followed by readable bytes, as any dump's bytes are.
  alignas(16) uint8_t piece[kLongRunPiece + kReadSlack] = {};
  std::memcpy(piece, head.data(), head.size());
  size_t filled = head.size();
  for (;;) {
    const size_t take = static_cast<size_t>(std::min<uint64_t>(tail.size, kLongRunPiece - filled));
    if (!ReadTail(state, tail, piece + filled, take)) return;
    filled += take;
    if (filled > 0) out.RawPiece(std::span<const uint8_t>(piece, filled));
    if (tail.size == 0) break;
    filled = 0;
  }
  out.EndRaw();
}

// WalkArguments over a long run: `head` holds every fixed-width argument,
// and the raw dump that takes the rest, or the leftover, runs on into the
// tail.
template <ArgumentOutput Output>
void WalkLongArguments(WalkState& state, Output& out, std::span<const ArgDescriptor> descriptors,
                       std::span<const uint8_t> head, LongTail& tail) {
  size_t cursor = 0;
  for (size_t i = 0; i < descriptors.size(); ++i) {
    const ArgDescriptor& descriptor = descriptors[i];
    const size_t width = ArgWidth(descriptor.type);
    if (width == 0) {
      TellLongRaw(state, out, descriptor, head.subspan(cursor), tail);
      if (state.log_ended) return;
      // As WalkArguments: a later dump finds no bytes left, and a later
      // fixed-width argument ends the list.
      for (const ArgDescriptor& later : descriptors.subspan(i + 1)) {
        if (ArgWidth(later.type) != 0) break;
        out.Raw(later, {});
      }
      return;
    }
    if (width > head.size() - cursor) break;
    cursor += WalkArgument(state, out, descriptor, head.subspan(cursor));
    if (state.log_ended) return;
    out.Separator();
  }
  TellLongRaw(state, out, LeftoverArgs[0], head.subspan(cursor), tail);
}

// The head of a long run of `length` bytes: read into `head`, which has
// room for kLongRunHead bytes and kReadSlack behind them, and the tail
// noted. False, with state.log_ended set, when the log ends first.
inline bool ReadLongHead(WalkState& state, uint32_t length, uint8_t* head, LongTail& tail) {
  if (state.log.CopyTo(head, kLongRunHead) != ReadStatus::kOk) {
    state.log_ended = true;
    return false;
  }
  tail.size = length - kLongRunHead;
  return true;
}

// A structure block of `length` bytes, longer than kLongestHeldRun, walked
// with `fields`; BeginBlock and EndBlock are the caller's.
template <ArgumentOutput Output>
[[gnu::noinline]] void WalkLongStructBlock(WalkState& state, Output& out,
                                           std::span<const ArgDescriptor> fields, uint32_t length) {
  uint8_t head[kLongRunHead + kReadSlack] = {};
  LongTail tail;
  if (!ReadLongHead(state, length, head, tail)) return;
  const std::span<const uint8_t> held(head, kLongRunHead);
  RunSpool spool;
  if (!PrepareTail<Output>(state, tail, LeadsToBlocks(SideBlockPlanOf(fields), held), spool)) {
    return;
  }
  ++state.depth;
  WalkLongArguments(state, out, fields, held, tail);
  --state.depth;
}

// The strings of a long structure block, for an output that takes nothing
// else: its tail is passed over.
template <typename Output>
[[gnu::noinline]] void WalkLongBlockStrings(WalkState& state, Output& out,
                                            const SideBlockPlan& plan, uint32_t length) {
  uint8_t head[kLongRunHead + kReadSlack] = {};
  LongTail tail;
  if (!ReadLongHead(state, length, head, tail)) return;
  if (state.log.Skip(static_cast<uint32_t>(tail.size)) != ReadStatus::kOk) {
    state.log_ended = true;
    return;
  }
  ++state.depth;
  WalkArgumentStrings(state, out, plan, std::span<const uint8_t>(head, kLongRunHead));
  --state.depth;
}

// A string block of `length` bytes, longer than kLongestHeldRun. Its text
// runs to its first NUL: held and told whole when it is no longer than
// kLongestHeldRun, told in pieces (BeginString, StringPiece, EndString)
// otherwise. The bytes behind the NUL are passed over.
template <typename Output>
[[gnu::noinline]] void WalkLongStringBlock(WalkState& state, Output& out, uint32_t length) {
  LogReader& log = state.log;
  if constexpr (std::is_same_v<Output, NullOutput>) {
    if (log.Skip(length) != ReadStatus::kOk) state.log_ended = true;
    return;
  } else {
    // One byte more than the longest text held tells whether the text is
    // longer.
    // The buffer grows with the bytes that arrive, to that size at most.
    constexpr size_t kHeldMost = size_t{kLongestHeldRun} + 1;
    std::vector<uint8_t>& held = state.blocks.Level(state.depth).bytes;
    uint32_t left = length;
    size_t read = 0;
    const void* nul = nullptr;
    while (nul == nullptr && read < kHeldMost) {
      const size_t take = std::min<size_t>(kHeldMost - read, size_t{1} << 16);
      if (held.size() < read + take + kReadSlack) {
        const size_t grown = std::min(kHeldMost, std::max(read + take, 2 * read)) + kReadSlack;
        held.reserve(grown);
        held.resize(grown);
      }
      if (log.CopyTo(held.data() + read, take) != ReadStatus::kOk) {
        state.log_ended = true;
        return;
      }
      nul = std::memchr(held.data() + read, '\0', take);
      read += take;
      left -= static_cast<uint32_t>(take);
    }
    const char* const text = reinterpret_cast<const char*>(held.data());
    if (nul != nullptr) {
      if (log.Skip(left) != ReadStatus::kOk) {
        state.log_ended = true;
        return;
      }
      out.String(std::string_view(text, static_cast<size_t>(static_cast<const char*>(nul) - text)));
      return;
    }
    if (!log.MayHold(left)) {
      log.Skip(left);
      state.log_ended = true;
      return;
    }
    out.BeginString();
    for (size_t at = 0; at < read; at += kLongRunPiece) {
      out.StringPiece(std::string_view(text + at, std::min(kLongRunPiece, read - at)));
    }
    char piece[kLongRunPiece];
    while (left > 0) {
      const size_t take = std::min<size_t>(left, kLongRunPiece);
      if (log.CopyTo(reinterpret_cast<uint8_t*>(piece), take) != ReadStatus::kOk) {
        state.log_ended = true;
        return;
      }
      left -= static_cast<uint32_t>(take);
      const void* const end = std::memchr(piece, '\0', take);
      const size_t shown = end ? static_cast<size_t>(static_cast<const char*>(end) - piece) : take;
      if (shown > 0) out.StringPiece(std::string_view(piece, shown));
      if (end != nullptr) {
        if (log.Skip(left) != ReadStatus::kOk) {
          state.log_ended = true;
          return;
        }
        break;
      }
    }
    out.EndString();
  }
}

}  // namespace callsift
