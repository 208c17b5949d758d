#include "output/string_table.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace callsift {

// Eight bytes a step, each step mixed by a multiply; never 0 (0 marks an
// empty slot).
uint64_t StringTable::HashOf(std::string_view text) {
  constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15u;
  uint64_t hash = text.size() * kMultiplier;
  size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    hash = (hash ^ word) * kMultiplier;
    hash ^= hash >> 29;
  }
  uint64_t tail = 0;
  std::memcpy(&tail, text.data() + i, text.size() - i);
  hash = (hash ^ tail) * kMultiplier;
  hash ^= hash >> 32;
  return hash | 1;
}

void StringTable::Add(std::string_view text, uint64_t hash) {
  const auto tag = static_cast<uint32_t>(hash) | 1;
  const size_t mask = slots_.size() - 1;
  if (!slots_.empty()) {
    for (size_t at = hash & mask; slots_[at].tag != 0; at = (at + 1) & mask) {
      const Slot slot = slots_[at];
      if (slot.tag == tag && TextOf(entries_[slot.entry]) == text) {
        ++entries_[slot.entry].count;
        return;
      }
    }
  }
  if (entries_.size() >= limits_.max_strings ||
      text_.size() + text.size() > limits_.max_text_bytes) {
    ++unlisted_occurrences_;
    if (NoteUnlisted(hash)) ++unlisted_;
    if (sketch_.empty()) sketch_.assign(size_t{1} << kSketchBits, 0);
    const uint64_t rest = hash << kSketchBits | (uint64_t{1} << (kSketchBits - 1));
    uint8_t& run = sketch_[hash >> (64 - kSketchBits)];
    run = std::max(run, static_cast<uint8_t>(std::countl_zero(rest) + 1));
    return;
  }
  if (slots_.empty()) {
    // Room for the whole table at once, at most half full, so that it never
    // grows; and for the text, reserved but not touched.
    size_t slots = 1024;
    while (slots < 2 * limits_.max_strings) slots *= 2;
    slots_.assign(slots, Slot{});
    entries_.reserve(limits_.max_strings);
    text_.reserve(limits_.max_text_bytes);
    Add(text, hash);
    return;
  }
  size_t at = hash & mask;
  while (slots_[at].tag != 0) at = (at + 1) & mask;
  slots_[at] = {tag, static_cast<uint32_t>(entries_.size())};
  entries_.push_back({static_cast<uint32_t>(text_.size()), static_cast<uint32_t>(text.size()), 1});
  text_.insert(text_.end(), text.begin(), text.end());
}

// Gives true when the fingerprint is new. The set holds at most half of its
// slots; past that, new strings are no longer told apart.
bool StringTable::NoteUnlisted(uint64_t hash) {
  // Past the exact limit only the estimate counts.
  if (unlisted_saturated_) return false;
  if (unlisted_seen_.empty()) {
    size_t slots = 1024;
    while (slots < 2 * limits_.max_unlisted_tracked) slots *= 2;
    unlisted_seen_.assign(slots, 0);
  }
  const size_t mask = unlisted_seen_.size() - 1;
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

std::vector<StringTable::Row> StringTable::Rows() const {
  // Entries lie in the order the strings were first met, and keep it among
  // equal counts.
  std::vector<Row> rows;
  rows.reserve(entries_.size());
  for (const Entry& entry : entries_) rows.push_back({TextOf(entry), entry.count});
  std::stable_sort(rows.begin(), rows.end(),
                   [](const Row& a, const Row& b) { return a.count > b.count; });
  return rows;
}

}  // namespace callsift
