// The "(names)" texts of flag and enumeration values already met in a log.
// Logs repeat the same few values at every call site, so a text is looked up
// once and copied from here afterwards, instead of being found again row by
// row in its table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "tables/arg_types.h"

namespace callsift {

class NameTextCache {
 public:
  // Texts longer than this are not kept (they are rare: values with many
  // flags set).
  static constexpr size_t kMaxText = 120;
  // Room for every value a log's flag and enumeration arguments commonly
  // take (the information classes alone are 44), with few collisions.
  static constexpr int kSlotBits = 8;
  static constexpr size_t kSlots = size_t{1} << kSlotBits;

  // The bytes of a text copied in its first fixed move: most texts.
  static constexpr size_t kFirstMove = 32;

  struct Entry {
    const NameRow* table = nullptr;
    size_t rows = 0;
    bool flag_rule = false;
    uint32_t value = 0;
    uint8_t size = 0;
    // The text, padded with NULs so that it can be copied in fixed moves.
    std::array<char, kMaxText + 8> text{};

    // Writes the text in fixed moves, the first of which holds most texts;
    // writes up to text.size() bytes. Gives the end of the text.
    char* CopyTo(char* out) const {
      std::memcpy(out, text.data(), kFirstMove);
      if (size > kFirstMove)
        std::memcpy(out + kFirstMove, text.data() + kFirstMove, text.size() - kFirstMove);
      return out + size;
    }
  };

  // The text of `value` in `table` under the flag rule or the exact-match
  // rule, when it is kept.
  const Entry* Find(std::span<const NameRow> table, bool flag_rule, uint32_t value) const {
    const Entry& entry = slots_[Slot(table, value)];
    // An unused slot has no table, and no text can be kept for an empty one.
    const bool hit = entry.table != nullptr && entry.table == table.data() &&
                     entry.rows == table.size() && entry.flag_rule == flag_rule &&
                     entry.value == value;
    return hit ? &entry : nullptr;
  }

  // Keeps a text, replacing whatever shared its slot.
  void Store(std::span<const NameRow> table, bool flag_rule, uint32_t value,
             std::string_view text) {
    if (text.size() > kMaxText || table.data() == nullptr) return;
    Entry& entry = slots_[Slot(table, value)];
    entry.table = table.data();
    entry.rows = table.size();
    entry.flag_rule = flag_rule;
    entry.value = value;
    entry.size = static_cast<uint8_t>(text.size());
    entry.text.fill('\0');
    std::memcpy(entry.text.data(), text.data(), text.size());
  }

 private:
  static size_t Slot(std::span<const NameRow> table, uint32_t value) {
    const uint64_t key = value ^ reinterpret_cast<uintptr_t>(table.data()) >> 4;
    return static_cast<size_t>(key * 0x9E3779B97F4A7C15u >> (64 - kSlotBits));
  }

  std::array<Entry, kSlots> slots_{};
};

}  // namespace callsift
