/*
 * Tests ReportLine, which builds a line in a buffer over an OutputSink. Append calls grow the
 * current line; KeepLine commits it and ResetLine drops it. Flush and WriteFinished hand committed
 * lines to the sink, and a sink's failed write comes back as false.
 */
#include "output/report_line.h"

#include <gtest/gtest.h>

#include <string>

namespace callsift {
namespace {

TEST(ReportLineTest, QuotedTextIsCopiedByteForByte) {
  StringSink sink;
  ReportLine line(sink);
  // AppendQuoted wraps the 6 bytes in quotes with no escaping, so the quote, backslash, tab and
  // high byte reach the line unchanged, 8 bytes in all.
  line.AppendQuoted(std::string("a\"b\\\t\xE9", 6));
  EXPECT_EQ(line.Line(), std::string("\"a\"b\\\t\xE9\"", 8));
}

TEST(ReportLineTest, ResetDropsTheLineAndClearsStringSeen) {
  StringSink sink;
  ReportLine line(sink);
  line.AppendText("kept");
  // The comma expression appends the newline and then commits, so only KeepLine's result is
  // asserted.
  ASSERT_TRUE((line.AppendChar('\n'), line.KeepLine()));
  line.AppendQuoted("dropped");
  line.ResetLine();
  EXPECT_FALSE(line.string_seen);
  EXPECT_EQ(line.Line(), "");
  line.AppendText("");
  line.AppendText("next");
  ASSERT_TRUE((line.AppendChar('\n'), line.KeepLine()));
  ASSERT_TRUE(line.Flush());
  EXPECT_EQ(sink.text, "kept\nnext\n");
}

TEST(ReportLineTest, LinesLongerThanTheBufferAreWrittenWhole) {
  StringSink sink;
  ReportLine line(sink);
  // Three flush buffers and more, so a single line must be written whole through more than one
  // buffer's worth.
  const std::string long_text(3 * ReportLine::kFlushSize + 7, 'x');
  line.AppendText("short");
  ASSERT_TRUE((line.AppendChar('\n'), line.KeepLine()));
  line.AppendText(long_text);
  ASSERT_TRUE((line.AppendChar('\n'), line.KeepLine()));
  line.AppendText("after");
  ASSERT_TRUE((line.AppendChar('\n'), line.KeepLine()));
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
  // KeepLine still succeeds because nothing has reached the sink; the failure only shows at Flush.
  ASSERT_TRUE((line.AppendChar('\n'), line.KeepLine()));  // still buffered
  EXPECT_FALSE(line.Flush());
}

TEST(ReportLineTest, WriteFinishedHandsOnWholeLinesOnceAndLeavesTheLineBeingBuilt) {
  StringSink sink;
  ReportLine line(sink);
  EXPECT_FALSE(line.HasUnwritten());
  line.AppendText("first\n");
  ASSERT_TRUE(line.KeepLine());
  line.AppendText("second\n");
  ASSERT_TRUE(line.KeepLine());
  line.AppendText("half of a th");  // a record still being read
  EXPECT_TRUE(line.HasUnwritten());
  // WriteFinished writes only committed lines; the unfinished text stays as the current line, so a
  // second call writes nothing new.
  ASSERT_TRUE(line.WriteFinished());
  EXPECT_EQ(sink.text, "first\nsecond\n");
  EXPECT_FALSE(line.HasUnwritten());
  EXPECT_EQ(line.Line(), "half of a th");
  ASSERT_TRUE(line.WriteFinished());  // nothing new
  EXPECT_EQ(sink.text, "first\nsecond\n");
  line.AppendText("ird\n");
  ASSERT_TRUE(line.KeepLine());
  ASSERT_TRUE(line.Flush());
  EXPECT_EQ(sink.text, "first\nsecond\nhalf of a third\n");
}

}  // namespace
}  // namespace callsift
