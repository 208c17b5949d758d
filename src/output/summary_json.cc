/*
 * Builds the summary as one line of JSON: the call table and its total, the string table with the
 * counts of strings not listed, then how the run ended and how many records and bytes were read.
 * SummaryTables chooses which tables appear, while the end object and the read totals always do.
 * Call rows come from CallRows, and string rows are written in place in Ranking order.
 */
#include "output/summary_json.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "output/json_text.h"
#include "output/run_messages.h"

namespace callsift {

namespace {

// Sizes the buffer to JsonStringRoom, lets PutJsonString write into it, then cuts it back to the
// end pointer that PutJsonString returns.
std::string JsonString(std::string_view text) {
  std::string out(JsonStringRoom(text.size()), '\0');
  out.resize(static_cast<size_t>(PutJsonString(out.data(), text) - out.data()));
  return out;
}

}  // namespace

std::string SummaryJson(const SummaryOutput& summary, const RunEnd& end, SummaryTables tables) {
  std::string json = "{";
  if (tables.calls) {
    uint64_t total = 0;
    const std::vector<SummaryOutput::CallRow> rows = summary.CallRows(total);
    json += "\"calls\":[";
    for (size_t i = 0; i < rows.size(); ++i) {
      if (i > 0) json += ',';
      json += "{\"ordinal\":" + std::to_string(rows[i].ordinal) +
              ",\"call\":" + JsonString(LookUpCall(rows[i].ordinal).name) +
              ",\"count\":" + std::to_string(rows[i].count) + "}";
    }
    json += "],\"total\":" + std::to_string(total) + ",";
  }
  if (tables.strings) {
    json += "\"strings\":[";
    const StringTable& table = summary.strings();
    const std::vector<uint32_t> ranking = table.Ranking();
    // The rows are written in place, into room for the longest each can be
    // (and 20 characters for a number), which is given back behind them.
    constexpr std::string_view kRowStart = "{\"string\":";
    constexpr std::string_view kCount = ",\"count\":";
    // Room starts at the text already written. Each row adds a comma, the 10 characters of
    // kRowStart, the escaped text's room, the 9 characters of kCount, 20 digits and the closing
    // brace, so resize happens only once.
    size_t room = json.size();
    for (const uint32_t place : ranking) {
      room += 1 + kRowStart.size() + JsonStringRoom(table.RowAt(place).text.size()) +
              kCount.size() + 20 + 1;
    }
    size_t used = json.size();
    json.resize(room);
    for (size_t i = 0; i < ranking.size(); ++i) {
      const StringTable::Row row = table.RowAt(ranking[i]);
      char* out = json.data() + used;
      if (i > 0) *out++ = ',';
      out = std::copy(kRowStart.begin(), kRowStart.end(), out);
      out = PutJsonString(out, row.text);
      out = std::copy(kCount.begin(), kCount.end(), out);
      out = PutJsonNumber(out, row.count);
      *out++ = '}';
      used = static_cast<size_t>(out - json.data());
    }
    // Gives back the room the rows did not use.
    json.resize(used);
    json += "],\"strings_not_listed\":" + std::to_string(table.unlisted());
    json += std::string(",\"strings_not_listed_estimated\":") +
            (table.unlisted_is_estimate() ? "true" : "false");
    json +=
        ",\"strings_not_listed_occurrences\":" + std::to_string(table.unlisted_occurrences()) + ",";
  }
  json += "\"end\":{\"reason\":\"" + std::string(RunEndReason(end)) + "\"";
  // An offset is written only when the run was not interrupted and the loop stopped at a cut
  // record or an unknown ordinal.
  if (!end.interrupted &&
      (end.loop.end == LoopEnd::kRecordCut || end.loop.end == LoopEnd::kUnknownOrdinal)) {
    json += ",\"offset\":" + std::to_string(end.loop.record_offset);
  }
  if (!end.interrupted && end.loop.end == LoopEnd::kEndOfLog && end.loop.trailing_bytes != 0) {
    json += ",\"offset\":" + std::to_string(end.loop.record_offset) +
            ",\"trailing_bytes\":" + std::to_string(end.loop.trailing_bytes);
  }
  if (end.loop.end == LoopEnd::kUnknownOrdinal) {
    // Unknown where the rest of a stream was not read.
    json += ",\"ordinal\":" + std::to_string(end.loop.ordinal) +
            ",\"bytes_unread\":" + (end.bytes_unread ? std::to_string(*end.bytes_unread) : "null") +
            ",\"unread_all_zero\":" +
            (!end.bytes_unread     ? "null"
             : end.unread_all_zero ? "true"
                                   : "false");
  }
  // Bytes read is the earlier bytes plus the span from start_offset to end_offset.
  json += "},\"records_read\":" + std::to_string(end.loop.records) + ",\"bytes_read\":" +
          std::to_string(end.earlier_bytes + end.end_offset - end.start_offset) + "}\n";
  return json;
}

}  // namespace callsift
