/*
 * Builds the list of known calls as aligned text or as JSON Lines. Both walk ordinals 1 to
 * kCallCount and skip those the filter hides. For each call they look up its name in the
 * catalogue, its class bits and, on request, its prototype. AppendJsonString does all JSON string
 * quoting.
 */
#include "output/call_list_output.h"

#include <algorithm>
#include <cstdio>

#include "output/json_text.h"
#include "tables/call_catalogue.h"
#include "tables/call_classes.h"
#include "tables/call_prototypes.h"

namespace callsift {

namespace {

// Grows the string by the worst-case room for the escaped text, lets PutJsonString write into it,
// then shrinks the string to the end pointer it returns.
void AppendJsonString(std::string& json, std::string_view text) {
  const size_t at = json.size();
  json.resize(at + JsonStringRoom(text.size()));
  json.resize(static_cast<size_t>(PutJsonString(json.data() + at, text) - json.data()));
}

std::string_view ConventionName(CallingConvention convention) {
  switch (convention) {
    case CallingConvention::kStdcall:
      return "stdcall";
    case CallingConvention::kFastcall:
      return "fastcall";
    case CallingConvention::kVariadic:
      // Variadic calls are shown under the cdecl name.
      return "cdecl";
    case CallingConvention::kData:
      return "data";
  }
  // Reached only for a value outside the listed cases, which yields an empty name.
  return "";
}

// "NTSTATUS stdcall NtClose(HANDLE Handle) [4 bytes]", or "data" for a
// variable.
std::string PrototypeText(const CallPrototype& call) {
  if (call.IsData()) return "data export: a variable, never called";
  std::string text(call.return_type);
  text += ' ';
  text += ConventionName(call.convention);
  text += ' ';
  text += call.name;
  text += '(';
  for (size_t i = 0; i < call.params.size(); ++i) {
    if (i > 0) text += ", ";
    text += call.params[i].ctype;
    text += ' ';
    text += call.params[i].name;
  }
  // A variadic call with no fixed parameters gets "(...)"; with fixed ones, ", ..." follows them.
  if (call.IsVariadic()) text += call.params.empty() ? "..." : ", ...";
  // A call with no parameters that is not variadic reads "(VOID)".
  if (call.params.empty() && !call.IsVariadic()) text += "VOID";
  text += ')';
  // The sentinel means no count is published, so the bracket is left out.
  if (call.argument_bytes != kNoArgumentBytes) {
    text += " [" + std::to_string(call.argument_bytes) + " bytes]";
  }
  return text;
}

void AppendPrototypeJson(std::string& json, const CallPrototype& call) {
  json += ",\"convention\":";
  AppendJsonString(json, ConventionName(call.convention));
  json += ",\"argument_bytes\":";
  json += call.argument_bytes == kNoArgumentBytes ? std::string("null")
                                                  : std::to_string(call.argument_bytes);
  json += ",\"return_type\":";
  if (call.IsData()) {
    json += "null";
  } else {
    AppendJsonString(json, call.return_type);
  }
  json += call.IsVariadic() ? ",\"variadic\":true" : ",\"variadic\":false";
  json += ",\"params\":[";
  for (size_t i = 0; i < call.params.size(); ++i) {
    if (i > 0) json += ',';
    json += "{\"name\":";
    AppendJsonString(json, call.params[i].name);
    json += ",\"ctype\":";
    AppendJsonString(json, call.params[i].ctype);
    json += '}';
  }
  json += ']';
}

}  // namespace

std::string CallListText(const CallFilter& calls, std::string_view line_end, bool prototypes) {
  // The width is taken over every call, shown or not, so the class column sits in the same place
  // whatever the filter.
  size_t name_width = 0;
  for (uint32_t ordinal = 1; ordinal <= kCallCount; ++ordinal) {
    name_width = std::max(name_width, LookUpCall(ordinal).name.size());
  }
  std::string text;
  for (uint32_t ordinal = 1; ordinal <= kCallCount; ++ordinal) {
    if (!calls.Shows(ordinal)) continue;
    char number[16];
    // Right-aligns the ordinal in three columns, then two spaces; ordinal 7 gives "  7  ".
    std::snprintf(number, sizeof number, "%3u  ", static_cast<unsigned>(ordinal));
    text += number;
    const std::string_view name = LookUpCall(ordinal).name;
    text += name;
    const uint16_t classes = ClassesOfCall(ordinal);
    bool first = true;
    for (const CallClassName& call_class : kCallClassNames) {
      if ((classes & call_class.bit) == 0) continue;
      // Padding comes only before the first class. With a widest name of 20 and "NtClose" (7), 15
      // spaces put "%" at column 22 after the name. A call with no classes gets no padding.
      if (first) text.append(name_width + 2 - name.size(), ' ');
      text += first ? "%" : " %";
      text += call_class.name;
      first = false;
    }
    text += line_end;
    if (prototypes) {
      // Five spaces match the "%3u  " prefix, so the prototype lines up under the name for
      // ordinals below 1000.
      text += "     ";
      text += PrototypeText(PrototypeOf(ordinal));
      text += line_end;
    }
  }
  return text;
}

std::string CallListJson(const CallFilter& calls, bool prototypes) {
  std::string json;
  for (uint32_t ordinal = 1; ordinal <= kCallCount; ++ordinal) {
    if (!calls.Shows(ordinal)) continue;
    // Each object ends in "\n", which makes the output one JSON value per line.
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
    json += ']';
    if (prototypes) AppendPrototypeJson(json, PrototypeOf(ordinal));
    json += "}\n";
  }
  return json;
}

}  // namespace callsift
