#include "driver/command_line.h"

#include <gtest/gtest.h>

#include <vector>

namespace callsift {
namespace {

TEST(CommandLineTest, FormsByArgumentCount) {
  struct Case {
    std::vector<const char*> args;
    bool usage;
    int32_t offset;
    bool strings_only;
  };
  const Case cases[] = {
      {{}, true, 0, false},
      {{"game.calllog"}, false, 0, false},
      {{"game.calllog", "10"}, false, 0x10, false},
      // "/STRINGS" alone is an offset without digits.
      {{"game.calllog", "/STRINGS"}, false, 0, false},
      // Three arguments: strings-only, the offset is not applied.
      {{"game.calllog", "10", "/STRINGS"}, false, 0, true},
      {{"game.calllog", "10", "anything"}, false, 0, true},
      // Four or more: the log alone.
      {{"game.calllog", "10", "/STRINGS", "x"}, false, 0, false},
      {{"game.calllog", "10", "/STRINGS", "x", "y"}, false, 0, false},
  };
  for (const Case& c : cases) {
    const RunOptions options = ParseCommandLine(c.args).options;
    SCOPED_TRACE(c.args.size());
    EXPECT_EQ(options.show_usage, c.usage);
    if (!c.usage) {
      EXPECT_EQ(options.log_path, "game.calllog");
    }
    EXPECT_EQ(options.start_offset, c.offset);
    EXPECT_EQ(options.strings_only, c.strings_only);
  }
}

TEST(CommandLineTest, OffsetScanFollowsHexConversion) {
  struct Case {
    const char* text;
    uint32_t value;
  };
  const Case cases[] = {
      {"1a", 0x1A},
      {"1A", 0x1A},
      {"0x1A", 0x1A},
      {"0X1a", 0x1A},
      {"+1a", 0x1A},
      {"1AZZ", 0x1A},
      {"  \t1a", 0x1A},
      {"10000001A", 0x1A},  // only the last eight digits count
      {"-1", 0xFFFFFFFF},   // two's complement
      {"-0x10", 0xFFFFFFF0},
      {"80000000", 0x80000000},
      {"", 0},
      {"/STRINGS", 0},
      {"zz", 0},
      {"-", 0},
      {"0x", 0},
      {"0xg", 0},
      {"DeadBeef", 0xDEADBEEF},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScanStartOffset(c.text), c.value) << '"' << c.text << '"';
  }
}

TEST(CommandLineTest, OffsetsThatDoNotFitASignedWordBecomeNegative) {
  const char* args[] = {"log", "80000000"};
  EXPECT_LT(ParseCommandLine(args).options.start_offset, 0);
  const char* minus_one[] = {"log", "-1"};
  EXPECT_EQ(ParseCommandLine(minus_one).options.start_offset, -1);
}

}  // namespace
}  // namespace callsift
