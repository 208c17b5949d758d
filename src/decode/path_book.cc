/*
 * Keeps each distinct path once. Intern copies a new path's bytes into chunks that never move,
 * records a view of them and their hash under the next id, and indexes ids in a flat table of
 * 64-bit slots; Find and Intern both locate a path in it through SlotOf. The table is rebuilt at
 * twice the size from the kept hashes whenever it would pass half full, so a probe always meets an
 * empty slot. Bounds are checked before any byte is copied, and a refusal is counted and gives
 * kNotKept.
 */
#include "decode/path_book.h"

#include <algorithm>
#include <cstring>

namespace callsift {

namespace {

// Eight bytes at a time, each word multiplied in; mixed at the end.
uint64_t HashPath(std::string_view path) {
  constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
  // The length is mixed into the seed because tail bytes are zero-padded: "a" and "a\0" give the
  // same tail word and differ only here.
  uint64_t h = (0x7A7B ^ path.size()) * kMultiplier;
  size_t i = 0;
  for (; i + 8 <= path.size(); i += 8) {
    uint64_t word;
    std::memcpy(&word, path.data() + i, 8);
    h = (h ^ word) * kMultiplier;
    h ^= h >> 32;
  }
  uint64_t tail = 0;
  // The last one to seven bytes are packed little-endian into one word; for a 10-byte path, bytes
  // 8 and 9 land at shifts 0 and 8.
  for (size_t shift = 0; i < path.size(); ++i, shift += 8) {
    tail |= uint64_t{static_cast<uint8_t>(path[i])} << shift;
  }
  h = (h ^ tail) * kMultiplier;
  h ^= h >> 31;
  h *= 0xBF58476D1CE4E5B9ull;
  return h ^ (h >> 29);
}

// The low half of the hash is dropped, since it already picks the home slot, and the id takes its
// place.
uint64_t SlotFor(uint64_t hash, uint32_t id) { return (hash >> 32) << 32 | id; }

}  // namespace

PathBook::PathBook(const PathBookLimits& limits) : limits_(limits) {}

size_t PathBook::SlotOf(std::string_view path, uint64_t hash) const {
  const size_t mask = slots_.size() - 1;
  const uint64_t high = hash >> 32;
  // The probe ends because the table is never more than half full, so an empty slot always lies
  // ahead.
  for (size_t i = static_cast<size_t>(hash) & mask;; i = (i + 1) & mask) {
    const uint64_t slot = slots_[i];
    if (slot == kEmptySlot) return i;
    const auto id = static_cast<uint32_t>(slot);
    if (slot >> 32 == high && hashes_[id] == hash && paths_[id] == path) return i;
  }
}

std::optional<uint32_t> PathBook::Find(std::string_view path) const {
  // Before the first Intern the table has no slots, and the mask would wrap.
  if (path.empty() || slots_.empty()) return std::nullopt;
  const uint64_t slot = slots_[SlotOf(path, HashPath(path))];
  if (slot == kEmptySlot) return std::nullopt;
  return static_cast<uint32_t>(slot);
}

uint32_t PathBook::Intern(std::string_view path) {
  if (path.empty()) return kNotKept;
  const uint64_t hash = HashPath(path);
  if (!slots_.empty()) {
    if (const uint64_t slot = slots_[SlotOf(path, hash)]; slot != kEmptySlot) {
      return static_cast<uint32_t>(slot);
    }
  }
  // Bounds are checked only after the lookup, so a path kept earlier still gets its id once the
  // book is full.
  if (path.size() > limits_.max_path_bytes || paths_.size() >= limits_.max_paths) {
    ++refused_;
    return kNotKept;
  }
  if (path.size() > chunk_left_) {
    // A new chunk; the rest of the last one is left unused. A path longer
    // than a chunk has one of its own size.
    const size_t size = std::max(kChunkBytes, path.size());
    if (text_bytes_ + size > limits_.max_text_bytes) {
      ++refused_;
      return kNotKept;
    }
    chunks_.push_back(std::make_unique<char[]>(size));
    chunk_at_ = chunks_.back().get();
    chunk_left_ = size;
    text_bytes_ += size;
  }
  std::memcpy(chunk_at_, path.data(), path.size());
  const std::string_view kept(chunk_at_, path.size());
  chunk_at_ += path.size();
  chunk_left_ -= path.size();
  const uint32_t id = static_cast<uint32_t>(paths_.size());
  paths_.push_back(kept);
  hashes_.push_back(hash);
  // For example, the first path makes 64 slots, and the 33rd (66 > 64) grows them to 128.
  if (2 * paths_.size() > slots_.size()) {
    // Twice as many slots, every id placed again by its kept hash.
    slots_.assign(std::max<size_t>(64, 2 * slots_.size()), kEmptySlot);
    for (uint32_t kept_id = 0; kept_id < paths_.size(); ++kept_id) {
      slots_[SlotOf(paths_[kept_id], hashes_[kept_id])] = SlotFor(hashes_[kept_id], kept_id);
    }
  } else {
    slots_[SlotOf(kept, hash)] = SlotFor(hash, id);
  }
  return id;
}

}  // namespace callsift
