#include "output/summary_json.h"

#include <vector>

#include "output/json_text.h"

namespace callsift {

namespace {

std::string JsonString(std::string_view text) {
  std::string out(JsonStringRoom(text.size()), '\0');
  out.resize(static_cast<size_t>(PutJsonString(out.data(), text) - out.data()));
  return out;
}

}  // namespace

std::string SummaryJson(const SummaryOutput& summary, const RunEnd& end) {
  uint64_t total = 0;
  const std::vector<SummaryOutput::CallRow> rows = summary.CallRows(total);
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
  json += ",\"end\":{\"reason\":\"" + std::string(RunEndReason(end.loop.end)) + "\"";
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
