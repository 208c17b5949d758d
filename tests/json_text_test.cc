#include "output/json_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace callsift {
namespace {

// The escaping rule written out byte by byte, to hold the word-at-a-time
// scan of PutJsonString to.
std::string EscapedByteByByte(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<uint8_t>(c);
    char escape[8];
    if (byte >= 0xA0) {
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
    } else if (byte < 0x20 || byte >= 0x80) {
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
  // Lengths around the word sizes the scan steps by, where a last word
  // overlaps the one before.
  for (const size_t size : {1, 7, 8, 9, 15, 16, 17, 19, 31, 32, 33, 47}) {
    for (int byte = 0; byte < 256; ++byte) {
      for (size_t at = 0; at < size; ++at) {
        std::string text(size, 'a');
        text[at] = static_cast<char>(byte);
        ASSERT_EQ(Put(text), EscapedByteByByte(text)) << byte << " at " << at << " of " << size;
        text.back() = '"';
        ASSERT_EQ(Put(text), EscapedByteByByte(text)) << byte << " at " << at << " of " << size;
      }
    }
  }
  EXPECT_EQ(Put(""), "\"\"");
  // The C1 controls are escaped, never written as characters that a
  // terminal could take as commands; the characters after them are not.
  EXPECT_EQ(Put("\x1B[2J\x9B"
                "2J\x80\x9F\xA0\xFF"),
            "\"\\u001B[2J\\u009B2J\\u0080\\u009F\xC2\xA0\xC3\xBF\"");
  // Runs of plain bytes between escapes of every kind, as in paths.
  uint64_t mixed = 0x9E3779B97F4A7C15u;
  const auto next = [&mixed] {
    mixed = mixed * 6364136223846793005u + 1442695040888963407u;
    return static_cast<size_t>(mixed >> 33);
  };
  for (int i = 0; i < 5000; ++i) {
    std::string text(next() % 90, 'p');
    for (char& c : text) {
      if (next() % 6 == 0) c = "\\\"\n\x01\x7F\x80\xFF"[next() % 7];
    }
    ASSERT_EQ(Put(text), EscapedByteByByte(text)) << i;
  }
}

TEST(JsonTextTest, NumbersAreDecimalAndStayWithinTheirRoom) {
  // Each digit count and its edges, and a spread of values between them.
  std::vector<uint64_t> values = {0, ~uint64_t{0}, 4294967295u, 18446744073709551614u};
  for (uint64_t power = 1; power <= 1000000000000000000u; power *= 10) {
    values.insert(values.end(), {power - 1, power, power + 1, 2 * power - 1, 9 * power});
  }
  uint64_t mixed = 0x9E3779B97F4A7C15u;
  for (int i = 0; i < 20000; ++i) {
    mixed = mixed * 6364136223846793005u + 1442695040888963407u;
    values.push_back(mixed >> (mixed % 64));
  }
  for (int small = 0; small < 1000; ++small) values.push_back(static_cast<uint64_t>(small));
  for (const auto put : {&PutJsonNumber, &PutMostlySmallNumber}) {
    for (const uint64_t value : values) {
      char out[32];
      std::memset(out, '#', sizeof out);
      char* end = put(out, value);
      ASSERT_EQ(std::string(out, end), std::to_string(value));
      ASSERT_EQ(std::string(out + 20, 12), std::string(12, '#')) << value;
    }
  }
}

TEST(JsonTextTest, TwoNumbersAtOnceHaveTheDigitsOfEach) {
  // Every four-digit half in each place of each of the two values.
  for (uint32_t half = 0; half < 10000; ++half) {
    const uint32_t first = half * 10000 + (9999 - half);
    const uint32_t second = (9999 - half) * 10000 + half;
    const json_digits::DigitWordPair words = json_digits::EightDigitValuesOfTwo(first, second);
    ASSERT_EQ(words.first, json_digits::EightDigitValues(first)) << first;
    ASSERT_EQ(words.second, json_digits::EightDigitValues(second)) << second;
  }
  const json_digits::DigitWordPair edges = json_digits::EightDigitValuesOfTwo(0, 99999999);
  char out[16];
  EXPECT_EQ(std::string(out, json_digits::PutDigitWord(out, edges.first)), "0");
  EXPECT_EQ(std::string(out, json_digits::PutDigitWord(out, edges.second)), "99999999");
}

}  // namespace
}  // namespace callsift
