// The string table of a summary: how often each distinct string came, with
// its memory bounded. Past its limits, new strings are counted (exactly up to
// a point, then estimated by a sketch) but not listed.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "decode/large_memory.h"

namespace callsift {

// The limits of the string table: with these it stays under 4 MB, and its
// slots within a second-level cache.
struct StringTableLimits {
  size_t max_strings = size_t{1} << 14;           // distinct strings listed
  size_t max_text_bytes = size_t{2} << 20;        // their bytes together
  size_t max_unlisted_tracked = size_t{1} << 16;  // distinct unlisted strings counted exactly
};

// Counts the strings met, keeping at most the limits' worth of them: an
// open-addressing table over one buffer of text, so that counting a string
// already met allocates nothing.
class StringTable {
 public:
  // Each table hashes from a seed of its own, drawn as the run starts (see
  // NewHashSeed): which strings share slots cannot be known ahead, so no log
  // can be made whose strings all fall on the same ones. The output does not
  // depend on it.
  explicit StringTable(const StringTableLimits& limits = {})
      : limits_(limits), seed_(NewHashSeed()) {}
  void Add(std::string_view text) { Add(text, HashOf(text)); }

  // The hash a string is filed by. Taken when a string is met and handed to
  // Add later, it lets the slots that Add will look at be fetched meanwhile.
  uint64_t HashOf(std::string_view text) const { return SeededHash(text, seed_); }
  // The hash of `text` from `seed`. Inlined where strings are met.
  static uint64_t SeededHash(std::string_view text, uint64_t seed);
  // A seed for a table's hash: unforeseeable, and another for each table.
  static uint64_t NewHashSeed();
  // Asks for the slots that adding a string of this hash looks at first, so
  // that they are in the cache when it is added. Inlined where it is called:
  // a call of it would look free of effects, and be left out.
  [[gnu::always_inline]] void Prefetch(uint64_t hash) const {
    if (slot_count_ != 0) __builtin_prefetch(slots_ + (hash & (slot_count_ - 1)), 0, 3);
    if (unlisted_slot_count_ != 0 && !unlisted_saturated_) {
      __builtin_prefetch(unlisted_seen_ + (hash & (unlisted_slot_count_ - 1)), 0, 3);
    }
  }
  // Counts `text`, whose hash is `hash` (HashOf(text)).
  void Add(std::string_view text, uint64_t hash);
  // Counts a string longer than the table's text may ever hold, which is
  // never listed, by a hash of its own kind that tells it apart from other
  // such strings: for a string told in pieces, never held whole.
  void AddUnlistable(uint64_t hash);

  struct Row {
    std::string_view text;
    uint64_t count;
  };
  // Most frequent first; equal counts in the order first met.
  std::vector<Row> Rows() const;
  // The same order as the places of the rows (see RowAt): four bytes a row
  // instead of a whole row, for the renderers of long tables.
  std::vector<uint32_t> Ranking() const;
  Row RowAt(uint32_t place) const { return {TextOf(entries_[place]), entries_[place].count}; }
  size_t listed() const { return entry_count_; }
  // Distinct strings met after the table was full: counted exactly up to
  // max_unlisted_tracked, estimated past that (then unlisted_is_estimate()).
  uint64_t unlisted() const;
  bool unlisted_is_estimate() const { return unlisted_saturated_; }
  uint64_t unlisted_occurrences() const { return unlisted_occurrences_; }

 private:
  // A distinct string: where its text lies and how often it came.
  struct Entry {
    uint32_t offset;  // of the text in text_
    uint32_t size;
    uint64_t count;
  };
  // A slot of the hash table: eight bytes, so that the whole table stays in
  // a second-level cache.
  struct Slot {
    uint32_t tag = 0;  // low bits of the hash, never 0; 0: empty
    uint32_t entry = 0;
  };
  std::string_view TextOf(const Entry& entry) const { return {text_ + entry.offset, entry.size}; }
  // Takes the memory of the listed strings, at most half of the slots full
  // so that they never grow.
  void TakeListedMemory();
  bool NoteUnlisted(uint64_t hash);
  // Counts an occurrence of a string that is not listed; gives whether the
  // sketch of unlisted strings must see it.
  bool CountUnlisted(uint64_t hash);
  // `fixed` is a hash that is the same on every run of the same log, so
  // that the estimate is too.
  void AddToSketch(uint64_t fixed);

  StringTableLimits limits_;
  uint64_t seed_;
  // The slots, entries and text of the listed strings share one piece of
  // table memory, taken when the first string comes; all of it is reserved,
  // and only what is used is touched.
  LargeMemory listed_memory_;
  Slot* slots_ = nullptr;
  size_t slot_count_ = 0;  // a power of two, or 0 before the first string
  Entry* entries_ = nullptr;
  size_t entry_count_ = 0;
  char* text_ = nullptr;
  size_t text_size_ = 0;
  // Fingerprints of the unlisted strings, open addressing, 0 for empty;
  // taken when the table is first full.
  LargeMemory unlisted_memory_;
  uint64_t* unlisted_seen_ = nullptr;
  size_t unlisted_slot_count_ = 0;
  uint64_t unlisted_ = 0;
  uint64_t unlisted_occurrences_ = 0;
  bool unlisted_saturated_ = false;
  // The distinct unlisted strings estimated from the hashes' leading zero
  // runs in 2^14 buckets (about 1% off), for counts past the exact limit.
  static constexpr int kSketchBits = 14;
  std::vector<uint8_t> sketch_;
};

// Eight bytes a step; never 0 (0 marks an empty slot). A step multiplies
// the bytes, keyed by the seed, with the state into 128 bits and folds the
// two halves together: unlike a multiply by a constant, it hands on no
// change of the bytes in a way that can be known without the seed.
inline uint64_t StringTable::SeededHash(std::string_view text, uint64_t seed) {
  constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15u;
  constexpr uint64_t kStateKey = 0xD6E8FEB86659FD93u;
  __extension__ typedef unsigned __int128 Product;
  const auto step = [seed](uint64_t hash, uint64_t word) {
    const Product product = static_cast<Product>(word ^ seed) * (hash ^ kStateKey);
    return static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64);
  };
  uint64_t hash = seed ^ text.size() * kMultiplier;
  size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    hash = step(hash, word);
  }
  // The last bytes as the low bytes of a word, the rest zero. Where the
  // text has eight bytes, the last eight are loaded at once and shifted,
  // which gives the same word on a little-endian machine.
  const size_t rest = text.size() - i;
  uint64_t tail = 0;
  if constexpr (std::endian::native == std::endian::little) {
    if (rest != 0 && text.size() >= 8) {
      std::memcpy(&tail, text.data() + text.size() - 8, 8);
      tail >>= 8 * (8 - rest);
    } else {
      std::memcpy(&tail, text.data() + i, rest);
    }
  } else {
    std::memcpy(&tail, text.data() + i, rest);
  }
  hash = step(hash, tail);
  hash ^= hash >> 29;
  return hash | 1;
}

}  // namespace callsift
