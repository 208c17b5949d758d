// The side-by-side output's pieces: text fitted to a column (widths per
// character, cuts on character boundaries, the changed argument kept in
// view) and the writer's rows for operations made by hand, folded repeats
// among them.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "decode/byte_source.h"
#include "diff/column_text.h"
#include "diff/record_source.h"
#include "diff/side_by_side_writer.h"
#include "diff_test_logs.h"

namespace callsift::diff {
namespace {

// Whether `text` is whole UTF-8: no character cut short or broken.
bool IsWholeUtf8(std::string_view text) {
  // The lead byte gives the length, and continuation bytes, 0xC0 and 0xC1 all give 0 and fail;
  // each following byte must be 10xxxxxx, and a character cut off by the text's end fails.
  for (size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const size_t length = byte < 0x80    ? 1
                          : byte >= 0xF0 ? 4
                          : byte >= 0xE0 ? 3
                          : byte >= 0xC2 ? 2
                                         : 0;
    if (length == 0 || i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

TEST(ColumnTextTest, WidthsAndCuts) {
  const std::string e_acute = "\xC3\xA9";        // two bytes, one column
  const std::string han = "\xE4\xB8\xAD";        // three bytes, two columns
  const std::string emoji = "\xF0\x9F\x98\x80";  // four bytes, two columns
  const std::string combining = "e\xCC\x81";     // e and a combining acute: one column
  const std::string inverse = "\x1b[7m";
  const std::string normal = "\x1b[27m";
  struct Case {
    const char* name;
    std::string text;
    size_t width;
    std::string fitted;
    size_t fitted_width;
  };
  // The ellipsis takes one column. Where adding it would push a wide character past the width,
  // that character goes too, so "ab" plus one wide character plus "…" would need 5 columns and the
  // fit is "ab…" at 3.
  const std::vector<Case> cases = {
      {"fits", "abcdef", 6, "abcdef", 6},
      {"ascii cut", "abcdefgh", 6, "abcde…", 6},
      {"two-byte characters", "a" + e_acute + e_acute + e_acute + "bcd", 4,
       "a" + e_acute + e_acute + "…", 4},
      {"a wide character that would straddle the cut", "ab" + han + han, 4, "ab…", 3},
      {"wide characters", han + han + han, 5, han + han + "…", 5},
      {"four-byte characters", emoji + emoji + emoji, 4, emoji + "…", 3},
      {"a combining mark stays with its letter", "ab" + combining + "cdef", 4,
       "ab" + combining + "…", 4},
      {"colour sequences take no column", inverse + "abc" + normal + "def", 6,
       inverse + "abc" + normal + "def", 6},
      {"a colour sequence is kept whole", "abcde" + inverse + "fgh", 6, "abcde" + inverse + "…", 6},
      {"a byte that starts no character is one column",
       "a\xFF\xFE"
       "bcd",
       4, "a\xFF\xFE…", 4},
      {"a character cut short by the text's end", "abc\xE4\xB8", 6, "abc\xE4\xB8", 5},
      {"width of one", "abc", 1, "…", 1},
      {"width of none", "abc", 0, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FittedText fitted = FitColumn(c.text, c.width);
    EXPECT_EQ(fitted.text, c.fitted);
    EXPECT_EQ(fitted.width, c.fitted_width);
    // The reported width must equal what DisplayWidth measures of the returned text.
    EXPECT_EQ(DisplayWidth(fitted.text), fitted.width);
    EXPECT_LE(fitted.width, c.width);
  }
}

TEST(ColumnTextTest, EveryCutOfUtf8TextIsWholeAndWithinTheWidth) {
  const std::string text =
      "NtCreateFile(\"T:\\\\\xC3\xA9t\xC3\xA9\\\\\xE4\xB8\xAD\xE6\x96\x87\\\\\xF0\x9F\x98\x80."
      "dat\")";
  // Every width from 0 to one past the full width, with and without a focus on the first wide
  // character.
  for (size_t width = 0; width <= DisplayWidth(text) + 1; ++width) {
    for (const size_t focus : {std::string::npos, text.find("\xE4\xB8\xAD")}) {
      SCOPED_TRACE(std::to_string(width) + (focus == std::string::npos ? "" : " with focus"));
      const FittedText fitted = FitColumn(text, width, focus);
      EXPECT_TRUE(IsWholeUtf8(fitted.text)) << fitted.text;
      EXPECT_LE(fitted.width, width);
      EXPECT_EQ(DisplayWidth(fitted.text), fitted.width);
      // Once the width holds the whole text, nothing is cut, even with a focus.
      if (width >= DisplayWidth(text)) {
        EXPECT_EQ(fitted.text, text);
      }
    }
  }
}

TEST(ColumnTextTest, AChangeBeyondTheCutIsKeptInView) {
  const std::string text =
      "0x00000006 0x00000100 0x00000106 NtReadFile(FileHandle=0x000000B0,"
      "Event=0x00000000,[-Length=0x00000100-],pByteOffset=0xD004FE00);";
  const FittedText plain = FitColumn(text, 40);
  EXPECT_EQ(plain.text.find("[-"), std::string::npos);
  // With a focus past the cut, the fit keeps the start, an ellipsis, then the text from the focus,
  // filling all 40 columns.
  const FittedText focused = FitColumn(text, 40, text.find("[-"));
  EXPECT_EQ(focused.width, 40u);
  // The start, then the change.
  EXPECT_EQ(focused.text, "0x00000006 0x…[-Length=0x00000100-],pBy…");
  // A change that shows without help is cut as any text.
  EXPECT_EQ(FitColumn(text, 40, 11).text, plain.text);
}

// Records decoded from a small log, for operations made by hand.
class HandMadeOps {
 public:
  explicit HandMadeOps(const std::vector<TestRecord>& records)
      : bytes_(BuildTestLog(records)), source_(bytes_) {
    // Decodes the built log through RecordSource, so the records are as a diff would read them.
    RecordSource log(source_, SourceOptions());
    for (DiffRecord record; log.Next(record);) records_.push_back(std::move(record));
  }
  // Pointers into records_ stay valid because nothing is added to it after construction.
  DiffRecord* operator[](size_t i) { return &records_.at(i); }
  // A fresh copy, for an operation whose writer may take its record.
  DiffRecord* Copy(size_t i) { return &copies_.emplace_back(records_.at(i)); }

 private:
  // bytes_ must be declared before source_, because source_ is built over it and members are
  // initialised in declaration order.
  std::vector<uint8_t> bytes_;
  MemorySource source_;
  std::vector<DiffRecord> records_;
  // A deque, so adding a copy leaves the pointers to earlier copies valid.
  std::deque<DiffRecord> copies_;
};

std::string Write(std::vector<DiffOp>& ops, size_t context, size_t width = 60) {
  StringSink out;
  SideBySideStyle style;
  style.width = width;
  style.context = context;
  SideBySideWriter writer(out, style);
  for (DiffOp& op : ops) {
    // Stops feeding ops once the writer refuses one, then still expects Finish to succeed.
    if (!writer.Take(op)) break;
  }
  EXPECT_TRUE(writer.Finish());
  return out.text;
}

DiffOp Equal(HandMadeOps& records, size_t record, uint64_t old_index, uint64_t new_index) {
  DiffOp op;
  op.old_index = old_index;
  op.new_index = new_index;
  // Each side gets its own copy, since the writer may take either record.
  op.old_record = records.Copy(record);
  op.new_record = records.Copy(record);
  return op;
}

DiffOp Repeat(HandMadeOps& records, size_t record, size_t length, uint64_t old_times,
              uint64_t new_times, uint64_t old_index, uint64_t new_index) {
  DiffOp op;
  op.kind = OpKind::kRepeat;
  op.old_index = old_index;
  op.new_index = new_index;
  op.repeat_length = length;
  op.old_times = old_times;
  op.new_times = new_times;
  for (size_t i = 0; i < length; ++i) {
    // Block entries point at the shared records, not copies; a side repeated 0 times gets no block
    // and a null record.
    if (old_times > 0) op.old_block.push_back(records[record + i]);
    if (new_times > 0) op.new_block.push_back(records[record + i]);
  }
  op.old_record = old_times > 0 ? records.Copy(record) : nullptr;
  op.new_record = new_times > 0 ? records.Copy(record) : nullptr;
  return op;
}

TEST(SideBySideWriterTest, FoldedRepeatsAreOneRowWithTheirCounts) {
  HandMadeOps records({Allocate(0x10), Close(0x20), Allocate(0x30), Close(0x40)});
  std::vector<DiffOp> ops;
  ops.push_back(Equal(records, 0, 0, 0));
  // 37 against 52 repeats of one record is a change, shown as one row per side with its count.
  ops.push_back(Repeat(records, 1, 1, 37, 52, 1, 1));
  // Inserted on NEW only, 4 times as a block of 2 records: the row shows "> ×4 (2 records)" and
  // OLD's column stays blank.
  ops.push_back(Repeat(records, 2, 2, 0, 4, 38, 53));
  ops.push_back(Repeat(records, 1, 1, 5, 0, 38, 61));
  // The same count on both sides: context, as an equal record is.
  ops.push_back(Repeat(records, 3, 1, 9, 9, 43, 61));
  // Width 100: OLD's 48 columns, a 3-column separator and NEW's 49.
  const std::string text = Write(ops, 1, 100);
  // OLD's column takes 48 of the 100 columns and NEW's 49.
  EXPECT_EQ(text,
            "logs agree for the first 1 record; first difference at OLD record 2 (offset "
            "0x00000000), NEW record 2 (offset 0x00000000)\n"
            "0x00000001 0x00000100 0x00000101 ExAllocatePool…   "
            "0x00000001 0x00000100 0x00000101 ExAllocatePool(…\n"
            "×37 0x00000002 0x00000100 0x00000102 NtClose(Ha… | "
            "×52 0x00000002 0x00000100 0x00000102 NtClose(Han…\n" +
                std::string(48, ' ') +
                " > ×4 (2 records) 0x00000003 0x00000100 0x00000103 …\n"
                "×5 0x00000002 0x00000100 0x00000102 NtClose(Han… <\n"
                "×9 0x00000004 0x00000100 0x00000104 NtClose(Han…   "
                "×9 0x00000004 0x00000100 0x00000104 NtClose(Hand…\n");
}

TEST(SideBySideWriterTest, EqualRecordsBeyondTheContextAreCounted) {
  HandMadeOps records({Allocate(0x10), Close(0x20)});
  std::vector<DiffOp> ops;
  // Ten equal records, a delete at OLD index 10, then six more equal records whose NEW indices lag
  // by one.
  for (uint64_t i = 0; i < 10; ++i) ops.push_back(Equal(records, 0, i, i));
  DiffOp deleted;
  deleted.kind = OpKind::kDelete;
  deleted.old_index = 10;
  deleted.new_index = 10;
  deleted.old_record = records.Copy(1);
  ops.push_back(deleted);
  for (uint64_t i = 0; i < 6; ++i) ops.push_back(Equal(records, 0, 11 + i, 10 + i));
  // Context 2 keeps two equal rows on each side of the delete and folds the rest. OLD indices 0 to
  // 7 make "8 equal records", shown 1-based as 1 to 8. After the delete, NEW indices 12 to 15 fold
  // into "4 equal records" shown as NEW 13 to 16.
  const std::string text = Write(ops, 2, 50);
  // Columns of 23 and 24.
  const std::string equal_row = "0x00000001 0x00000100 …   0x00000001 0x00000100 0…\n";
  EXPECT_EQ(text.substr(text.find('\n') + 1),
            "… 8 equal records, OLD…   … NEW 1 to 8\n" + equal_row + equal_row +
                "0x00000002 0x00000100 … <\n" + equal_row + equal_row +
                "… 4 equal records, OLD…   … NEW 13 to 16\n");
  // Wider, the rows name all the records they stand for.
  const std::string wide = Write(ops, 2, 80);
  EXPECT_NE(wide.find("… 8 equal records, OLD 1 to 8 "), std::string::npos) << wide;
  // The trailing fold's OLD numbers are one ahead of NEW's, counting the deleted record: OLD 14 to
  // 17 against NEW 13 to 16.
  EXPECT_NE(wide.find("… 4 equal records, OLD 14 to 17 "), std::string::npos) << wide;
}

}  // namespace
}  // namespace callsift::diff
