#include <gtest/gtest.h>

#include <string>

#include "decode/arg_walk.h"
#include "tables/call_catalogue.h"
#include "tables/value_tables.h"
#include "test_support.h"

namespace callsift {
namespace {

constexpr ArgDescriptor kMask[] = {{"pFileMask", ArgString}};
constexpr ArgDescriptor kAttributes[] = {{"pObjectAttributes", ArgObjectAttributes}};

struct BlockCase {
  const char* name;
  std::span<const ArgDescriptor> list;
  Bytes args;
  LogBuilder blocks;
  const char* text;
  const char* strings_only_text;
};

TEST(SideBlockTest, BlocksAreReadDepthFirstAndShownInBraces) {
  const BlockCase cases[] = {
      {"object attributes, counted string and characters", kAttributes, Words({0x0012FE50}),
       LogBuilder().ObjectAttributesBlocks(0x0012FE48, 0x00011000, "\\??\\D:\\x"),
       "pObjectAttributes=0x0012FE50{RootDirectory=0x00000000,ObjectName=0x0012FE48{Length="
       "0x0008,MaximumLength=0x0009,Buffer=0x00011000{\"\\??\\D:\\x\"}},Attributes=0x00000040("
       "OBJ_CASE_INSENSITIVE)}",
       "{\"\\??\\D:\\x\"}"},
      {"zero object attributes pointer",
       kAttributes,
       Words({0}),
       {},
       "pObjectAttributes=0x00000000",
       ""},
      {"zero object name", kAttributes, Words({0x100}), LogBuilder().SideBlock(Words({0, 0, 0x40})),
       "pObjectAttributes=0x00000100{RootDirectory=0x00000000,ObjectName=0x00000000,"
       "Attributes=0x00000040(OBJ_CASE_INSENSITIVE)}",
       ""},
      {"zero buffer", kMask, Words({0x0012FE00}), LogBuilder().SideBlock(Words({0, 0})),
       "pFileMask=0x0012FE00{Length=0x0000,MaximumLength=0x0000,Buffer=0x00000000}", ""},
      {"mask", kMask, Words({0x0012FE00}), LogBuilder().CountedStringBlocks(0x00013000, "*.*"),
       "pFileMask=0x0012FE00{Length=0x0003,MaximumLength=0x0004,Buffer=0x00013000{\"*.*\"}}",
       "{\"*.*\"}"},
      {"empty string", kMask, Words({0x0012FE00}), LogBuilder().CountedStringBlocks(0x1000, ""),
       "pFileMask=0x0012FE00{Length=0x0000,MaximumLength=0x0001,Buffer=0x00001000{\"\"}}",
       "{\"\"}"},
      {"text stops at the first NUL", kMask, Words({1}),
       LogBuilder()
           .SideBlock(Bytes().U16(3).U16(4).U32(0x00001000))
           .SideBlock(Bytes().Text("a\"b").U8(0).Text("zz")),
       "pFileMask=0x00000001{Length=0x0003,MaximumLength=0x0004,Buffer=0x00001000{\"a\"b\"}}",
       "{\"a\"b\"}"},
      {"lengths do not limit the text", kMask, Words({1}),
       LogBuilder()
           .SideBlock(Bytes().U16(3).U16(4).U32(0x00013000))
           .SideBlock(Bytes().Text("abcdef")),
       "pFileMask=0x00000001{Length=0x0003,MaximumLength=0x0004,Buffer=0x00013000{\"abcdef\"}}",
       "{\"abcdef\"}"},
      {"control characters and high bytes are copied", kMask, Words({1}),
       LogBuilder().CountedStringBlocks(2, "a\tb\xE9"),
       "pFileMask=0x00000001{Length=0x0004,MaximumLength=0x0005,Buffer=0x00000002{\"a\tb\xE9\"}}",
       "{\"a\tb\xE9\"}"},
      {"extra bytes inside a structure", kAttributes, Words({1}),
       LogBuilder().SideBlock(Words({0, 0, 0x40, 0xDEADBEEF})),
       "pObjectAttributes=0x00000001{RootDirectory=0x00000000,ObjectName=0x00000000,"
       "Attributes=0x00000040(OBJ_CASE_INSENSITIVE),UnknownArgs=EFBEADDE }",
       ""},
      // A structure block shorter than its structure: the fields that fit,
      // then the rest as UnknownArgs, inside the braces.
      {"short structure block", kAttributes, Words({1}),
       LogBuilder().SideBlock(Bytes().U32(0xA8).U16(0x1234)),
       "pObjectAttributes=0x00000001{RootDirectory=0x000000A8,UnknownArgs=3412}", ""},
      {"empty structure block", kAttributes, Words({1}), LogBuilder().SideBlock({}),
       "pObjectAttributes=0x00000001{}", ""},
      // Short of its Buffer field: no character block follows it.
      {"short counted string block", kMask, Words({1}),
       LogBuilder().SideBlock(Bytes().U16(3).U16(4).U16(0x1000)),
       "pFileMask=0x00000001{Length=0x0003,MaximumLength=0x0004,UnknownArgs=0010}", ""},
  };
  for (const BlockCase& c : cases) {
    const WalkOutput normal = RenderArgs(c.list, c.args, c.blocks);
    EXPECT_EQ(normal.text, c.text) << c.name;
    const WalkOutput strings_only = RenderArgs(c.list, c.args, c.blocks, true);
    EXPECT_EQ(strings_only.text, c.strings_only_text) << c.name;
    EXPECT_EQ(strings_only.string_seen, std::string(c.strings_only_text) != "") << c.name;
    // Both modes consume every block and nothing more.
    EXPECT_EQ(normal.side_bytes_read, c.blocks.bytes().size()) << c.name;
    EXPECT_EQ(strings_only.side_bytes_read, c.blocks.bytes().size()) << c.name;
    EXPECT_FALSE(normal.log_ended) << c.name;
  }
}

TEST(SideBlockTest, ALogEndingInsideABlockStopsTheWalk) {
  const LogBuilder whole = LogBuilder().ObjectAttributesBlocks(0x20, 0x40, "T:\\save.dat");
  for (size_t cut = 0; cut < whole.bytes().size(); ++cut) {
    LogBuilder partial;
    partial.Append(Bytes().Append(std::vector<uint8_t>(
        whole.bytes().begin(), whole.bytes().begin() + static_cast<ptrdiff_t>(cut))));
    for (bool strings_only : {false, true}) {
      const WalkOutput output = RenderArgs(kAttributes, Words({1}), partial, strings_only);
      EXPECT_TRUE(output.log_ended) << cut;
      EXPECT_EQ(output.text.find("save"), std::string::npos) << cut;
    }
  }
}

TEST(SideBlockTest, AHugeClaimedLengthAllocatesOnlyWhatArrives) {
  for (uint32_t length : {0xFFFFFFFFu, 0x7FFFFFFFu}) {
    const WalkOutput output =
        RenderArgs(kMask, Words({1}), LogBuilder().SideBlockWithLength(length, Words({1, 2})));
    EXPECT_TRUE(output.log_ended);
    EXPECT_EQ(output.side_bytes_read, 12u);
  }
}

}  // namespace
}  // namespace callsift
