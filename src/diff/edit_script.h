// The shortest edit script between two short sequences of record keys, by
// Myers' O(ND) algorithm, and the point where two sequences fall back into
// step when no script fits the cost bound.
//
// The sequences are 64-bit key hashes; two positions match only when their
// hashes are equal and the caller's `same` confirms it, so that a collision
// of hashes never makes two different records match. Nothing here knows of
// logs or records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace callsift::diff {

enum class EditKind : uint8_t { kEqual, kDelete, kInsert };

// One position of the script: a kept pair, a deleted old key or an
// inserted new key. The indices are where the script stands on each side
// before this edit.
struct Edit {
  EditKind kind;
  uint32_t old_index;
  uint32_t new_index;
};

// Whether old position i and new position j hold the same key; asked only
// when their hashes are equal.
using KeysMatch = std::function<bool(size_t, size_t)>;

// The script in order, from (0, 0) to (old.size(), new.size()); empty when
// it would take more than `max_cost` deletions and insertions. Memory grows
// with the square of the cost found, never with the sequences.
std::optional<std::vector<Edit>> ShortestEditScript(std::span<const uint64_t> old_keys,
                                                    std::span<const uint64_t> new_keys,
                                                    size_t max_cost, const KeysMatch& same);

// A script aligned first on the keys that occur exactly once in each
// sequence, as many of them as keep their order on both sides (the longest
// increasing run of their places), and between those by
// ShortestEditScript. Empty when a stretch between them takes more than
// `max_cost` edits. Memory grows with the sequences.
std::optional<std::vector<Edit>> UniqueAnchoredScript(std::span<const uint64_t> old_keys,
                                                      std::span<const uint64_t> new_keys,
                                                      size_t max_cost, const KeysMatch& same);

// The first place, by the fewest keys passed on both sides together, where a
// run of `run` matching keys starts on both sides; a run may be cut short by
// the end of both sequences at once. Empty when there is none. The work
// grows with the keys passed to the place found, not with the sequences.
struct StepPoint {
  size_t old_index;
  size_t new_index;
};
std::optional<StepPoint> FindNextMatchingRun(std::span<const uint64_t> old_keys,
                                             std::span<const uint64_t> new_keys, size_t run,
                                             const KeysMatch& same);

}  // namespace callsift::diff
