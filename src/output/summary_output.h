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
  bool EndRecord() {
    if (strings_only_ && record_string_ends_.empty()) return true;
    ++calls_[ordinal_];
    size_t start = 0;
    for (const size_t end : record_string_ends_) {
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
  // buffer, or of its own copy.
  struct WaitingString {
    std::string_view text;
    uint64_t hash = 0;
    std::string copy;
  };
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
      strings_.Add(slot.text, slot.hash);
    } else {
      ++waiting_count_;
    }
    if (keeping == Keeping::kCopy) {
      slot.copy.assign(text);
      text = slot.copy;
    }
    slot.text = text;
    slot.hash = hash;
    waiting_next_ = (waiting_next_ + 1) % kWaiting;
  }
  // Counts the strings waiting, oldest first.
  void CountWaiting() {
    for (size_t left = waiting_count_; left > 0; --left) {
      const WaitingString& oldest = waiting_[(waiting_next_ + kWaiting - left) % kWaiting];
      strings_.Add(oldest.text, oldest.hash);
    }
    waiting_count_ = 0;
  }

  bool strings_only_;
  uint32_t ordinal_ = 0;
  // The strings of the record being walked, counted once it is whole.
  std::string record_text_;
  std::vector<size_t> record_string_ends_;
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
