#include "driver/report_line.h"

#include <gtest/gtest.h>

#include <string>

namespace callsift {
namespace {

TEST(ReportLineTest, HexPrimitivesWriteUpperCaseMostSignificantFirst) {
  StringSink sink;
  ReportLine line(sink);
  const uint8_t u16[] = {0x34, 0x12};
  const uint8_t u32[] = {0x0D, 0x0C, 0x0B, 0x0A};
  line.AppendHex8(0xAB);
  line.AppendHex8(0x05);
  line.AppendChar(' ');
  EXPECT_EQ(line.AppendHex16(u16), 2);
  line.AppendChar(' ');
  line.AppendHex32(u32);
  EXPECT_EQ(line.Line(), "AB05 1234 0A0B0C0D");
}

TEST(ReportLineTest, GatedPrimitivesWriteNothingWhileEmitIsOff) {
  StringSink sink;
  ReportLine line(sink);
  const uint8_t bytes[] = {1, 2, 3, 4};
  line.emit_enabled = false;
  line.AppendText("label");
  line.AppendChar('=');
  line.AppendHex8(0xAB);
  EXPECT_EQ(line.AppendHex16(bytes), 2);
  line.AppendHex32(bytes);
  EXPECT_EQ(line.Line(), "");
  EXPECT_FALSE(line.string_seen);

  line.AppendCharAlways('{');
  line.AppendQuoted("");
  line.AppendCharAlways('}');
  EXPECT_EQ(line.Line(), "{\"\"}");
  EXPECT_TRUE(line.string_seen);
  EXPECT_FALSE(line.emit_enabled);
}

TEST(ReportLineTest, QuotedTextIsCopiedByteForByte) {
  StringSink sink;
  ReportLine line(sink);
  line.AppendQuoted(std::string("a\"b\\\t\xE9", 6));
  EXPECT_EQ(line.Line(), std::string("\"a\"b\\\t\xE9\"", 8));
}

TEST(ReportLineTest, ResetDropsTheLineAndClearsStringSeen) {
  StringSink sink;
  ReportLine line(sink);
  line.AppendText("kept");
  ASSERT_TRUE(line.WriteLine());
  line.AppendQuoted("dropped");
  line.ResetLine();
  EXPECT_FALSE(line.string_seen);
  EXPECT_EQ(line.Line(), "");
  line.AppendText("");
  line.AppendText("next");
  ASSERT_TRUE(line.WriteLine());
  ASSERT_TRUE(line.Flush());
  EXPECT_EQ(sink.text, "kept\nnext\n");
}

TEST(ReportLineTest, LinesLongerThanTheBufferAreWrittenWhole) {
  StringSink sink;
  ReportLine line(sink);
  const std::string long_text(3 * ReportLine::kFlushSize + 7, 'x');
  line.AppendText("short");
  ASSERT_TRUE(line.WriteLine());
  line.AppendText(long_text);
  ASSERT_TRUE(line.WriteLine());
  line.AppendText("after");
  ASSERT_TRUE(line.WriteLine());
  ASSERT_TRUE(line.Flush());
  EXPECT_EQ(sink.text, "short\n" + long_text + "\nafter\n");
}

class FailingSink : public OutputSink {
 public:
  bool Write(const char*, size_t) override { return false; }
};

TEST(ReportLineTest, AFailedWriteIsReported) {
  FailingSink sink;
  ReportLine line(sink);
  line.AppendText("x");
  ASSERT_TRUE(line.WriteLine());  // still buffered
  EXPECT_FALSE(line.Flush());
}

}  // namespace
}  // namespace callsift
