// Damaged and hostile logs through the whole record loop: every cut of a log,
// and length fields that claim more than the log holds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "call_ordinals.h"
#include "decode/call_log.h"
#include "driver/run_report.h"
#include "log_builder.h"
#include "output/report_line.h"
#include "output/text_output.h"

namespace callsift {
namespace {

// The report text that one run of the record loop wrote, and how that loop ended.
struct LoopRun {
  std::string text;
  LoopResult result;
};

// Runs the whole text-report loop on bytes held in memory and collects its lines in a StringSink.
// The LoopResult says whether the loop reached the end of the log or stopped at a record cut
// short, and at which offset that record starts.
LoopRun Report(const std::vector<uint8_t>& bytes, bool strings_only) {
  StringSink sink;
  ReportLine line(sink);
  MemorySource source(bytes);
  LogReader log(source, 5);
  const LoopResult result = RunTextReport(log, line, strings_only);
  return {sink.text, result};
}

// `size` must not exceed bytes.size(); a cut equal to the size copies the whole log.
std::vector<uint8_t> Prefix(const std::vector<uint8_t>& bytes, size_t size) {
  return {bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(size)};
}

TEST(HostileInputTest, EveryCutShowsExactlyTheWholeRecordsBeforeIt) {
  // A record without side blocks, then two with three side blocks each.
  std::vector<LogBuilder> records(3);
  records[0].Record(1, 0x10, kNtClose, 0xF4, Words({0xA8}));
  records[1]
      .Record(2, 0x20, kNtCreateFile, 0xF4,
              Words({0xD0001000, 0x80100000, 0xD0000F00, 0xD0000F10, 0, 0x80, 1, 1, 0x60}))
      .ObjectAttributesBlocks(0xD0000F20, 0xD0000F40, "T:\\save.dat");
  records[2]
      .Record(3, 0x30, kNtDeleteFile, 0xF4, Words({0xD0000F00}))
      .ObjectAttributesBlocks(0xD0000F20, 0xD0000F40, "U:\\old.dat");

  std::vector<uint8_t> log;
  std::vector<size_t> starts;
  for (const LogBuilder& record : records) {
    starts.push_back(log.size());
    log.insert(log.end(), record.bytes().begin(), record.bytes().end());
  }
  // The extra entry holds the log's size, so starts[i + 1] is the end of record i for all three
  // records, including the last.
  starts.push_back(log.size());

  for (bool strings_only : {false, true}) {
    // Each record's report on its own is what a cut log shows for it.
    std::vector<std::string> alone;
    // Each record is reported alone and must reach kEndOfLog. Its text is then what any longer cut
    // must show for it once the cut reaches that record's end.
    for (const LogBuilder& record : records) {
      const LoopRun run = Report(record.bytes(), strings_only);
      ASSERT_EQ(run.result.end, LoopEnd::kEndOfLog);
      alone.push_back(run.text);
    }
    ASSERT_NE(alone[1].find("save.dat"), std::string::npos);
    ASSERT_NE(alone[2].find("old.dat"), std::string::npos);

    for (size_t cut = 0; cut <= log.size(); ++cut) {
      std::string shown;
      size_t record = 0;
      // A record is shown only if its end is at or before the cut. Example: if record 0 is n bytes
      // long, a cut at n shows its line and a cut at n - 1 shows nothing.
      for (; record < records.size() && starts[record + 1] <= cut; ++record) {
        shown += alone[record];
      }
      // At the full log's size the loop stops with record 3, and starts[3] equals that size, so
      // into_record is 0 there.
      const size_t into_record = cut - starts[record];
      const LoopRun run = Report(Prefix(log, cut), strings_only);
      EXPECT_EQ(run.text, shown) << "cut " << cut << " strings_only " << strings_only;
      // Fewer than four bytes of a record are no record at all; from its
      // first word on it is a record cut short.
      if (cut == log.size() || into_record < 4) {
        EXPECT_EQ(run.result.end, LoopEnd::kEndOfLog) << cut;
      } else {
        EXPECT_EQ(run.result.end, LoopEnd::kRecordCut) << cut;
        // record_offset is the start of the record that was cut short, not the cut position.
        EXPECT_EQ(run.result.record_offset, starts[record]) << cut;
      }
    }
  }
}

TEST(HostileInputTest, LengthsClaimingMoreThanTheLogHoldsCutTheRecord) {
  // Every case follows one whole record at offset 0 with a record at offset
  // 0x39 whose payload or side block runs past the end of the log.
  LogBuilder before;
  before.Record(1, 2, kNtDeleteFile, 3, Words({0x100})).ObjectAttributesBlocks(0x20, 0x30, "a");
  const std::string before_line =
      "0x00000001 0x00000002 0x00000003 NtDeleteFile(pObjectAttributes=0x00000100{RootDirectory="
      "0x00000000,ObjectName=0x00000020{Length=0x0001,MaximumLength=0x0002,Buffer=0x00000030{"
      "\"a\"}},Attributes=0x00000040(OBJ_CASE_INSENSITIVE)});\n";
  const std::string before_strings_line =
      "0x00000001 0x00000002 0x00000003 NtDeleteFile({\"a\"});\n";
  // The tail record therefore starts at 0x39, which is where every case expects the loop to stop.
  ASSERT_EQ(before.bytes().size(), 0x39u);

  struct Case {
    const char* name;
    LogBuilder tail;
  };
  // Each tail claims more bytes than remain. The claims are 0x7FFFFFFF and 0xFFFFFFFF for the
  // payload or for one of the three side blocks, or one byte more than the bytes that follow. The
  // structure and counted-string blocks before a bad one are whole, so the claim is met at each
  // side block in turn.
  const Case cases[] = {
      {"payload length 0x7FFFFFFF",
       LogBuilder().RecordWithLength(4, 5, kNtClose, 0x7FFFFFFF, Words({6, 7}))},
      {"payload length 0xFFFFFFFF",
       LogBuilder().RecordWithLength(4, 5, kNtClose, 0xFFFFFFFF, Words({6, 7}))},
      {"payload length one past the end",
       LogBuilder().RecordWithLength(4, 5, kNtClose, 9, Words({6, 7}))},
      {"structure block length 0xFFFFFFFF",
       LogBuilder()
           .Record(4, 5, kNtDeleteFile, 6, Words({1}))
           .SideBlockWithLength(0xFFFFFFFF, Words({0, 0x20, 0x40}))},
      {"structure block length 0x7FFFFFFF",
       LogBuilder()
           .Record(4, 5, kNtDeleteFile, 6, Words({1}))
           .SideBlockWithLength(0x7FFFFFFF, Words({0, 0x20, 0x40}))},
      {"counted string block length 0xFFFFFFFF",
       LogBuilder()
           .Record(4, 5, kNtDeleteFile, 6, Words({1}))
           .SideBlock(Words({0, 0x20, 0x40}))
           .SideBlockWithLength(0xFFFFFFFF, Words({0x00020001, 0x30}))},
      {"character block length 0x7FFFFFFF",
       LogBuilder()
           .Record(4, 5, kNtDeleteFile, 6, Words({1}))
           .SideBlock(Words({0, 0x20, 0x40}))
           .SideBlock(Words({0x00020001, 0x30}))
           .SideBlockWithLength(0x7FFFFFFF, Bytes().Text("b"))},
      {"character block length one past the end", LogBuilder()
                                                      .Record(4, 5, kNtDeleteFile, 6, Words({1}))
                                                      .SideBlock(Words({0, 0x20, 0x40}))
                                                      .SideBlock(Words({0x00020001, 0x30}))
                                                      .SideBlockWithLength(2, Bytes().Text("b"))},
  };
  // In both modes, only the first record's line may appear, and the loop must end with kRecordCut
  // at 0x39, so nothing of the damaged record reaches the report.
  for (const Case& c : cases) {
    std::vector<uint8_t> log = before.bytes();
    log.insert(log.end(), c.tail.bytes().begin(), c.tail.bytes().end());
    for (bool strings_only : {false, true}) {
      const LoopRun run = Report(log, strings_only);
      // With strings_only the line keeps the three words and the call name but shows only the
      // string "a" in place of the arguments.
      EXPECT_EQ(run.text, strings_only ? before_strings_line : before_line) << c.name;
      EXPECT_EQ(run.result.end, LoopEnd::kRecordCut) << c.name;
      EXPECT_EQ(run.result.record_offset, 0x39u) << c.name;
    }
  }
}

}  // namespace
}  // namespace callsift
