#include "output/call_list_output.h"

#include <algorithm>
#include <cstdio>

#include "output/json_text.h"
#include "tables/call_catalogue.h"
#include "tables/call_classes.h"

namespace callsift {

namespace {

void AppendJsonString(std::string& json, std::string_view text) {
  const size_t at = json.size();
  json.resize(at + JsonStringRoom(text.size()));
  json.resize(static_cast<size_t>(PutJsonString(json.data() + at, text) - json.data()));
}

}  // namespace

std::string CallListText(const CallFilter& calls, std::string_view line_end) {
  size_t name_width = 0;
  for (uint32_t ordinal = 1; ordinal <= kCallCount; ++ordinal) {
    name_width = std::max(name_width, LookUpCall(ordinal).name.size());
  }
  std::string text;
  for (uint32_t ordinal = 1; ordinal <= kCallCount; ++ordinal) {
    if (!calls.Shows(ordinal)) continue;
    char number[16];
    std::snprintf(number, sizeof number, "%3u  ", static_cast<unsigned>(ordinal));
    text += number;
    const std::string_view name = LookUpCall(ordinal).name;
    text += name;
    const uint16_t classes = ClassesOfCall(ordinal);
    bool first = true;
    for (const CallClassName& call_class : kCallClassNames) {
      if ((classes & call_class.bit) == 0) continue;
      if (first) text.append(name_width + 2 - name.size(), ' ');
      text += first ? "%" : " %";
      text += call_class.name;
      first = false;
    }
    text += line_end;
  }
  return text;
}

std::string CallListJson(const CallFilter& calls) {
  std::string json;
  for (uint32_t ordinal = 1; ordinal <= kCallCount; ++ordinal) {
    if (!calls.Shows(ordinal)) continue;
    json += "{\"ordinal\":" + std::to_string(ordinal) + ",\"call\":";
    AppendJsonString(json, LookUpCall(ordinal).name);
    json += ",\"classes\":[";
    const uint16_t classes = ClassesOfCall(ordinal);
    bool first = true;
    for (const CallClassName& call_class : kCallClassNames) {
      if ((classes & call_class.bit) == 0) continue;
      if (!first) json += ',';
      AppendJsonString(json, call_class.name);
      first = false;
    }
    json += "]}\n";
  }
  return json;
}

}  // namespace callsift
