#include "output/call_list_output.h"

#include <algorithm>
#include <cstdio>

#include "output/json_text.h"
#include "tables/call_catalogue.h"

namespace callsift {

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
    text += LookUpCall(ordinal).name;
    text += line_end;
  }
  (void)name_width;
  return text;
}

std::string CallListJson(const CallFilter& calls) {
  std::string json;
  for (uint32_t ordinal = 1; ordinal <= kCallCount; ++ordinal) {
    if (!calls.Shows(ordinal)) continue;
    const std::string_view name = LookUpCall(ordinal).name;
    char line[64 + JsonStringRoom(64)];
    char* end = line;
    const auto put = [&](std::string_view text) { end = std::copy(text.begin(), text.end(), end); };
    put("{\"ordinal\":");
    end = PutJsonNumber(end, ordinal);
    put(",\"call\":");
    end = PutJsonString(end, name.substr(0, 64));
    put("}\n");
    json.append(line, end);
  }
  return json;
}

}  // namespace callsift
