#include "output/hex_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace callsift {
namespace {

constexpr HexPath kPaths[] = {HexPath::kScalar, HexPath::kSse2, HexPath::kSsse3, HexPath::kAvx2};

// The raw dump as printf writes it, independent of the tables.
std::string PrintfRawText(const std::vector<uint8_t>& bytes) {
  std::string text;
  for (size_t i = 0; i < bytes.size(); ++i) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02X", bytes[i]);
    text += pair;
    if (i % 4 == 3) text += ' ';
  }
  return text;
}

// Writes with `path` into a buffer full of a marker, and gives the text up to
// the end returned; any byte touched past that end fails the test.
std::string WriteWith(HexPath path, const std::vector<uint8_t>& bytes) {
  std::string buffer(RawTextSize(bytes.size()) + 64, '~');
  const char* end = PutRawTextWith(path, buffer.data(), bytes.data(), bytes.size());
  const size_t size = static_cast<size_t>(end - buffer.data());
  EXPECT_EQ(size, RawTextSize(bytes.size()));
  EXPECT_EQ(buffer.find_first_not_of('~', size), std::string::npos)
      << "written past the end, " << bytes.size() << " bytes";
  return buffer.substr(0, size);
}

TEST(HexTextTest, ScalarPathWritesWhatPrintfWrites) {
  std::vector<uint8_t> every_value(256);
  for (unsigned value = 0; value < 256; ++value) every_value[value] = static_cast<uint8_t>(value);
  EXPECT_EQ(WriteWith(HexPath::kScalar, every_value), PrintfRawText(every_value));
  for (const size_t count : {0, 1, 2, 3, 5, 6}) {
    const std::vector<uint8_t> part(every_value.end() - static_cast<long>(count),
                                    every_value.end());
    EXPECT_EQ(WriteWith(HexPath::kScalar, part), PrintfRawText(part));
  }
}

// Every byte value at every place of a vector's width (and of the tail
// after the whole vectors), against the scalar path.
TEST(HexTextTest, EveryPathMatchesTheScalarOneForEveryByteValueAndPlace) {
  for (const HexPath path : kPaths) {
    if (!HexPathAvailable(path)) continue;
    SCOPED_TRACE(static_cast<int>(path));
    std::vector<uint8_t> dump(70);
    for (size_t place = 0; place < dump.size(); ++place) {
      for (unsigned value = 0; value < 256; ++value) {
        for (size_t i = 0; i < dump.size(); ++i) dump[i] = static_cast<uint8_t>(i * 37 + value);
        dump[place] = static_cast<uint8_t>(value);
        const std::string want = WriteWith(HexPath::kScalar, dump);
        ASSERT_EQ(WriteWith(path, dump), want) << "byte " << value << " at " << place;
      }
    }
  }
}

// Every length around the vector widths, so that each loop's last whole
// vector and the groups and pairs after it are written exactly.
TEST(HexTextTest, EveryPathMatchesTheScalarOneForEveryLength) {
  std::vector<uint8_t> bytes(300);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(255 - i * 11);
  for (const HexPath path : kPaths) {
    if (!HexPathAvailable(path)) continue;
    for (size_t count = 0; count <= bytes.size(); ++count) {
      const std::vector<uint8_t> part(bytes.begin(), bytes.begin() + static_cast<long>(count));
      ASSERT_EQ(WriteWith(path, part), WriteWith(HexPath::kScalar, part))
          << "path " << static_cast<int>(path) << ", " << count << " bytes";
    }
  }
  // The default entry point, short and long.
  for (size_t count : {size_t{3}, size_t{24}, kWideRawText - 1, kWideRawText, size_t{300}}) {
    const std::vector<uint8_t> part(bytes.begin(), bytes.begin() + static_cast<long>(count));
    std::string text(RawTextSize(count), '~');
    EXPECT_EQ(PutRawText(text.data(), part.data(), count), text.data() + text.size());
    EXPECT_EQ(text, PrintfRawText(part));
  }
}

// Digits without blanks, as JSON writes a dump: every byte value at every
// place, and every length around the vector width.
TEST(HexTextTest, DigitsWithoutBlanksMatchPrintf) {
  std::vector<uint8_t> bytes(256 + 40);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i);
  for (size_t start = 0; start < 16; ++start) {
    for (size_t count = 0; start + count <= bytes.size(); count += 1 + count / 8) {
      std::string want;
      for (size_t i = start; i < start + count; ++i) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02X", bytes[i]);
        want += pair;
      }
      std::string text(2 * count + 32, '~');
      const char* end = PutHexDigits(text.data(), bytes.data() + start, count);
      ASSERT_EQ(end, text.data() + 2 * count);
      ASSERT_EQ(text.substr(0, 2 * count), want) << start << " " << count;
      ASSERT_EQ(text.find_first_not_of('~', 2 * count), std::string::npos);
    }
  }
}

// The three words of a record's line: each value's digits most significant
// first in its place, and the characters between and after them left alone.
TEST(HexTextTest, ThreeWordsMatchPrintfInTheirPlaces) {
  const uint32_t cases[][3] = {
      {0x00000000, 0xFFFFFFFF, 0x01234567},
      {0x89ABCDEF, 0xFEDCBA98, 0x76543210},
      {0x0000000A, 0xA0000000, 0x00F00F00},
  };
  for (const auto& words : cases) {
    std::string text(11 * 3 + 8, '~');
    PutThreeHex32(text.data(), words[0], words[1], words[2]);
    char want[64];
    std::snprintf(want, sizeof want, "%08X~~~%08X~~~%08X~~~~~~~~~~~", words[0], words[1], words[2]);
    EXPECT_EQ(text, want);
  }
}

}  // namespace
}  // namespace callsift
