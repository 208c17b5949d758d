#include "output/summary_output.h"

#include <algorithm>
#include <bit>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "decode/held_records.h"
#include "output/json_text.h"
#include "output/text_output.h"
#include "output/verbose_string.h"

namespace callsift {

namespace {

// Eight bytes a step, each step mixed by a multiply; never 0 (0 marks an
// empty slot).
uint64_t HashOf(std::string_view text) {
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

}  // namespace

void StringTable::Add(std::string_view text) {
  const uint64_t hash = HashOf(text);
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
    Add(text);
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

bool SummaryOutput::TakeRecordRun(LogReader& log, const LoopOptions& options, uint64_t& records) {
  // In strings-only mode these records count for nothing; with every call
  // shown, each one counts.
  const bool count = !strings_only_;
  const bool every_call = options.calls.ShowsEveryCall();
  records += TakeHeldRecords(log, [&](const HeldRecord& record) {
    if (ShapeOfCall(record.ordinal).reads_side_blocks) return false;
    if (count && (every_call || options.calls.Shows(record.ordinal))) ++calls_[record.ordinal];
    return true;
  });
  return true;
}

std::string GroupedNumber(uint64_t value) {
  const std::string digits = std::to_string(value);
  std::string grouped;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped.push_back(',');
    grouped.push_back(digits[i]);
  }
  return grouped;
}

namespace {

struct CallRow {
  uint32_t ordinal;
  uint64_t count;
};

std::vector<CallRow> CallRows(const SummaryOutput& summary, uint64_t& total) {
  std::vector<CallRow> rows;
  total = 0;
  for (uint32_t ordinal = 1; ordinal <= kCallCount; ++ordinal) {
    const uint64_t count = summary.calls()[ordinal];
    if (count == 0) continue;
    rows.push_back({ordinal, count});
    total += count;
  }
  std::stable_sort(rows.begin(), rows.end(),
                   [](const CallRow& a, const CallRow& b) { return a.count > b.count; });
  return rows;
}

std::string Format(const char* format, auto... values) {
  char text[256];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

std::string Hex32(uint64_t value) { return Format("0x%08" PRIX64, value); }

// One sentence on how the run ended.
std::string EndText(const RunEnd& end) {
  const uint64_t bytes_read = end.end_offset - end.start_offset;
  const std::string read =
      GroupedNumber(end.loop.records) + (end.loop.records == 1 ? " record and " : " records and ") +
      GroupedNumber(bytes_read) + (bytes_read == 1 ? " byte read" : " bytes read");
  switch (end.loop.end) {
    case LoopEnd::kRecordCut:
      return "The log ends inside the record at offset " + Hex32(end.loop.record_offset) +
             ", which is not counted; " + read + ".";
    case LoopEnd::kUnknownOrdinal:
      return "Stopped at offset " + Hex32(end.loop.record_offset) + ": " + Hex32(end.loop.ordinal) +
             " is not a kernel call ordinal (1 to " + std::to_string(kCallCount) + "); " + read +
             ", " + GroupedNumber(end.bytes_unread) +
             (end.unread_all_zero ? " bytes left unread, all zero." : " bytes left unread.");
    default:
      return "The log was read to its end; " + read + ".";
  }
}

std::string_view EndReason(LoopEnd end) {
  switch (end) {
    case LoopEnd::kRecordCut:
      return "record_cut";
    case LoopEnd::kUnknownOrdinal:
      return "unknown_ordinal";
    default:
      return "end_of_log";
  }
}

std::string JsonString(std::string_view text) {
  std::string out(JsonStringRoom(text.size()), '\0');
  out.resize(static_cast<size_t>(PutJsonString(out.data(), text) - out.data()));
  return out;
}

}  // namespace

std::string SummaryText(const SummaryOutput& summary, const RunEnd& end,
                        const TextOptions& options) {
  const std::string nl(options.line_end);
  uint64_t total = 0;
  const std::vector<CallRow> rows = CallRows(summary, total);
  const int count_width = static_cast<int>(std::max<size_t>(5, std::to_string(total).size()));
  std::string text =
      Format("%*s  %7s  %7s  %s", count_width, "calls", "share", "ordinal", "call") + nl;
  for (const CallRow& row : rows) {
    const double share = 100.0 * static_cast<double>(row.count) / static_cast<double>(total);
    text += Format("%*" PRIu64 "  %6.2f%%  %7u  ", count_width, row.count, share, row.ordinal);
    text += LookUpCall(row.ordinal).name;
    text += nl;
  }
  text += Format("%*" PRIu64 "  %6.2f%%  %7s  total", count_width, total, total == 0 ? 0.0 : 100.0,
                 "") +
          nl;

  const std::vector<StringTable::Row> strings = summary.strings().Rows();
  const StringTable& table = summary.strings();
  if (!strings.empty() || table.unlisted() > 0) {
    uint64_t most = strings.empty() ? 0 : strings.front().count;
    const int string_count_width =
        static_cast<int>(std::max<size_t>(5, std::to_string(most).size()));
    text += nl + Format("%*s  %s", string_count_width, "count", "string") + nl;
    size_t room = text.size() + 256;
    for (const StringTable::Row& row : strings) {
      room +=
          (options.escape_controls || options.verbose ? 4 : 1) * row.text.size() + 24 + nl.size();
    }
    text.reserve(room);
    for (const StringTable::Row& row : strings) {
      // The count right-aligned in its column, without a printf a row.
      char count[24];
      const size_t count_size = static_cast<size_t>(PutJsonNumber(count, row.count) - count);
      if (count_size < static_cast<size_t>(string_count_width)) {
        text.append(static_cast<size_t>(string_count_width) - count_size, ' ');
      }
      text.append(count, count_size);
      text.append("  \"");
      if (options.verbose) {
        text += EscapeVerboseString(row.text);
      } else if (options.escape_controls) {
        std::string escaped(4 * row.text.size(), '\0');
        escaped.resize(
            static_cast<size_t>(PutEscapedText(escaped.data(), row.text) - escaped.data()));
        text += escaped;
      } else {
        text.append(row.text);
      }
      text += '"';
      text += nl;
    }
    if (table.unlisted() > 0) {
      text += (table.unlisted_is_estimate() ? "About " : "") + GroupedNumber(table.unlisted()) +
              " more distinct strings (" + GroupedNumber(table.unlisted_occurrences()) +
              " occurrences) are not listed: the string table is full." + nl;
    }
  }
  text += nl;
  text.append(EndText(end));
  text += nl;
  return text;
}

std::string SummaryJson(const SummaryOutput& summary, const RunEnd& end) {
  uint64_t total = 0;
  const std::vector<CallRow> rows = CallRows(summary, total);
  std::string json = "{\"calls\":[";
  for (size_t i = 0; i < rows.size(); ++i) {
    if (i > 0) json += ',';
    json += "{\"ordinal\":" + std::to_string(rows[i].ordinal) +
            ",\"call\":" + JsonString(LookUpCall(rows[i].ordinal).name) +
            ",\"count\":" + std::to_string(rows[i].count) + "}";
  }
  json += "],\"total\":" + std::to_string(total) + ",\"strings\":[";
  const std::vector<StringTable::Row> strings = summary.strings().Rows();
  for (size_t i = 0; i < strings.size(); ++i) {
    if (i > 0) json += ',';
    json += "{\"string\":" + JsonString(strings[i].text) +
            ",\"count\":" + std::to_string(strings[i].count) + "}";
  }
  const StringTable& table = summary.strings();
  json += "],\"strings_not_listed\":" + std::to_string(table.unlisted());
  json += std::string(",\"strings_not_listed_estimated\":") +
          (table.unlisted_is_estimate() ? "true" : "false");
  json += ",\"strings_not_listed_occurrences\":" + std::to_string(table.unlisted_occurrences());
  json += ",\"end\":{\"reason\":\"" + std::string(EndReason(end.loop.end)) + "\"";
  if (end.loop.end == LoopEnd::kRecordCut || end.loop.end == LoopEnd::kUnknownOrdinal) {
    json += ",\"offset\":" + std::to_string(end.loop.record_offset);
  }
  if (end.loop.end == LoopEnd::kUnknownOrdinal) {
    json += ",\"ordinal\":" + std::to_string(end.loop.ordinal) +
            ",\"bytes_unread\":" + std::to_string(end.bytes_unread) +
            ",\"unread_all_zero\":" + (end.unread_all_zero ? "true" : "false");
  }
  json += "},\"records_read\":" + std::to_string(end.loop.records) +
          ",\"bytes_read\":" + std::to_string(end.end_offset - end.start_offset) + "}\n";
  return json;
}

}  // namespace callsift
