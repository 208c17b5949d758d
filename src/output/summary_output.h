// The summary of a run: how often each call was made and which strings the
// log carried and how often. Its renderers are summary_text.h and
// summary_json.h.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "decode/walk_output.h"
#include "output/string_table.h"
#include "tables/call_catalogue.h"

namespace callsift {

class SummaryOutput {
 public:
  explicit SummaryOutput(bool strings_only, const StringTableLimits& limits = {})
      : strings_only_(strings_only), strings_(limits) {}

  // Of a record's arguments only the strings count.
  static constexpr bool kTakesStringsOnly = true;

  void BeginRecord(const RecordFrame& frame) {
    ordinal_ = frame.ordinal;
    record_text_.clear();
    record_string_ends_.clear();
    record_long_hashes_.clear();
  }
  void Number(const ArgDescriptor&, uint32_t, size_t) {}
  void Names(const NameTable&, uint32_t) {}
  void BeginBlock() {}
  void EndBlock() {}
  void String(std::string_view text) {
    record_text_.append(text);
    record_string_ends_.push_back(record_text_.size());
  }
  void Raw(const ArgDescriptor&, std::span<const uint8_t>) {}
  void Separator() {}
  // A string too long to be held, told in pieces: hashed as it passes, and
  // counted by its hash (it is too long to be listed).
  void BeginRaw(const ArgDescriptor&, uint64_t) {}
  void RawPiece(std::span<const uint8_t>) {}
  void EndRaw() {}
  void BeginString() { long_hash_ = LongStringHash(); }
  void StringPiece(std::string_view text) { long_hash_.Add(text); }
  void EndString() {
    record_long_hashes_.push_back(long_hash_.Finish());
    record_string_ends_.push_back(kLongString);
  }
  bool EndRecord() {
    if (strings_only_ && record_string_ends_.empty()) return true;
    ++calls_[ordinal_];
    size_t start = 0;
    size_t long_strings = 0;
    for (const size_t end : record_string_ends_) {
      if (end == kLongString) {
        WaitLong(record_long_hashes_[long_strings++]);
        continue;
      }
      Wait(std::string_view(record_text_).substr(start, end - start), Keeping::kCopy);
      start = end;
    }
    return true;
  }
  void DropRecord() {}
  // Counts the strings still waiting: the string table is whole after it.
  bool Finish() {
    CountWaiting();
    return true;
  }

  // Records without side blocks, handed over whole: counted by their call
  // alone. In strings-only mode none is offered (they carry no string).
  void BeginRun() {}
  void CountCall(const RecordFrame& frame) { ++calls_[frame.ordinal]; }
  // Records with side blocks, handed over with their strings, which lie in
  // the log's buffer until EndRun(): counted as EndRecord() counts them,
  // without a copy of the strings.
  void StringsRecord(const RecordFrame& frame, std::span<const std::string_view> strings) {
    if (strings_only_ && strings.empty()) return;
    ++calls_[frame.ordinal];
    for (const std::string_view text : strings) Wait(text, Keeping::kView);
  }
  // The strings still waiting lie in the log's buffer, which is read on
  // after the run: they are counted now.
  bool EndRun() {
    CountWaiting();
    return true;
  }

  struct CallRow {
    uint32_t ordinal;
    uint64_t count;
  };
  // The calls made, most frequent first (equal counts by ordinal), and their
  // total.
  std::vector<CallRow> CallRows(uint64_t& total) const;

  const std::array<uint64_t, kCallCount + 1>& calls() const { return calls_; }
  // Whole once the run is finished (Finish()).
  const StringTable& strings() const { return strings_; }

 private:
  // A string met but not yet counted, with its hash: a view of the log's
  // buffer, or of its own copy; or a long string, by its hash alone.
  struct WaitingString {
    std::string_view text;
    uint64_t hash = 0;
    std::string copy;
    bool long_string = false;
  };
  // The hash of a string told in pieces, whatever their sizes: eight bytes
  // a step, each step mixed by a multiply, and the length last; never 0.
  class LongStringHash {
   public:
    void Add(std::string_view text) {
      for (const char c : text) {
        word_ |= uint64_t{static_cast<uint8_t>(c)} << (8 * (length_ % 8));
        if (++length_ % 8 == 0) {
          hash_ = (hash_ ^ word_) * kMultiplier;
          hash_ ^= hash_ >> 29;
          word_ = 0;
        }
      }
    }
    uint64_t Finish() const {
      uint64_t hash = (hash_ ^ word_) * kMultiplier;
      hash = (hash ^ length_) * kMultiplier;
      return (hash ^ hash >> 32) | 1;
    }

   private:
    static constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15u;
    uint64_t hash_ = 0x4C6F6E67;
    uint64_t word_ = 0;
    uint64_t length_ = 0;
  };
  // Marks a long string among the ends of a record's strings.
  static constexpr size_t kLongString = ~size_t{0};
  // Whether a waiting string is copied, or lasts as long as it waits.
  enum class Keeping { kCopy, kView };
  // The strings of a log are mostly far apart in the table: each waits
  // until kWaiting more have come, while the table's slots for it are
  // fetched, and is counted then, in the order they came.
  static constexpr size_t kWaiting = 8;
  void Wait(std::string_view text, Keeping keeping) {
    const uint64_t hash = strings_.HashOf(text);
    strings_.Prefetch(hash);
    WaitingString& slot = waiting_[waiting_next_];
    if (waiting_count_ == kWaiting) {
      Count(slot);
    } else {
      ++waiting_count_;
    }
    if (keeping == Keeping::kCopy) {
      slot.copy.assign(text);
      text = slot.copy;
    }
    slot.text = text;
    slot.hash = hash;
    slot.long_string = false;
    waiting_next_ = (waiting_next_ + 1) % kWaiting;
  }
  // A long string waits its turn as the others do, so that every string is
  // counted in the order it came.
  void WaitLong(uint64_t hash) {
    WaitingString& slot = waiting_[waiting_next_];
    if (waiting_count_ == kWaiting) {
      Count(slot);
    } else {
      ++waiting_count_;
    }
    slot.text = {};
    slot.hash = hash;
    slot.long_string = true;
    waiting_next_ = (waiting_next_ + 1) % kWaiting;
  }
  void Count(const WaitingString& string) {
    if (string.long_string) {
      strings_.AddUnlistable(string.hash);
    } else {
      strings_.Add(string.text, string.hash);
    }
  }
  // Counts the strings waiting, oldest first.
  void CountWaiting() {
    for (size_t left = waiting_count_; left > 0; --left) {
      Count(waiting_[(waiting_next_ + kWaiting - left) % kWaiting]);
    }
    waiting_count_ = 0;
  }

  bool strings_only_;
  uint32_t ordinal_ = 0;
  // The strings of the record being walked, counted once it is whole.
  std::string record_text_;
  std::vector<size_t> record_string_ends_;
  std::vector<uint64_t> record_long_hashes_;  // of the record's long strings, in order
  LongStringHash long_hash_;
  std::array<uint64_t, kCallCount + 1> calls_{};
  StringTable strings_;
  std::array<WaitingString, kWaiting> waiting_;
  size_t waiting_next_ = 0;  // where the next string waits: the oldest when all are taken
  size_t waiting_count_ = 0;
};

static_assert(RecordOutput<SummaryOutput> && CallCountOutput<SummaryOutput> &&
              StringsOnlyOutput<SummaryOutput> && HeldStringsOutput<SummaryOutput>);

// The tables a summary shows; how the run ended is always said.
struct SummaryTables {
  bool calls = true;
  bool strings = true;
};

}  // namespace callsift
