#include "output/json_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace callsift {
namespace {

// The escaping rule written out byte by byte, to hold the word-at-a-time
// scan of PutJsonString to.
std::string EscapedByteByByte(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<uint8_t>(c);
    char escape[8];
    if (byte >= 0x80) {
      out += static_cast<char>(0xC0 | byte >> 6);
      out += static_cast<char>(0x80 | (byte & 0x3F));
    } else if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (byte < 0x20) {
      std::snprintf(escape, sizeof escape, "\\u%04X", byte);
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string Put(const std::string& text) {
  std::string out(JsonStringRoom(text.size()), '\0');
  out.resize(static_cast<size_t>(PutJsonString(out.data(), text) - out.data()));
  return out;
}

TEST(JsonTextTest, EveryByteAtEveryPlaceOfAWordIsEscapedAsTheRuleSays) {
  for (int byte = 0; byte < 256; ++byte) {
    for (size_t at = 0; at < 19; ++at) {
      std::string text(19, 'a');
      text[at] = static_cast<char>(byte);
      ASSERT_EQ(Put(text), EscapedByteByByte(text)) << byte << " at " << at;
    }
  }
  EXPECT_EQ(Put(""), "\"\"");
}

TEST(JsonTextTest, NumbersAreDecimal) {
  for (const uint64_t value : {uint64_t{0}, uint64_t{9}, uint64_t{10}, uint64_t{99}, uint64_t{100},
                               uint64_t{4294967295u}, ~uint64_t{0}}) {
    char out[24];
    EXPECT_EQ(std::string(out, PutJsonNumber(out, value)), std::to_string(value));
  }
}

}  // namespace
}  // namespace callsift
