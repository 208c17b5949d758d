/*
 * Builds, once and on first use, the table of "Name(" and "label=" prefixes for calls whose
 * argument list is one raw dump, and picks the bytes that close such a line for the chosen line
 * end.
 */
#include "output/short_dump_lines.h"

#include <string>

namespace callsift {

const std::array<DumpCallText, kCallCount + 1>& DumpCallTexts() {
  static const std::array<DumpCallText, kCallCount + 1> texts = [] {
    std::array<DumpCallText, kCallCount + 1> built{};
    for (uint32_t ordinal = 1; ordinal <= kCallCount; ++ordinal) {
      if (!ShapeOfCall(ordinal).one_raw_dump) continue;
      const CallEntry& call = LookUpCall(ordinal);
      std::string text = std::string(call.name) + "(";
      if (!call.descriptors[0].label.empty()) text.append(call.descriptors[0].label).push_back('=');
      // A text too long for the fixed move keeps to the walk.
      if (text.size() > built[ordinal].text.size()) continue;
      std::memcpy(built[ordinal].text.data(), text.data(), text.size());
      built[ordinal].size = static_cast<uint8_t>(text.size());
    }
    return built;
  }();
  return texts;
}

LineClose LineCloseFor(std::string_view line_end) {
  LineClose close{{')', ';', '\n', '\0'}, 3};
  // For "\n" the size stays 3 and the fourth byte is only padding for the 4-byte move.
  if (line_end == "\r\n") close = {{')', ';', '\r', '\n'}, 4};
  return close;
}

}  // namespace callsift
