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
#include <vector>

#include "decode/call_log.h"
#include "decode/record_walk.h"
#include "decode/walk_output.h"
#include "output/text_output.h"
#include "tables/call_catalogue.h"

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
  explicit StringTable(const StringTableLimits& limits = {}) : limits_(limits) {}
  void Add(std::string_view text);

  struct Row {
    std::string_view text;
    uint64_t count;
  };
  // Most frequent first; equal counts in the order first met.
  std::vector<Row> Rows() const;
  size_t listed() const { return entries_.size(); }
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
  std::string_view TextOf(const Entry& entry) const {
    return {text_.data() + entry.offset, entry.size};
  }
  bool NoteUnlisted(uint64_t hash);

  StringTableLimits limits_;
  std::vector<Slot> slots_;
  std::vector<Entry> entries_;
  std::vector<char> text_;
  // Fingerprints of the unlisted strings, open addressing, 0 for empty.
  std::vector<uint64_t> unlisted_seen_;
  uint64_t unlisted_ = 0;
  uint64_t unlisted_occurrences_ = 0;
  bool unlisted_saturated_ = false;
  // The distinct unlisted strings estimated from the hashes' leading zero
  // runs in 2^14 buckets (about 1% off), for counts past the exact limit.
  static constexpr int kSketchBits = 14;
  std::vector<uint8_t> sketch_;
};

class SummaryOutput {
 public:
  explicit SummaryOutput(bool strings_only, const StringTableLimits& limits = {})
      : strings_only_(strings_only), strings_(limits) {}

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
      strings_.Add(std::string_view(record_text_).substr(start, end - start));
      start = end;
    }
    return true;
  }
  void DropRecord() {}
  bool Finish() { return true; }

  // Counts runs of records of calls without side blocks where the log's
  // buffer holds them, without walking them one by one.
  bool TakeRecordRun(LogReader& log, const LoopOptions& options, uint64_t& records);

  const std::array<uint64_t, kCallCount + 1>& calls() const { return calls_; }
  const StringTable& strings() const { return strings_; }

 private:
  bool strings_only_;
  uint32_t ordinal_ = 0;
  // The strings of the record being walked, counted once it is whole.
  std::string record_text_;
  std::vector<size_t> record_string_ends_;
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
// strings as \xHH when they ask for it, or every string in the verbose form.
std::string SummaryText(const SummaryOutput& summary, const RunEnd& end,
                        const TextOptions& options);
std::string SummaryJson(const SummaryOutput& summary, const RunEnd& end);

// "1,234,567".
std::string GroupedNumber(uint64_t value);

}  // namespace callsift
