#include "output/verbose_string.h"

#include <gtest/gtest.h>

#include <string>

namespace callsift {
namespace {

using namespace std::string_literals;

TEST(VerboseStringTest, WritesOnlyTheThreeEscapesAndOnlyWhereNeeded) {
  const struct {
    std::string bytes;
    std::string written;
  } cases[] = {
      {"D:\\media\\title.xpr", "D:\\media\\title.xpr"},
      {"say \"hi\"", "say \\\"hi\\\""},
      {"\x00\x1F\x20\x7E\x7F\x80\xFF"s, "\\x00\\x1F ~\\x7F\\x80\\xFF"},
      {"tab\there\n", "tab\\x09here\\x0A"},
      // A backslash doubles before x, a quote, a backslash, an escaped byte
      // and at the end; before anything else it stays single.
      {"\\x41", "\\\\x41"},
      {"\\X41", "\\X41"},
      {"a\\\"", "a\\\\\\\""},
      {"\\\\", "\\\\\\\\"},
      {"\\\\a", "\\\\\\a"},
      {"\\\x01"s, "\\\\\\x01"},
      {"\\\xE9t\xE9"s, "\\\\\\xE9t\\xE9"},
      {"dir\\", "dir\\\\"},
      {"\\", "\\\\"},
      {"\\n", "\\n"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EscapeVerboseString(c.bytes), c.written);
    const ReadVerboseText read = ReadVerboseString(c.written);
    EXPECT_EQ(read.bytes, c.bytes) << c.written;
    EXPECT_EQ(read.length, c.written.size()) << c.written;
  }
}

TEST(VerboseStringTest, ReaderTakesAnyOtherBackslashAsPlainAndStopsAtABareQuote) {
  const struct {
    std::string text;
    std::string bytes;
    size_t length;
  } cases[] = {
      {"\\q\\x4\\xG1", "\\q\\x4\\xG1", 9},
      {"\\x7f\\x7F", "\x7F\x7F", 8},
      {"ab\\\"c\" rest", "ab\"c", 5},
      {"ab\\\\\" rest", "ab\\", 4},
      {"end\\", "end\\", 4},
  };
  for (const auto& c : cases) {
    const ReadVerboseText read = ReadVerboseString(c.text);
    EXPECT_EQ(read.bytes, c.bytes) << c.text;
    EXPECT_EQ(read.length, c.length) << c.text;
  }
}

// Long strings are written many bytes at a time: each awkward run, at every
// position of a long plain string, takes the form it takes among plain
// bytes, and the plain bytes around it stay as they are, wherever the steps
// fall; a backslash that ends a long string doubles.
TEST(VerboseStringTest, AwkwardBytesAtEveryPositionOfALongString) {
  const struct {
    std::string bytes;
    std::string written;  // followed by a plain byte
  } cases[] = {
      {"\\x41", "\\\\x41"}, {"\\X41", "\\X41"},          {"a\\\"", "a\\\\\\\""},
      {"\\\\a", "\\\\\\a"}, {"\\\x01"s, "\\\\\\x01"},    {"\\\xE9t"s, "\\\\\\xE9t"},
      {"\"", "\\\""},       {"\x7F\x00"s, "\\x7F\\x00"}, {"\x1F\x80"s, "\\x1F\\x80"},
      {"\\a", "\\a"},       {"\\\\\\", "\\\\\\\\\\"},
  };
  constexpr size_t kLength = 48;
  for (const auto& c : cases) {
    for (size_t position = 0; position + c.bytes.size() < kLength; ++position) {
      std::string bytes(kLength, 'a');
      bytes.replace(position, c.bytes.size(), c.bytes);
      const std::string expected = std::string(position, 'a') + c.written +
                                   std::string(kLength - position - c.bytes.size(), 'a');
      EXPECT_EQ(EscapeVerboseString(bytes), expected) << c.written << " at " << position;
    }
  }
  EXPECT_EQ(EscapeVerboseString(std::string(kLength, 'a') + "\\"),
            std::string(kLength, 'a') + "\\\\");
}

// Every pair of byte values, at every position of a short string whose other
// bytes are backslashes, 'x' or quotes (the bytes escapes are made of): the
// form is printable ASCII on one line, ends at the closing quote written after
// it, and reads back to the same bytes.
TEST(VerboseStringTest, EveryPairOfBytesAtEveryPositionReadsBack) {
  const char fillers[] = {'\\', 'x', '"', 'a'};
  constexpr size_t kLength = 4;
  std::string bytes(kLength, ' ');
  std::string written;
  int failures = 0;
  for (const char filler : fillers) {
    for (size_t position = 0; position + 1 < kLength; ++position) {
      for (int first = 0; first < 256; ++first) {
        for (int second = 0; second < 256; ++second) {
          bytes.assign(kLength, filler);
          bytes[position] = static_cast<char>(first);
          bytes[position + 1] = static_cast<char>(second);
          written = EscapeVerboseString(bytes);
          bool printable = true;
          for (const char c : written) printable &= c >= 0x20 && c <= 0x7E;
          const ReadVerboseText read = ReadVerboseString(written + "\" tail");
          if (!printable || read.bytes != bytes || read.length != written.size()) {
            if (++failures <= 5) {
              ADD_FAILURE() << "bytes " << first << "," << second << " at " << position
                            << " among '" << filler << "' wrote " << written;
            }
          }
        }
      }
    }
  }
  EXPECT_EQ(failures, 0);
}

}  // namespace
}  // namespace callsift

namespace callsift {
namespace {

// A string written in pieces reads as the string written whole, wherever
// it is cut: a backslash at a cut takes its form from the byte after it.
TEST(VerboseStringTest, PiecesCutAnywhereWriteTheWholeString) {
  for (const std::string& bytes : {std::string("D:\\media\\x\\\\y\\"),
                                   std::string("a\\\"b\\\x01\\c\\\\", 10), std::string("\\\\\\")}) {
    const std::string whole = EscapeVerboseString(bytes);
    for (size_t first = 0; first <= bytes.size(); ++first) {
      for (size_t second = first; second <= bytes.size(); ++second) {
        std::string written(VerboseStringMaxSize(bytes.size()) + 8, '\0');
        char* out = written.data();
        bool held = false;
        out = PutVerboseStringPiece(out, std::string_view(bytes).substr(0, first), held);
        out =
            PutVerboseStringPiece(out, std::string_view(bytes).substr(first, second - first), held);
        out = PutVerboseStringPiece(out, std::string_view(bytes).substr(second), held);
        out = PutHeldBackslash(out, held);
        written.resize(static_cast<size_t>(out - written.data()));
        EXPECT_EQ(written, whole) << first << " " << second;
      }
    }
  }
}

}  // namespace
}  // namespace callsift
