// The summary of a run: how often each call was made, which strings the log
// carried and how often, and how the run ended. Memory stays bounded: past
// a limit, new strings are counted but not listed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "decode/call_log.h"
#include "decode/record_walk.h"
#include "decode/walk_output.h"
#include "output/text_output.h"
#include "tables/call_catalogue.h"

namespace callsift {

// The limits of the string table.
struct StringTableLimits {
  size_t max_strings = 200000;                    // distinct strings listed
  size_t max_text_bytes = size_t{16} << 20;       // their bytes together
  size_t max_unlisted_tracked = size_t{1} << 20;  // distinct unlisted strings told apart
};

// Counts the strings met, keeping at most the limits' worth of them.
class StringTable {
 public:
  explicit StringTable(const StringTableLimits& limits = {});
  void Add(std::string_view text);

  struct Row {
    std::string_view text;
    uint64_t count;
  };
  // Most frequent first; equal counts in byte order.
  std::vector<Row> Rows() const;
  // Distinct strings met after the table was full, and whether that count
  // reached its own limit (then it is a lower bound).
  uint64_t unlisted() const { return unlisted_; }
  bool unlisted_is_lower_bound() const { return unlisted_saturated_; }
  uint64_t unlisted_occurrences() const { return unlisted_occurrences_; }

 private:
  bool NoteUnlisted(uint64_t hash);

  StringTableLimits limits_;
  std::unordered_map<std::string, uint64_t> counts_;
  size_t text_bytes_ = 0;
  // Fingerprints of the unlisted strings, open addressing, 0 for empty.
  std::vector<uint64_t> unlisted_seen_;
  uint64_t unlisted_ = 0;
  uint64_t unlisted_occurrences_ = 0;
  bool unlisted_saturated_ = false;
};

class SummaryOutput {
 public:
  explicit SummaryOutput(bool strings_only, const StringTableLimits& limits = {})
      : strings_only_(strings_only), strings_(limits) {}

  void BeginRecord(const RecordFrame& frame) {
    ordinal_ = frame.ordinal;
    record_strings_.clear();
  }
  void Number(const ArgDescriptor&, uint32_t, size_t) {}
  void Names(const NameTable&, uint32_t) {}
  void BeginBlock() {}
  void EndBlock() {}
  void String(std::string_view text) { record_strings_.emplace_back(text); }
  void Raw(const ArgDescriptor&, std::span<const uint8_t>) {}
  void Separator() {}
  bool EndRecord() {
    if (strings_only_ && record_strings_.empty()) return true;
    ++calls_[ordinal_];
    for (const std::string& text : record_strings_) strings_.Add(text);
    return true;
  }
  void DropRecord() { record_strings_.clear(); }
  bool Finish() { return true; }

  // Counts runs of records of calls without side blocks where the log's
  // buffer holds them, without walking them one by one.
  bool TakeRecordRun(LogReader& log, const LoopOptions& options, uint64_t& records);

  const std::array<uint64_t, kCallCount + 1>& calls() const { return calls_; }
  const StringTable& strings() const { return strings_; }

 private:
  bool strings_only_;
  uint32_t ordinal_ = 0;
  std::vector<std::string> record_strings_;
  std::array<uint64_t, kCallCount + 1> calls_{};
  StringTable strings_;
};

// How the run ended, for the summary and the notes.
struct RunEnd {
  LoopResult loop;
  uint64_t start_offset = 0;  // where reading began
  uint64_t end_offset = 0;    // the offset reached
  // For an unknown ordinal: the bytes from that record on, and whether all
  // of them are zero.
  uint64_t bytes_unread = 0;
  bool unread_all_zero = false;
};

// The summary as aligned text, and as one JSON object on one line.
// The text takes its line end from `options`, and shows control bytes in
// strings as \xHH when they ask for it.
std::string SummaryText(const SummaryOutput& summary, const RunEnd& end,
                        const TextOptions& options);
std::string SummaryJson(const SummaryOutput& summary, const RunEnd& end);

// "1,234,567".
std::string GroupedNumber(uint64_t value);

}  // namespace callsift
