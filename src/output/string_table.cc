#include "output/string_table.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstring>
#include <exception>
#include <new>
#include <random>

namespace callsift {

namespace {

// The sketch of the unlisted strings hashes them from one seed in every run,
// so that its estimate is the same each time a log is summarised.
constexpr uint64_t kSketchSeed = 0x243F6A8885A308D3u;

// A 64-bit mix whose outputs for distinct inputs are distinct.
uint64_t MixBits(uint64_t value) {
  value = (value ^ value >> 30) * 0xBF58476D1CE4E5B9u;
  value = (value ^ value >> 27) * 0x94D049BB133111EBu;
  return value ^ value >> 31;
}

}  // namespace

uint64_t StringTable::NewHashSeed() {
  // Drawn from the system's random source once a run, with the clock and
  // the place of the program in memory should that source give little;
  // each table then takes the next of a sequence from there.
  static const uint64_t start = [] {
    uint64_t drawn = 0;
    try {
      std::random_device device;
      drawn = uint64_t{device()} << 32 ^ device();
    } catch (const std::exception&) {
    }
    const auto now =
        static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    return drawn ^ MixBits(now) ^ MixBits(reinterpret_cast<uintptr_t>(&drawn));
  }();
  static std::atomic<uint64_t> tables{0};
  return MixBits(start + tables.fetch_add(1, std::memory_order_relaxed));
}

void StringTable::Add(std::string_view text, uint64_t hash) {
  const auto tag = static_cast<uint32_t>(hash) | 1;
  const size_t mask = slot_count_ - 1;
  if (slot_count_ != 0) {
    for (size_t at = hash & mask; slots_[at].tag != 0; at = (at + 1) & mask) {
      const Slot slot = slots_[at];
      if (slot.tag == tag && TextOf(entries_[slot.entry]) == text) {
        ++entries_[slot.entry].count;
        return;
      }
    }
  }
  if (entry_count_ >= limits_.max_strings || text_size_ + text.size() > limits_.max_text_bytes) {
    if (CountUnlisted(hash)) AddToSketch(SeededHash(text, kSketchSeed));
    return;
  }
  if (slot_count_ == 0) {
    TakeListedMemory();
    Add(text, hash);
    return;
  }
  size_t at = hash & mask;
  while (slots_[at].tag != 0) at = (at + 1) & mask;
  slots_[at] = {tag, static_cast<uint32_t>(entry_count_)};
  new (entries_ + entry_count_++)
      Entry{static_cast<uint32_t>(text_size_), static_cast<uint32_t>(text.size()), 1};
  if (!text.empty()) std::memcpy(text_ + text_size_, text.data(), text.size());
  text_size_ += text.size();
}

void StringTable::AddUnlistable(uint64_t hash) {
  // Its hash is the same on every run, as the sketch's must be.
  if (CountUnlisted(hash)) AddToSketch(hash);
}

bool StringTable::CountUnlisted(uint64_t hash) {
  ++unlisted_occurrences_;
  const bool first_met = NoteUnlisted(hash);
  if (first_met) ++unlisted_;
  // A string told apart already is in the sketch.
  return first_met || unlisted_saturated_;
}

void StringTable::AddToSketch(uint64_t fixed) {
  if (sketch_.empty()) sketch_.assign(size_t{1} << kSketchBits, 0);
  const uint64_t rest = fixed << kSketchBits | (uint64_t{1} << (kSketchBits - 1));
  uint8_t& run = sketch_[fixed >> (64 - kSketchBits)];
  run = std::max(run, static_cast<uint8_t>(std::countl_zero(rest) + 1));
}

void StringTable::TakeListedMemory() {
  size_t slots = 1024;
  while (slots < 2 * limits_.max_strings) slots *= 2;
  const size_t slot_bytes = slots * sizeof(Slot);
  const size_t entry_bytes = limits_.max_strings * sizeof(Entry);
  listed_memory_ = LargeMemory(slot_bytes + entry_bytes + limits_.max_text_bytes);
  if (listed_memory_.data() == nullptr) throw std::bad_alloc();
  char* const memory = static_cast<char*>(listed_memory_.data());
  // The slots start empty; entries and text are made as strings come.
  slots_ = new (memory) Slot[slots];
  slot_count_ = slots;
  entries_ = reinterpret_cast<Entry*>(memory + slot_bytes);
  text_ = memory + slot_bytes + entry_bytes;
}

// Gives true when the fingerprint is new. The set holds at most half of its
// slots; past that, new strings are no longer told apart.
bool StringTable::NoteUnlisted(uint64_t hash) {
  // Past the exact limit only the estimate counts.
  if (unlisted_saturated_) return false;
  if (unlisted_slot_count_ == 0) {
    size_t slots = 1024;
    while (slots < 2 * limits_.max_unlisted_tracked) slots *= 2;
    unlisted_memory_ = LargeMemory(slots * sizeof(uint64_t));
    if (unlisted_memory_.data() == nullptr) throw std::bad_alloc();
    unlisted_seen_ = static_cast<uint64_t*>(unlisted_memory_.data());
    unlisted_slot_count_ = slots;
  }
  const size_t mask = unlisted_slot_count_ - 1;
  for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    if (unlisted_seen_[slot] == hash) return false;
    if (unlisted_seen_[slot] == 0) {
      if (unlisted_ >= limits_.max_unlisted_tracked) {
        unlisted_saturated_ = true;
        return false;
      }
      unlisted_seen_[slot] = hash;
      return true;
    }
  }
}

uint64_t StringTable::unlisted() const {
  if (!unlisted_saturated_) return unlisted_;
  const double buckets = static_cast<double>(sketch_.size());
  double sum = 0;
  size_t empty = 0;
  for (const uint8_t run : sketch_) {
    sum += std::ldexp(1.0, -run);
    empty += run == 0;
  }
  double estimate = 0.7213 / (1 + 1.079 / buckets) * buckets * buckets / sum;
  if (estimate <= 2.5 * buckets && empty > 0) {
    estimate = buckets * std::log(buckets / static_cast<double>(empty));
  }
  return std::max<uint64_t>(unlisted_, static_cast<uint64_t>(std::llround(estimate)));
}

std::vector<uint32_t> StringTable::Ranking() const {
  // Entries lie in the order the strings were first met, and keep it among
  // equal counts.
  std::vector<uint32_t> places(entry_count_);
  uint64_t most = 0;
  for (size_t i = 0; i < entry_count_; ++i) most = std::max(most, entries_[i].count);
  if (most <= 4 * entry_count_) {
    // Counts no larger than a few times the rows (the usual table, of
    // strings met a few times each): each row goes straight to its place
    // among the rows of its count, those of higher counts before it.
    std::vector<uint32_t> starts(most + 2, 0);
    for (size_t i = 0; i < entry_count_; ++i) ++starts[most - entries_[i].count + 1];
    for (size_t rank = 1; rank < starts.size(); ++rank) starts[rank] += starts[rank - 1];
    for (size_t i = 0; i < entry_count_; ++i) {
      places[starts[most - entries_[i].count]++] = static_cast<uint32_t>(i);
    }
    return places;
  }
  for (size_t i = 0; i < entry_count_; ++i) places[i] = static_cast<uint32_t>(i);
  std::stable_sort(places.begin(), places.end(), [this](uint32_t a, uint32_t b) {
    return entries_[a].count > entries_[b].count;
  });
  return places;
}

std::vector<StringTable::Row> StringTable::Rows() const {
  std::vector<Row> rows;
  rows.reserve(entry_count_);
  for (const uint32_t place : Ranking()) rows.push_back(RowAt(place));
  return rows;
}

}  // namespace callsift
