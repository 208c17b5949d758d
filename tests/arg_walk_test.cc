/*
 * Tests RenderArgs, which walks a descriptor list over a record's argument bytes and writes
 * label=value text. The table cases cover several things: where commas go, hex widths per
 * descriptor type, and the UnknownArgs dump of leftover bytes with a blank after every fourth
 * byte. They also cover lists that run out before the bytes do, bytes that fall short of a
 * fixed-width descriptor, and type codes with no named type. Each case is rendered a second time
 * in strings-only mode, where none of these lists may yield any text or report a string.
 */
#include "decode/arg_walk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tables/call_catalogue.h"
#include "test_support.h"

namespace callsift {
namespace {

// Takes the bytes exactly as given, unlike Words, which writes four little-endian bytes per value.
Bytes Raw(std::initializer_list<uint8_t> values) {
  Bytes bytes;
  for (uint8_t value : values) bytes.U8(value);
  return bytes;
}

// Both ends are included: Counting(1, 6) gives 01 02 03 04 05 06.
Bytes Counting(uint8_t from, uint8_t to) {
  Bytes bytes;
  for (int value = from; value <= to; ++value) bytes.U8(static_cast<uint8_t>(value));
  return bytes;
}

// Empty labels: the expected text shows bare values, with no label= in front.
constexpr ArgDescriptor kLabelless[] = {{"", ArgUlong}, {"", ArgByte}};
constexpr ArgDescriptor kWidths[] = {{"B", ArgByte}, {"S", ArgUshort}, {"L", ArgUlong}};
// Type codes 12 and -1 match no named type, and both cases expect a raw hex dump.
constexpr ArgDescriptor kCode12[] = {{"X", static_cast<ArgType>(12)}};
constexpr ArgDescriptor kCodeNegative[] = {{"X", static_cast<ArgType>(-1)}};

struct WalkCase {
  const char* name;
  std::span<const ArgDescriptor> list;
  Bytes args;
  const char* text;
};

// Uses the catalogue's descriptor list for the given ordinal.
std::span<const ArgDescriptor> Call(uint32_t ordinal) { return LookUpCall(ordinal).descriptors; }

TEST(ArgWalkerTest, CommaRuleLeftoversAndDispatch) {
  // These three words fill ordinal 191's three fixed descriptors exactly, so its trailing
  // UnknownArgs descriptor gets no bytes. The expected text then has no comma before that empty
  // dump.
  const Bytes mutant_args = Words({0x10, 0x00100000, 0});
  const WalkCase cases[] = {
      {"default list, no bytes", kDefaultArgs, {}, "UnknownArgs="},
      {"default list, six bytes", kDefaultArgs, Counting(1, 6), "UnknownArgs=01020304 0506"},
      {"default list, eight bytes", kDefaultArgs, Words({1, 2}), "UnknownArgs=01000000 02000000 "},
      {"default list, one byte", kDefaultArgs, Raw({0xAB}), "UnknownArgs=AB"},
      {"twelve dumped bytes", kDefaultArgs, Counting(1, 12),
       "UnknownArgs=01020304 05060708 090A0B0C "},
      {"surplus bytes go to UnknownArgs", Call(192), Words({0x10, 0x00100000, 0, 1}),
       "FileHandle=0x00000010,DesiredAccess=0x00100000(SYNCHRONIZE),pObjectAttributes=0x00000000,"
       "UnknownArgs=01000000 "},
      {"final raw descriptor with no bytes left", Call(191), mutant_args,
       "FileHandle=0x00000010,DesiredAccess=0x00100000(SYNCHRONIZE),pObjectAttributes="
       "0x00000000UnknownArgs="},
      {"final raw descriptor with bytes left", Call(191), Words({0x10, 0x00100000, 0, 7}),
       "FileHandle=0x00000010,DesiredAccess=0x00100000(SYNCHRONIZE),pObjectAttributes=0x00000000,"
       "UnknownArgs=07000000 "},
      {"label-less descriptors", kLabelless, Raw({1, 0, 0, 0, 9, 8}),
       "0x00000001,0x09,UnknownArgs=08"},
      {"byte, ushort, ulong", kWidths, Raw({0x7F, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12}),
       "B=0x7F,S=0x1234,L=0x12345678"},
      {"byte, ushort, ulong and one more", kWidths,
       Raw({0x7F, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0xEE}),
       "B=0x7F,S=0x1234,L=0x12345678,UnknownArgs=EE"},
      {"code 12 dumps like raw", kCode12, Counting(1, 5), "X=01020304 05"},
      {"negative code dumps like raw", kCodeNegative, Raw({0xFF}), "X=FF"},
      {"empty list with bytes", {}, Counting(1, 9), "UnknownArgs=01020304 05060708 09"},
      {"empty list without bytes", {}, {}, ""},
      {"null pointer reads no block", Call(195), Words({0}), "pObjectAttributes=0x00000000"},
      {"NtCreateEvent shows three separate values", Call(189), Words({1, 2, 3, 4}),
       "pFileHandle=0x00000001,UnknownArgs=0x00000002,UnknownArgs=0x00000003,"
       "UnknownArgs=0x00000004"},
      // Argument bytes that fall short of a fixed-width descriptor are not
      // rendered by it: the rest is dumped and the walk stops there.
      {"short of a ulong", Call(202), Raw({0x60, 0xFE, 0x12, 0x00, 0x00, 0x00}),
       "pFileHandle=0x0012FE60,UnknownArgs=0000"},
      {"short of the first ulong", Call(187), {}, "UnknownArgs="},
      {"a pointer short of its bytes reads no side block", Call(195), Raw({1, 0, 0}),
       "UnknownArgs=010000"},
      {"short of a ushort", kWidths, Raw({0x7F, 0x34}), "B=0x7F,UnknownArgs=34"},
      {"run out exactly before a ulong", Call(202), Words({0x0012FE60}), "pFileHandle=0x0012FE60"},
  };
  // Every case is checked in both modes from the same list and bytes.
  for (const WalkCase& c : cases) {
    const WalkOutput normal = RenderArgs(c.list, c.args);
    EXPECT_EQ(normal.text, c.text) << c.name;
    // Strings-only mode drops every argument text that is not a string.
    const WalkOutput strings_only = RenderArgs(c.list, c.args, {}, true);
    EXPECT_EQ(strings_only.text, "") << c.name;
    EXPECT_FALSE(strings_only.string_seen) << c.name;
  }
}

TEST(ArgWalkerTest, SurplusBytesOfNtCreateFileEndTheArgumentText) {
  // Nine words for ordinal 190's nine descriptors, then four surplus bytes that must come out as
  // the final dump.
  Bytes args = Words({0xD0001000, 0x80100000, 0, 0xD0000F10, 0, 0x80, 1, 1, 0x60});
  args.U8(0xAA).U8(0xBB).U8(0xCC).U8(0xDD);
  const std::string text = RenderArgs(Call(190), args).text;
  const std::string tail = ",UnknownArgs=AABBCCDD ";
  ASSERT_GE(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

TEST(ArgWalkerTest, RawDumpOfManyBytesHasABlankAfterEveryFourth) {
  Bytes args;
  for (int i = 0; i < 1001; ++i) args.U8(static_cast<uint8_t>(i));
  const std::string text = RenderArgs(kDefaultArgs, args).text;
  const std::string dump = text.substr(std::string("UnknownArgs=").size());
  // 1001 bytes give 2002 hex digits plus 250 blanks, one after bytes 4, 8, …, 1000. There is no
  // trailing blank because 1001 is not a multiple of four.
  ASSERT_EQ(dump.size(), 2 * 1001u + 1001u / 4);
  for (size_t i = 0; i < dump.size(); ++i) {
    // Each group is eight hex digits and one blank, so the blanks fall where i % 9 == 8.
    EXPECT_EQ(dump[i] == ' ', i % 9 == 8) << i;
  }
  // The last five bytes are 996 to 1000 taken mod 256, which is 0xE4 to 0xE8; they form one full
  // group plus a lone byte.
  EXPECT_EQ(dump.substr(dump.size() - 11), "E4E5E6E7 E8");
}

}  // namespace
}  // namespace callsift
