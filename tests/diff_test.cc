// callsift-diff on small pairs of logs, run in process: the table of pairs
// with their statuses and outputs, the text and JSON forms of one change,
// the options that narrow the comparison, and the command line's errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <regex>
#include <span>
#include <string>
#include <vector>

#include "call_ordinals.h"
#include "compression_fixtures.h"
#include "decode/byte_source.h"
#include "diff/column_text.h"
#include "diff/log_comparison.h"
#include "diff/run_diff.h"
#include "diff_test_logs.h"
#include "diff_walk_check.h"
#include "host/utf8_text.h"
#include "test_support.h"

namespace callsift::diff {
namespace {

// Outcome of one in-process run. The status stays -1 only if RunCallsiftDiff is never reached. The
// cases below expect 0 when the logs agree, 1 when they differ and 2 for trouble. Standard output
// and standard error are kept apart, so a case can require one of them to be empty.
struct DiffRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Drops every carriage return so that expected texts written with bare newlines match whatever
// line endings the output carries. It is applied to standard output and to output files, never to
// standard error.
std::string WithoutCarriageReturns(std::string text) {
  std::erase(text, '\r');
  return text;
}

// Runs callsift-diff on the two logs, written to files, with `options`
// before them.
DiffRun RunDiff(const std::vector<uint8_t>& old_log, const std::vector<uint8_t>& new_log,
                std::vector<std::string> options = {}) {
  // The temporary directory holds both logs for the length of the run. The two paths are appended
  // after the caller's options, so OLD's path is always the second to last argument and NEW's the
  // last.
  TempDir dir;
  options.push_back(dir.Write("old.calllog", old_log));
  options.push_back(dir.Write("new.calllog", new_log));
  // The argument list has no program name: it starts with the first option or path. Each pointer
  // points into `options`, which is not changed again before RunCallsiftDiff returns.
  std::vector<const char*> args;
  for (const std::string& option : options) args.push_back(option.c_str());
  StringSink out;
  StringSink err;
  DiffRun run;
  // Output and errors go to in-memory sinks instead of the process streams, so each case can check
  // both texts exactly.
  run.status = RunCallsiftDiff(args, out, err);
  run.out = WithoutCarriageReturns(out.text);
  // Standard error is kept byte for byte, carriage returns included. Messages are compared as
  // written.
  run.err = err.text;
  return run;
}

// Builds both logs with BuildTestLog's default arguments. The property tests instead ask
// explicitly for unnumbered logs.
DiffRun RunDiff(const std::vector<TestRecord>& old_records,
                const std::vector<TestRecord>& new_records, std::vector<std::string> options = {}) {
  return RunDiff(BuildTestLog(old_records), BuildTestLog(new_records), std::move(options));
}

// A wait on an object, whose address is run-to-run noise.
TestRecord Wait(uint32_t object) {
  // Only the first word, the object's address, varies between the callers below. The other four
  // words are fixed, so two waits differ by their object alone.
  TestRecord record;
  record.ordinal = kKeWaitForSingleObject;
  record.words = {object, 0, 1, 0, 0};
  return record;
}

// A virtual allocation, whose protection is behaviour.
TestRecord AllocateVirtual(uint32_t base_address, uint32_t protect) {
  constexpr uint32_t kNtAllocateVirtualMemory = 184;
  TestRecord record;
  record.ordinal = kNtAllocateVirtualMemory;
  // Of the five words, the first (the base address) and the last (the protection) are the only
  // ones the callers vary. So one pair of logs differs by a pointer and another by a protection
  // only.
  record.words = {base_address, 0, 0xD0000F80, 0x1000, protect};
  return record;
}

// Six records in a fixed order: an allocation, a read through handle 0xAC, an open, the close of
// 0xAC, a second allocation and a read through 0xB0. Most cases copy this and edit one index.
// Output numbers records from 1, so index 4 is reported as "record 5".
std::vector<TestRecord> Base() {
  return {Allocate(0x1000),           ReadFile(0xAC, 0x00400000, 0x8000),
          CreateFile("T:\\save.dat"), Close(0xAC),
          Allocate(0x2000),           ReadFile(0xB0, 0x00500000, 0x100)};
}

// Each case runs the tool on one pair of record lists and checks the status, that standard error
// is empty, and that the listed texts appear in the output in order. A case that lists no texts
// demands empty output.
TEST(DiffTest, TableOfSmallPairs) {
  // One row of the table. The options are passed before the two log paths.
  struct Case {
    const char* name;
    std::vector<TestRecord> old_records;
    std::vector<TestRecord> new_records;
    std::vector<std::string> options;
    int status;
    std::vector<std::string> in_out;  // texts the output must hold, in order
  };
  // An allocation put in before the close at index 3. The first three records still agree, so the
  // header reports the first difference at OLD record 4. The one hunk spans 6 OLD and 7 NEW
  // records.
  std::vector<TestRecord> inserted = Base();
  inserted.insert(inserted.begin() + 3, Allocate(0x3000));
  std::vector<TestRecord> deleted = Base();
  // Removes the read through 0xAC. Only record 1 agrees before it, so the header says "first 1
  // record" in the singular.
  deleted.erase(deleted.begin() + 1);
  std::vector<TestRecord> changed = Base();
  // The last read's length goes from 0x100 to 0x200. This is a change in place, shown inline with
  // [-…-] around the old argument and {+…+} around the new one.
  changed[5] = ReadFile(0xB0, 0x00500000, 0x200);
  std::vector<TestRecord> moved = Base();
  // Rotating the range [0,4) around index 2 puts the open and close before the first allocation
  // and read. A block of two records is too short to be reported as moved, so the output shows
  // plain deletions and insertions.
  std::rotate(moved.begin(), moved.begin() + 2, moved.begin() + 4);
  std::vector<TestRecord> pointers = Base();
  // Same handle and length, but a different buffer and status-block pointer. By default pointers
  // are not compared by value, so the "values" case expects no difference. Exact comparison, exact
  // pointers or pointers named by order each find it.
  pointers[1] = ReadFile(0xAC, 0x00600000, 0x8000, /*io_status=*/0xD0010000);
  // Every handle renumbered, read and closed alike.
  std::vector<TestRecord> handles = Base();
  // Both handles move by 0x100 wherever they appear, in the reads and the close alike. Named by
  // file or by order they still line up; compared by value every use differs.
  handles[1] = ReadFile(0x1AC, 0x00400000, 0x8000);
  handles[3] = Close(0x1AC);
  handles[5] = ReadFile(0x1B0, 0x00500000, 0x100);
  // Read through the handle of the other file.
  const std::vector<TestRecord> two_files = {
      CreateFile("T:\\a.dat"), ReadFile(0x10, 0x00400000, 0x100), CreateFile("T:\\b.dat"),
      ReadFile(0x20, 0x00400000, 0x100), ReadFile(0x10, 0x00400000, 0x100)};
  // The last read goes through 0x20, the handle returned for the second open, where OLD reads
  // through 0x10. Named by file, the handle names a different path. Named by order, it is h2
  // instead of h1.
  std::vector<TestRecord> wrong_file = two_files;
  wrong_file[4] = ReadFile(0x20, 0x00400000, 0x100);
  // A value closed and used again is a new handle: as a fresh value is.
  const std::vector<TestRecord> reused = {ReadFile(0x10, 0x00400000, 0x100), Close(0x10),
                                          ReadFile(0x10, 0x00400000, 0x100)};
  // After 0x10 is closed, the third read uses a fresh value 0x14 instead of the reused 0x10. Named
  // by file, both are new handles in the same position, so the logs agree.
  std::vector<TestRecord> fresh = reused;
  fresh[2] = ReadFile(0x14, 0x00400000, 0x100);
  // Not closed, the same value is the same handle.
  std::vector<TestRecord> kept = reused;
  // The close becomes an allocation, so 0x10 stays open and the third read goes through the same
  // handle h1. In kept_fresh, 0x14 is a second open handle, h2, which differs.
  kept[1] = Allocate(0x10);
  std::vector<TestRecord> kept_fresh = fresh;
  kept_fresh[1] = Allocate(0x10);
  // A block of 5 records moved behind 6 others.
  std::vector<TestRecord> block;
  // Eleven allocations of distinct sizes, 0x10 to 0xB0. Each record appears once, so a moved block
  // has only one place it can match.
  for (uint32_t size = 1; size <= 11; ++size) block.push_back(Allocate(size * 0x10));
  std::vector<TestRecord> block_moved = block;
  // Rotating by five sends OLD records 1 to 5 to NEW records 7 to 11. That is why the expected
  // notes say "moved to NEW record 7" and "moved to NEW record 11".
  std::rotate(block_moved.begin(), block_moved.begin() + 5, block_moved.end());
  std::vector<TestRecord> words = Base();
  // Only header words change: word1 of every record and the leading word of the open. The values
  // and calls comparisons ignore these; exact comparison differs from record 1.
  for (TestRecord& record : words) record.word1 += 0x100;
  words[2].leading = 0x77;
  std::vector<TestRecord> strings = Base();
  strings[2] = CreateFile("T:\\load.dat");
  std::vector<TestRecord> size = Base();
  // The second allocation grows by one byte, a size compared as a value. This case is used again
  // below for the side-by-side and context output.
  size[4] = Allocate(0x2001);
  // Decoded by their prototypes: a handle, a pointer, and a value that is not.
  std::vector<TestRecord> closed = Base();
  // The close names 0xAD, a handle never opened. With handles named, it is a second handle, h2,
  // instead of the h1 that the reads opened. Masking handles hides the change.
  closed[3] = Close(0xAD);
  // The two waits and allocations differ only in their object and base address. These are pointers
  // that only exact comparison reports. In `protect`, only the protection changes: 0x04 against
  // 0x40.
  std::vector<TestRecord> waits = {Wait(0x80010000), AllocateVirtual(0xD0000F00, 0x04)};
  std::vector<TestRecord> waits_moved = {Wait(0x80020000), AllocateVirtual(0xD0000E00, 0x04)};
  std::vector<TestRecord> protect = {Wait(0x80010000), AllocateVirtual(0xD0000F00, 0x40)};
  // A slot of a call's own list whose label says nothing: the prototype's
  // parameter at its position makes it a handle.
  std::vector<TestRecord> event = Base();
  // Sets the second word of the first read, shown as the Event argument. The call's prototype
  // makes it a handle, so it is named h2, while OLD's zero is shown as NULL.
  event[1].words[1] = 0x40;
  // Too long for its prototype: the bytes are one raw dump.
  std::vector<TestRecord> dump = Base();
  // The allocation's words are replaced by eight raw bytes, more than its prototype takes. The
  // whole record is shown as one UnknownArgs dump, and dump_changed differs in byte 4 of it.
  dump[4].words.clear();
  dump[4].raw = {0x00, 0x20, 0, 0, 1, 0, 0, 0};
  std::vector<TestRecord> dump_changed = dump;
  dump_changed[4].raw[4] = 2;
  // Too short for its prototype: two arguments, then the rest as a raw dump.
  std::vector<TestRecord> short_record = Base();
  // Ten raw bytes where the read needs eight arguments. The first two 4-byte words decode as
  // FileHandle and Event. The remaining two bytes become UnknownArgs=1234, against OLD's
  // pApcRoutine and following arguments.
  short_record[1].words.clear();
  short_record[1].raw = {0xAC, 0, 0, 0, 0, 0, 0, 0, 0x12, 0x34};

  // Expected statuses: 0 when the chosen rules see no difference, 1 otherwise. Every case also
  // expects standard error to be empty.
  const std::vector<Case> cases = {
      {"identical", Base(), Base(), {}, 0, {}},
      {"identical exact", Base(), Base(), {"--compare=exact"}, 0, {}},
      {"one inserted",
       Base(),
       inserted,
       {},
       1,
       {"logs agree for the first 3 records; first difference at OLD record 4 (offset ",
        "@@ -1,6 +1,7 @@", "\n+", "ExAllocatePool(NumberOfBytes=0x00003000);\n"}},
      {"one deleted",
       Base(),
       deleted,
       {},
       1,
       {"logs agree for the first 1 record; first difference at OLD record 2", "@@ -1,5 +1,4 @@",
        "\n-", "NtReadFile(FileHandle=0x000000AC"}},
      {"one changed argument",
       Base(),
       changed,
       {},
       1,
       {"first difference at OLD record 6", "[-Length=0x00000100-]", "{+Length=0x00000200+}"}},
      {"a moved block", Base(), moved, {}, 1, {"\n-", "NtCreateFile", "\n+"}},
      {"a moved block of 5",
       block,
       block_moved,
       {"-U", "0"},
       1,
       {"-0x00000001 0x00000100 0x00000101 ExAllocatePool(NumberOfBytes=0x00000010);  (moved to "
        "NEW record 7)\n",
        "-0x00000005 0x00000100 0x00000105 ExAllocatePool(NumberOfBytes=0x00000050);  (moved to "
        "NEW record 11)\n",
        "+0x00000007 0x00000100 0x00000107 ExAllocatePool(NumberOfBytes=0x00000010);  (moved "
        "from OLD record 1)\n",
        "+0x0000000B 0x00000100 0x0000010B ExAllocatePool(NumberOfBytes=0x00000050);  (moved "
        "from OLD record 5)\n"}},
      {"a moved block of 5, JSON",
       block,
       block_moved,
       {"--format=json"},
       1,
       {"{\"op\":\"delete\",\"old_index\":0,\"new_index\":0,\"moved_to\":6,",
        "{\"op\":\"delete\",\"old_index\":4,\"new_index\":0,\"moved_to\":10,",
        "{\"op\":\"insert\",\"old_index\":11,\"new_index\":6,\"moved_from\":0,",
        "{\"op\":\"insert\",\"old_index\":11,\"new_index\":10,\"moved_from\":4,"}},
      {"pointers only, values", Base(), pointers, {}, 0, {}},
      // NEW's last read uses the status block that OLD's first read used.
      {"pointers only, by order",
       Base(),
       pointers,
       {"--pointers=order"},
       1,
       {"[-pIoStatusBlock=0xD004FE28 as p1-]", "{+pIoStatusBlock=0xD004FE28 as p9+}"}},
      {"pointers only, exact pointers alone",
       Base(),
       pointers,
       {"--pointers=exact"},
       1,
       {"[-pBuffer=0x00400000-]"}},
      {"pointers only, calls but exact pointers",
       Base(),
       pointers,
       {"--compare=calls", "--pointers=exact"},
       0,
       {}},
      {"pointers only, exact",
       Base(),
       pointers,
       {"--compare=exact"},
       1,
       {"[-pBuffer=0x00400000-]", "{+pIoStatusBlock=0xD0010000+}"}},
      {"handles renumbered, by file", Base(), handles, {}, 0, {}},
      {"handles renumbered, by order", Base(), handles, {"--handles=order"}, 0, {}},
      {"handles renumbered, exact",
       Base(),
       handles,
       {"--compare=exact"},
       1,
       {"{+FileHandle=0x000001AC+}"}},
      {"handles renumbered, exact handles alone",
       Base(),
       handles,
       {"--handles=exact"},
       1,
       {"{+FileHandle=0x000001AC+}"}},
      {"handles renumbered, exact but by file",
       Base(),
       handles,
       {"--handles=file", "--compare=exact"},
       0,
       {}},
      // NEW reads the same file twice in a row: folded, that is one read
      // repeated; unfolded, a read through the wrong handle.
      {"a read through another file's handle, by file",
       two_files,
       wrong_file,
       {"--no-fold"},
       1,
       {"[-FileHandle=0x00000010 as \"T:\\a.dat\"-]",
        "{+FileHandle=0x00000020 as \"T:\\b.dat\"+}"}},
      {"a read through another file's handle, opens not compared",
       two_files,
       wrong_file,
       {"--no-fold", "-e", "NtReadFile"},
       1,
       {"[-FileHandle=0x00000010 as \"T:\\a.dat\"-]",
        "{+FileHandle=0x00000020 as \"T:\\b.dat\"+}"}},
      {"a read through another file's handle, by order",
       two_files,
       wrong_file,
       {"--no-fold", "--handles=order"},
       1,
       {"[-FileHandle=0x00000010 as h1-]", "{+FileHandle=0x00000020 as h2+}"}},
      {"a read through another file's handle, masked",
       two_files,
       wrong_file,
       {"--handles=mask"},
       0,
       {}},
      {"a value closed and used again, by file", reused, fresh, {}, 0, {}},
      {"a value closed and used again, exact",
       reused,
       fresh,
       {"--compare=exact"},
       1,
       {"{+FileHandle=0x00000014+}"}},
      {"a value closed and used again, closes not compared",
       reused,
       kept,
       {"--no-fold", "--handles=order", "-e", "NtReadFile"},
       1,
       {"[-FileHandle=0x00000010 as h2-]", "{+FileHandle=0x00000010 as h1+}"}},
      {"a value kept open against a fresh one",
       kept,
       kept_fresh,
       {},
       1,
       {"[-FileHandle=0x00000010 as h1-]", "{+FileHandle=0x00000014 as h2+}"}},
      {"header words only, values", Base(), words, {}, 0, {}},
      {"header words only, exact",
       Base(),
       words,
       {"--compare=exact"},
       1,
       {"logs differ from the start; first difference at OLD record 1 (offset 0x00000000)"}},
      {"header words only, calls", Base(), words, {"--compare=calls"}, 0, {}},
      {"strings differ", Base(), strings, {}, 1, {"\"T:\\save.dat\"", "\"T:\\load.dat\""}},
      {"strings differ, calls only", Base(), strings, {"--compare=calls"}, 0, {}},
      {"a decoded size differs",
       Base(),
       size,
       {},
       1,
       {"[-NumberOfBytes=0x00002000-]", "{+NumberOfBytes=0x00002001+}"}},
      {"a decoded handle differs, values",
       Base(),
       closed,
       {},
       1,
       {"NtClose([-Handle=0x000000AC as h1-]);", "NtClose({+Handle=0x000000AD as h2+});"}},
      {"a decoded handle differs, masked", Base(), closed, {"--handles=mask"}, 0, {}},
      {"a decoded handle differs, exact",
       Base(),
       closed,
       {"--compare=exact"},
       1,
       {"NtClose([-Handle=0x000000AC-]);", "NtClose({+Handle=0x000000AD+});"}},
      {"decoded pointers differ, values", waits, waits_moved, {}, 0, {}},
      {"decoded pointers differ, exact",
       waits,
       waits_moved,
       {"--compare=exact"},
       1,
       {"KeWaitForSingleObject([-Object=0x80010000-],",
        "KeWaitForSingleObject({+Object=0x80020000+},", "[-BaseAddress=0xD0000F00-],",
        "{+BaseAddress=0xD0000E00+},"}},
      {"an event handle in a call's own list, values",
       Base(),
       event,
       {},
       1,
       {"[-Event=0x00000000 as NULL-]", "{+Event=0x00000040 as h2+}"}},
      {"an event handle in a call's own list, masked", Base(), event, {"--handles=mask"}, 0, {}},
      {"an event handle in a call's own list, exact",
       Base(),
       event,
       {"--compare=exact"},
       1,
       {"[-Event=0x00000000-]", "{+Event=0x00000040+}"}},
      {"a decoded protection differs",
       waits,
       protect,
       {},
       1,
       {"[-Protect=0x00000004(PAGE_READWRITE)-]",
        "{+Protect=0x00000040(PAGE_EXECUTE_READWRITE)+}"}},
      {"raw dumps differ",
       dump,
       dump_changed,
       {},
       1,
       {"[-UnknownArgs=00200000 01000000 -]", "{+UnknownArgs=00200000 02000000 +}"}},
      {"prototype against a raw dump fallback",
       Base(),
       short_record,
       {},
       1,
       {"-0x00000002 0x00000100 0x00000102 NtReadFile(FileHandle=0x000000AC,Event=0x00000000,"
        "[-pApcRoutine=0x00000000-],[-pApcContext=0x00000000-]",
        "+0x00000002 0x00000100 0x00000102 NtReadFile(FileHandle=0x000000AC,Event=0x00000000,"
        "{+UnknownArgs=1234+});"}},
      {"old empty",
       {},
       Base(),
       {},
       1,
       {"logs differ from the start; first difference at OLD end of log (offset 0x00000000), NEW "
        "record 1",
        "@@ -0,0 +1,6 @@"}},
      {"new empty", Base(), {}, {}, 1, {"@@ -1,6 +0,0 @@"}},
      {"both empty", {}, {}, {}, 0, {}},
  };
  // Each case gets a fresh temporary directory inside RunDiff, so the cases do not share files.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DiffRun run = RunDiff(c.old_records, c.new_records, c.options);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, "");
    // A case with no expected texts requires an empty output. The tool prints nothing when the
    // logs agree.
    if (c.in_out.empty()) {
      EXPECT_EQ(run.out, "");
    }
    // `at` moves past each text once it is found, so the texts must appear in the listed order and
    // cannot overlap. A missing text leaves `at` where it was, so the texts after it are still
    // searched and reported.
    size_t at = 0;
    for (const std::string& text : c.in_out) {
      const size_t found = run.out.find(text, at);
      EXPECT_NE(found, std::string::npos) << "'" << text << "' missing in:\n" << run.out;
      if (found != std::string::npos) at = found + text.size();
    }
  }
}

// A loop of 37 rounds of a 2-record body against 52 rounds: one difference
// folded, the 30 records inserted unfolded; JSON folds only with --fold.
TEST(DiffTest, ALoopRunLongerIsOneRepeatWhenFolded) {
  // One open, then `rounds` pairs of a read and an allocation, then one close: 2*rounds+2 records.
  // That gives 76 records for 37 rounds and 106 for 52, matching the hunk header checked below.
  auto loop = [](size_t rounds) {
    std::vector<TestRecord> records = {CreateFile("T:\\a.dat")};
    for (size_t r = 0; r < rounds; ++r) {
      records.push_back(ReadFile(0x10, 0x00400000, 0x100));
      records.push_back(Allocate(0x20));
    }
    records.push_back(Close(0x10));
    return records;
  };
  const std::vector<TestRecord> old_records = loop(37);
  const std::vector<TestRecord> new_records = loop(52);
  // Counts each newline directly followed by `mark`. A line at the very start of the text is not
  // counted, which is why the JSON checks put a newline before the output.
  auto lines_marked = [](const std::string& text, char mark) {
    size_t count = 0;
    for (size_t at = 0; (at = text.find(std::string("\n") + mark, at)) != std::string::npos; ++at) {
      ++count;
    }
    return count;
  };
  // No option is given, so the text output folds by default. The extra 15 rounds become one '~'
  // line instead of 30 insertions.
  const DiffRun folded = RunDiff(old_records, new_records);
  EXPECT_EQ(folded.status, 1);
  EXPECT_EQ(lines_marked(folded.out, '~'), 1u) << folded.out;
  EXPECT_EQ(lines_marked(folded.out, '+') + lines_marked(folded.out, '-'), 0u) << folded.out;
  // The repeat line shows the loop's first record, the read at record 2, with a '~' mark.
  EXPECT_NE(
      folded.out.find("\n~0x00000002 0x00000100 0x00000102 NtReadFile(FileHandle=0x00000010,"),
      std::string::npos)
      << folded.out;
  EXPECT_NE(folded.out.find(");  (block of 2 records repeated 37 -> 52 times)\n"),
            std::string::npos)
      << folded.out;
  // The hunk covers every record of the repetitions on each side.
  EXPECT_NE(folded.out.find("@@ -1,76 +1,106 @@"), std::string::npos) << folded.out;

  // Unfolded, the 15 extra rounds of two records are 30 inserted lines. Nothing is deleted or
  // repeated.
  const DiffRun unfolded = RunDiff(old_records, new_records, {"--no-fold"});
  EXPECT_EQ(unfolded.status, 1);
  EXPECT_EQ(lines_marked(unfolded.out, '+'), 30u) << unfolded.out;
  EXPECT_EQ(lines_marked(unfolded.out, '~') + lines_marked(unfolded.out, '-'), 0u);

  // JSON does not fold unless asked to, and a later --no-fold cancels an earlier --fold. Either
  // way the output has 32 lines and no repeat operation.
  for (const std::vector<std::string>& options : std::vector<std::vector<std::string>>{
           {"--format=json"}, {"--format=json", "--fold", "--no-fold"}}) {
    const DiffRun json = RunDiff(old_records, new_records, options);
    EXPECT_EQ(json.status, 1);
    EXPECT_EQ(lines_marked("\n" + json.out, '{'), 32u) << json.out;  // equal, 30 inserts, equal
    EXPECT_EQ(json.out.find("\"repeat\""), std::string::npos);
  }
  // Folded JSON has three operations: the open as equal, the repeat of the 2-record body at index
  // 1, and the close as equal. The close is at OLD index 75 and NEW index 105, the last of 76 and
  // 106 records.
  const DiffRun json = RunDiff(old_records, new_records, {"--format=json", "--fold"});
  EXPECT_EQ(json.status, 1);
  EXPECT_EQ(lines_marked("\n" + json.out, '{'), 3u) << json.out;
  EXPECT_NE(json.out.find("{\"op\":\"repeat\",\"old_index\":1,\"new_index\":1,\"length\":2,"
                          "\"old_times\":37,\"new_times\":52,\"old_block\":[{"),
            std::string::npos)
      << json.out;
  EXPECT_NE(json.out.find("{\"op\":\"equal\",\"old_index\":75,\"new_index\":105,\"count\":1}"),
            std::string::npos)
      << json.out;

  // --stat counts every record, folded or not.
  EXPECT_EQ(RunDiff(old_records, new_records, {"--stat"}).out,
            RunDiff(old_records, new_records, {"--stat", "--no-fold"}).out);

  // As many rounds on both sides: the logs agree, folded or not.
  for (const char* option : {"--fold", "--no-fold"}) {
    // The same log on both sides must give status 0 and no output, whether the loop is folded or
    // not.
    const DiffRun same = RunDiff(old_records, old_records, {option});
    EXPECT_EQ(same.status, 0);
    EXPECT_EQ(same.out, "");
  }
  // A loop on one side only is one element deleted (the handle masked, so
  // that the close is the same without the reads that bound it).
  std::vector<TestRecord> without = {old_records.front(), old_records.back()};
  // Masking handles makes the close match even without the reads between. -U 0 drops context, so
  // the only marked line is the loop itself.
  const DiffRun gone = RunDiff(old_records, without, {"-U", "0", "--handles=mask"});
  EXPECT_EQ(gone.status, 1);
  // Folded, the 74 records of the loop count as a single deleted element, noted with its block
  // length and count.
  EXPECT_EQ(lines_marked(gone.out, '-'), 1u) << gone.out;
  EXPECT_NE(gone.out.find("(block of 2 records repeated 37 times)"), std::string::npos) << gone.out;
}

// Greedy from the start, the shortest block that repeats: ABABAA folds as
// (AB)x2 (A)x2, and a change of the last count shows that.
TEST(DiffTest, FoldingTakesTheShortestBlockFirst) {
  // Two distinct records, so ABABAA has repeats of both a two-record and a one-record block.
  const TestRecord a = Allocate(0x10);
  const TestRecord b = Allocate(0x20);
  // Greedy folding from the start takes (AB)x2 and then (A)x2 in OLD, and (A)x3 in NEW. So the
  // first four records are one equal run, and the repeat at index 4 has length 1 and goes from 2
  // to 3 times.
  const DiffRun run =
      RunDiff({a, b, a, b, a, a}, {a, b, a, b, a, a, a}, {"--format=json", "--fold"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("{\"op\":\"equal\",\"old_index\":0,\"new_index\":0,\"count\":4}\n"
                         "{\"op\":\"repeat\",\"old_index\":4,\"new_index\":4,\"length\":1,"
                         "\"old_times\":2,\"new_times\":3,"),
            std::string::npos)
      << run.out;
}

// Two files' work swapped: the shortest script pairs the opens as changed
// paths around the shared reads; anchored on an open, unique on each side,
// the first file's work is one block moved behind the second's.
TEST(DiffTest, AnchoringOnUniqueRecordsShowsABlockMoved) {
  // Four records per file: its open, a read, an allocation and a close. They are identical except
  // for the path. Both files use handle 0x10.
  auto work = [](const char* path) {
    return std::vector<TestRecord>{CreateFile(path), ReadFile(0x10, 0x00400000, 0x100),
                                   Allocate(0x40), Close(0x10)};
  };
  std::vector<TestRecord> old_records = work("T:\\a.dat");
  std::vector<TestRecord> new_records = work("T:\\b.dat");
  const std::vector<TestRecord> a = work("T:\\a.dat");
  const std::vector<TestRecord> b = work("T:\\b.dat");
  // OLD does a.dat's work and then b.dat's; NEW does b.dat's and then a.dat's.
  old_records.insert(old_records.end(), b.begin(), b.end());
  new_records.insert(new_records.end(), a.begin(), a.end());
  // Handles are masked so that the reads and closes match whichever open comes before them.
  // Without --anchor, the output must be identical to --anchor=none.
  const DiffRun plain = RunDiff(old_records, new_records, {"--handles=mask"});
  const DiffRun explicit_none =
      RunDiff(old_records, new_records, {"--handles=mask", "--anchor=none"});
  EXPECT_EQ(plain.status, 1);
  EXPECT_EQ(plain.out, explicit_none.out);
  EXPECT_EQ(plain.out.find("moved"), std::string::npos) << plain.out;
  // Unanchored, the shortest script keeps the shared reads in place and shows the first open's
  // path as changed. The path is printed inside its Buffer argument.
  EXPECT_NE(plain.out.find("[-Buffer=0xD0000F40{\"T:\\a.dat\"}-]"), std::string::npos) << plain.out;

  // Each open appears once per side, so anchoring on it ties a.dat's open in OLD to the one in
  // NEW. a.dat's four records are then reported as moved to NEW records 5 to 8.
  const DiffRun anchored = RunDiff(old_records, new_records, {"--handles=mask", "--anchor=unique"});
  EXPECT_EQ(anchored.status, 1);
  // The first file's work, all four records, goes behind the second's.
  for (const char* note : {"(moved to NEW record 5)", "(moved to NEW record 8)",
                           "(moved from OLD record 1)", "(moved from OLD record 4)"}) {
    EXPECT_NE(anchored.out.find(note), std::string::npos) << note << " in " << anchored.out;
  }
  // Anchored, no argument is shown as changed inline: the difference is a moved block only.
  EXPECT_EQ(anchored.out.find("[-"), std::string::npos) << anchored.out;

  // An unknown anchor choice is a command-line error, status 2, with a message that lists the
  // accepted choices.
  const DiffRun bad = RunDiff(old_records, new_records, {"--anchor=patience"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("callsift-diff: unknown --anchor choice 'patience' (none or unique)"),
            std::string::npos)
      << bad.err;
}

// A row of the side-by-side output: OLD's text padded to its column of
// `column`, the mark, and NEW's text.
std::string Row(const std::string& old_text, char mark, const std::string& new_text,
                size_t column = 98) {
  // Pads OLD's text to `column` with spaces, then adds a space and the mark. With no NEW text the
  // row ends at the mark, as a deletion's does. Padding counts bytes, so callers pass ASCII text.
  std::string row = old_text + std::string(column - old_text.size(), ' ') + ' ' + mark;
  if (!new_text.empty()) row += ' ' + new_text;
  return row + "\n";
}

// The first check fixes the whole side-by-side text of one change. The table that follows checks
// pieces of other pairs.
TEST(DiffTest, SideBySideOfSmallPairs) {
  const std::string line5 = "0x00000005 0x00000100 0x00000105 ExAllocatePool(";
  std::vector<TestRecord> changed = Base();
  changed[4] = Allocate(0x2001);
  // With 200 columns and three columns taken by the mark and its spaces, 197 are left: 98 for OLD
  // and 99 for NEW. That is why Row pads to 98. The equal-records summary is padded by 98-29
  // spaces, because its 29 characters include a one-column ellipsis.
  const DiffRun run = RunDiff(Base(), changed, {"-y", "--side-by-side=200", "-U", "1"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "");
  // The context's NtReadFile is longer than a column: cut with a mark. NEW's
  // column takes the odd one of the 197.
  EXPECT_EQ(run.out,
            "logs agree for the first 4 records; first difference at OLD record 5 (offset "
            "0x000000C7), NEW record 5 (offset 0x000000C7)\n"
            "… 3 equal records, OLD 1 to 3" +
                std::string(98 - 29, ' ') + "   … NEW 1 to 3\n" +
                Row("0x00000004 0x00000100 0x00000104 NtClose(Handle=0x000000AC);", ' ',
                    "0x00000004 0x00000100 0x00000104 NtClose(Handle=0x000000AC);") +
                Row(line5 + "[-NumberOfBytes=0x00002000-]);", '|',
                    line5 + "{+NumberOfBytes=0x00002001+});") +
                "0x00000006 0x00000100 0x00000106 NtReadFile(FileHandle=0x000000B0,Event="
                "0x00000000,pApcRoutine=0x…   0x00000006 0x00000100 0x00000106 NtReadFile("
                "FileHandle=0x000000B0,Event=0x00000000,pApcRoutine=0x0…\n");

  // Like the table above, but each of these runs must differ, so the status is always expected to
  // be 1.
  struct Case {
    const char* name;
    std::vector<TestRecord> old_records;
    std::vector<TestRecord> new_records;
    std::vector<std::string> options;
    std::vector<std::string> in_out;  // texts the output must hold, in order
  };
  // Inserts before the close, as in the first table, so the new allocation is NEW record 4. It
  // shows in NEW's column after a blank OLD column of 98 spaces and the '>' mark.
  std::vector<TestRecord> inserted = Base();
  inserted.insert(inserted.begin() + 3, Allocate(0x3000));
  std::vector<TestRecord> deleted = Base();
  // Deletes the second allocation, OLD record 5. Its row ends at '<' with nothing on NEW's side.
  // The summary that follows is "OLD 6" against "NEW 5".
  deleted.erase(deleted.begin() + 4);
  std::vector<TestRecord> block;
  // The same eleven distinct allocations rotated by five as in the first table. Each end of the
  // move carries a note in the other column instead of a record.
  for (uint32_t size = 1; size <= 11; ++size) block.push_back(Allocate(size * 0x10));
  std::vector<TestRecord> block_moved = block;
  std::rotate(block_moved.begin(), block_moved.begin() + 5, block_moved.end());
  // The start of the row text for record 1 and record 7. The numbers are repeated three times in
  // the row, so these strings spell them out.
  const std::string line1 = "0x00000001 0x00000100 0x00000101 ExAllocatePool(";
  const std::string line7 = "0x00000007 0x00000100 0x00000107 ExAllocatePool(";
  const std::vector<Case> cases = {
      {"deleted",
       Base(),
       deleted,
       {"--side-by-side=200", "-U0"},
       {"\n… 4 equal records, OLD 1 to 4", "… NEW 1 to 4\n",
        Row(line5 + "NumberOfBytes=0x00002000);", '<', ""), "… 1 equal record, OLD 6",
        "… NEW 5\n"}},
      {"inserted",
       Base(),
       inserted,
       {"--side-by-side=200", "-U", "0"},
       {std::string("\n").append(98, ' ') + " > 0x00000004 0x00000100 0x00000104 "
                                            "ExAllocatePool(NumberOfBytes=0x00003000);\n"}},
      {"moved",
       block,
       block_moved,
       {"--side-by-side=200", "-U", "0"},
       {Row(line1 + "NumberOfBytes=0x00000010);", '<', "(moved to NEW record 7)"),
        Row("(moved from OLD record 1)", '>', line7 + "NumberOfBytes=0x00000010);")}},
      {"the first difference only",
       Base(),
       changed,
       {"--side-by-side=200", "-U", "0", "--first"},
       {"[-NumberOfBytes=0x00002000-]", "{+NumberOfBytes=0x00002001+}"}},
      {"coloured",
       Base(),
       changed,
       {"--side-by-side=200", "--color=always"},
       {"\x1b[31m" + line5 + "\x1b[7mNumberOfBytes=0x00002000\x1b[27m);\x1b[m",
        " | \x1b[32m" + line5 + "\x1b[7mNumberOfBytes=0x00002001\x1b[27m);\x1b[m\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DiffRun sbs = RunDiff(c.old_records, c.new_records, c.options);
    EXPECT_EQ(sbs.status, 1);
    EXPECT_EQ(sbs.err, "");
    size_t at = 0;
    for (const std::string& text : c.in_out) {
      const size_t found = sbs.out.find(text, at);
      EXPECT_NE(found, std::string::npos) << "'" << text << "' missing in:\n" << sbs.out;
      if (found != std::string::npos) at = found + text.size();
    }
  }
  // The first difference's run, after the row of the records before it, and
  // nothing after it.
  const DiffRun first = RunDiff(Base(), changed, {"-y", "-U", "0", "--first"});
  // With --first and no context, the output has three lines: the header, one summary row for the
  // four equal records before the change, and the change's row. Nothing comes after the change.
  EXPECT_EQ(std::count(first.out.begin(), first.out.end(), '\n'), 3) << first.out;
  EXPECT_TRUE(first.out.ends_with("{+NumberOfBytes=0x00002001+});\n")) << first.out;
}

// Every row keeps to the width, whatever the strings hold: a cut falls
// between characters.
TEST(DiffTest, SideBySideRowsKeepToTheirWidth) {
  // OLD's path holds characters of two, three and four bytes in UTF-8, so a cut at a column can
  // fall in the middle of a character.
  std::vector<TestRecord> old_records = Base();
  old_records[2] = CreateFile(
      "T:\\donn\xC3\xA9"
      "es\\\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97"
      "\xF0\x9F\x98\x80\\save.dat");
  std::vector<TestRecord> new_records = Base();
  // NEW's path holds a control byte and an escape sequence. Printed raw, these would move a
  // terminal's cursor.
  new_records[2] = CreateFile("T:\\\xE4\xB8\xAD\xE6\x96\x87\\\x01\x1b[2J.dat");
  // The widths include the smallest accepted one, 20, odd widths, and one wide enough that few
  // rows are cut.
  for (const char* width : {"20", "41", "60", "77", "160"}) {
    SCOPED_TRACE(width);
    const DiffRun run = RunDiff(old_records, new_records,
                                {std::string("--side-by-side=") + width, "--color=never"});
    EXPECT_EQ(run.status, 1);
    // Control bytes in strings are shown escaped, so that no row can move
    // the cursor.
    EXPECT_EQ(run.out.find('\x1b'), std::string::npos);
    size_t rows = 0;
    // Skips the first line, which reports where the logs first differ. Only the later lines, the
    // rows, must fit the width.
    for (size_t start = run.out.find('\n') + 1, end;
         (end = run.out.find('\n', start)) != std::string::npos; start = end + 1, ++rows) {
      const std::string row = run.out.substr(start, end - start);
      // DisplayWidth counts terminal columns, not bytes. So a row of multi-byte characters may be
      // longer in bytes than the width.
      EXPECT_LE(DisplayWidth(row), std::stoul(width)) << row;
      // The whole row is complete UTF-8, so no cut has left a character unfinished.
      EXPECT_EQ(Utf8LengthBeforeUnfinishedSequence(row), row.size()) << row;
      EXPECT_EQ(row.find("\xEF\xBF\xBD"), std::string::npos);
    }
    EXPECT_GT(rows, 3u);
  }
}

// For each form of output, the text written with -o must match what standard output would show.
TEST(DiffTest, OutputFileHoldsWhatStandardOutputWould) {
  std::vector<TestRecord> changed = Base();
  changed[4] = Allocate(0x2001);
  changed.erase(changed.begin() + 1);
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{}, {"-y"}, {"--format=json"}, {"--stat"}}) {
    SCOPED_TRACE(options.empty() ? "text" : options[0]);
    TempDir dir;
    std::vector<std::string> to_file = options;
    const std::string path = dir.path() + "/out.txt";
    // -o and the path come after the form's options and before the two logs that RunDiff appends.
    to_file.insert(to_file.end(), {"-o", path});
    const DiffRun standard = RunDiff(Base(), changed, options);
    const DiffRun file = RunDiff(Base(), changed, to_file);
    EXPECT_EQ(file.status, 1);
    EXPECT_EQ(file.err, "");
    // With -o, nothing goes to standard output, and the status is still 1.
    EXPECT_EQ(file.out, "");
    EXPECT_FALSE(standard.out.empty());
    const std::vector<uint8_t> written = ReadFileBytes(path);
    // Carriage returns are removed from the file's bytes just as RunDiff removes them from
    // standard output, so the comparison does not depend on line endings.
    EXPECT_EQ(WithoutCarriageReturns(std::string(written.begin(), written.end())), standard.out);
  }
}

// Each unwritable output must give status 2, empty standard output, and exactly one named error,
// in every output form.
TEST(DiffTest, OutputThatCannotBeWrittenIsTrouble) {
  TempDir dir;
  const std::string old_path = dir.Write("old.calllog", BuildTestLog(Base()));
  std::vector<TestRecord> changed = Base();
  changed[4] = Allocate(0x2001);
  const std::string new_path = dir.Write("new.calllog", BuildTestLog(changed));
  struct Case {
    std::string output;
    std::string err;
  };
  // A missing directory, a directory itself, and one of the two logs named as the output. The last
  // is refused before anything is written and ends with the hint to see --help.
  std::vector<Case> cases = {
      {"/no/such/dir/out.txt",
       "callsift-diff: cannot write '/no/such/dir/out.txt': No such file or directory\n"},
      {dir.path(), "callsift-diff: cannot write '" + dir.path() + "': Is a directory\n"},
      {new_path, "callsift-diff: the output cannot go to '" + new_path +
                     "': it is one of the logs\nTry 'callsift-diff --help'.\n"},
  };
#ifdef __linux__
  // /dev/full accepts the open but fails every write with ENOSPC, so the message also says the
  // output file is incomplete.
  cases.push_back(
      {"/dev/full",
       "callsift-diff: cannot write '/dev/full': No space left on device; the output in "
       "it is incomplete\n"});
#endif
  for (const Case& c : cases) {
    for (const char* format : {"--format=text", "--side-by-side", "--format=json"}) {
      SCOPED_TRACE(c.output + " " + format);
      // A fixed argument list with no program name: the format, -o, the output, then the two logs.
      const char* args[] = {format, "-o", c.output.c_str(), old_path.c_str(), new_path.c_str()};
      StringSink out;
      StringSink err;
      EXPECT_EQ(RunCallsiftDiff(args, out, err), 2);
      EXPECT_EQ(out.text, "");
      EXPECT_EQ(err.text, c.err);
    }
  }
  // The log named as the output is left as it was.
  EXPECT_EQ(ReadFileBytes(new_path), BuildTestLog(changed));
}

// The whole text of one change, so that the form of the output is fixed.
TEST(DiffTest, OnlyBlocksOfThreeOrMoreCountAsMoved) {
  std::vector<TestRecord> block;
  for (uint32_t size = 1; size <= 11; ++size) block.push_back(Allocate(size * 0x10));
  // Rotating by 1, 2 or 3 moves the first records of eleven distinct ones to the end. Only lengths
  // of at least kMovedBlockRecords may be noted as moved, in text and in JSON alike.
  for (const size_t length : {1, 2, 3}) {
    SCOPED_TRACE("a block of " + std::to_string(length));
    std::vector<TestRecord> moved = block;
    std::rotate(moved.begin(), moved.begin() + static_cast<ptrdiff_t>(length), moved.end());
    const DiffRun text = RunDiff(block, moved);
    const DiffRun json = RunDiff(block, moved, {"--format=json"});
    EXPECT_EQ(text.status, 1);
    // Below that length, the moved records must appear as plain deletions and insertions, with no
    // notes in either form.
    const bool counts = length >= kMovedBlockRecords;
    EXPECT_EQ(text.out.find("(moved to NEW record ") != std::string::npos, counts) << text.out;
    EXPECT_EQ(text.out.find("(moved from OLD record ") != std::string::npos, counts) << text.out;
    EXPECT_EQ(json.out.find("\"moved_to\":") != std::string::npos, counts) << json.out;
    EXPECT_EQ(json.out.find("\"moved_from\":") != std::string::npos, counts) << json.out;
  }
}

// With one record of context, the hunk spans OLD and NEW records 4 to 6. Record 5's changed size
// is shown inline, with the close before it and the read after it unchanged.
TEST(DiffTest, TextOfOneChangeWithContext) {
  std::vector<TestRecord> changed = Base();
  changed[4] = Allocate(0x2001);
  // -U 1 takes its count as a separate argument. The side-by-side table also passes -U0 as one.
  const DiffRun run = RunDiff(Base(), changed, {"-U", "1"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out,
            "logs agree for the first 4 records; first difference at OLD record 5 (offset "
            "0x000000C7), NEW record 5 (offset 0x000000C7)\n"
            "@@ -4,3 +4,3 @@ OLD 0x000000AF NEW 0x000000AF\n"
            " 0x00000004 0x00000100 0x00000104 NtClose(Handle=0x000000AC);\n"
            "-0x00000005 0x00000100 0x00000105 ExAllocatePool([-NumberOfBytes=0x00002000-]);\n"
            "+0x00000005 0x00000100 0x00000105 ExAllocatePool({+NumberOfBytes=0x00002001+});\n"
            " 0x00000006 0x00000100 0x00000106 NtReadFile(FileHandle=0x000000B0,Event=0x00000000,"
            "pApcRoutine=0x00000000,pApcContext=0x00000000,pIoStatusBlock=0xD004FE28,"
            "pBuffer=0x00500000,Length=0x00000100,pByteOffset=0xD004FE00);\n");
  EXPECT_EQ(run.err, "");
}

// Identical logs must give status 0, and no output and no errors, in every output form including
// --first and side-by-side.
TEST(DiffTest, IdenticalLogsGiveNoOutputInAnyForm) {
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{}, {"--format=json"}, {"--stat"}, {"--first"}, {"-y"}}) {
    const DiffRun run = RunDiff(Base(), Base(), options);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
  }
}

// Base with the last read's length changed, the first read deleted and an allocation appended.
// This gives, in order: equal, delete, equal for 3 records, change, insert. Each OLD and NEW
// record is covered by exactly one operation.
TEST(DiffTest, JsonOperationsMeetEveryRecordOnce) {
  std::vector<TestRecord> edited = Base();
  edited[5] = ReadFile(0xB0, 0x00500000, 0x200);
  edited.erase(edited.begin() + 1);
  edited.push_back(Allocate(0x4000));
  // Values are printed in decimal: 172 is handle 0xAC, 32768 is length 0x8000, and 3489988136 is
  // the status block 0xD004FE28. "changed":[[6]] marks argument index 6, Length, counting from
  // FileHandle at 0. The insert's old_index 6 is OLD's end, past its six records.
  const DiffRun run = RunDiff(Base(), edited, {"--format=json"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out,
            "{\"op\":\"equal\",\"old_index\":0,\"new_index\":0,\"count\":1}\n"
            "{\"op\":\"delete\",\"old_index\":1,\"new_index\":1,\"old\":{\"offset\":24,"
            "\"word1\":2,\"word2\":256,\"leading\":258,\"ordinal\":219,\"call\":\"NtReadFile\","
            "\"args\":[{\"label\":\"FileHandle\",\"type\":\"ulong\",\"value\":172},{\"label\":"
            "\"Event\",\"type\":\"ulong\",\"value\":0},{\"label\":\"pApcRoutine\",\"type\":"
            "\"ulong\",\"value\":0},{\"label\":\"pApcContext\",\"type\":\"ulong\",\"value\":0},"
            "{\"label\":\"pIoStatusBlock\",\"type\":\"ulong\",\"value\":3489988136},{\"label\":"
            "\"pBuffer\",\"type\":\"ulong\",\"value\":4194304},{\"label\":\"Length\",\"type\":"
            "\"ulong\",\"value\":32768},{\"label\":\"pByteOffset\",\"type\":\"ulong\",\"value\":"
            "3489988096}]}}\n"
            "{\"op\":\"equal\",\"old_index\":2,\"new_index\":1,\"count\":3}\n"
            "{\"op\":\"change\",\"old_index\":5,\"new_index\":4,\"old\":{\"offset\":223,"
            "\"word1\":6,\"word2\":256,\"leading\":262,\"ordinal\":219,\"call\":\"NtReadFile\","
            "\"args\":[{\"label\":\"FileHandle\",\"type\":\"ulong\",\"value\":176},{\"label\":"
            "\"Event\",\"type\":\"ulong\",\"value\":0},{\"label\":\"pApcRoutine\",\"type\":"
            "\"ulong\",\"value\":0},{\"label\":\"pApcContext\",\"type\":\"ulong\",\"value\":0},"
            "{\"label\":\"pIoStatusBlock\",\"type\":\"ulong\",\"value\":3489988136},{\"label\":"
            "\"pBuffer\",\"type\":\"ulong\",\"value\":5242880},{\"label\":\"Length\",\"type\":"
            "\"ulong\",\"value\":256},{\"label\":\"pByteOffset\",\"type\":\"ulong\",\"value\":"
            "3489988096}]},\"new\":{\"offset\":171,\"word1\":5,\"word2\":256,\"leading\":261,"
            "\"ordinal\":219,\"call\":\"NtReadFile\",\"args\":[{\"label\":\"FileHandle\",\"type\":"
            "\"ulong\",\"value\":176},{\"label\":\"Event\",\"type\":\"ulong\",\"value\":0},"
            "{\"label\":\"pApcRoutine\",\"type\":\"ulong\",\"value\":0},{\"label\":"
            "\"pApcContext\",\"type\":\"ulong\",\"value\":0},{\"label\":\"pIoStatusBlock\","
            "\"type\":\"ulong\",\"value\":3489988136},{\"label\":\"pBuffer\",\"type\":\"ulong\","
            "\"value\":5242880},{\"label\":\"Length\",\"type\":\"ulong\",\"value\":512},"
            "{\"label\":\"pByteOffset\",\"type\":\"ulong\",\"value\":3489988096}]},"
            "\"changed\":[[6]]}\n"
            "{\"op\":\"insert\",\"old_index\":6,\"new_index\":5,\"new\":{\"offset\":223,"
            "\"word1\":6,\"word2\":256,\"leading\":262,\"ordinal\":14,\"call\":\"ExAllocatePool\","
            "\"args\":[{\"label\":\"NumberOfBytes\",\"type\":\"ulong\",\"ctype\":\"SIZE_T\","
            "\"value\":16384}]}}\n");
}

// Cutting three bytes leaves NEW's last record incomplete, so NEW ends after five records. OLD's
// sixth record shows as deleted, with the default three records of context: hunk -3,4 +3,3. The
// note names offset 0xDF, which is 223, where that record starts.
TEST(DiffTest, CutAndUnknownEndsAreComparedAsFarAsRead) {
  const std::vector<uint8_t> whole = BuildTestLog(Base());
  std::vector<uint8_t> cut = whole;
  // Cutting three bytes from the end is enough to leave NEW's last record incomplete.
  cut.resize(cut.size() - 3);

  DiffRun run = RunDiff(whole, cut);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("@@ -3,4 +3,3 @@"), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("callsift-diff: NEW '"), std::string::npos);
  EXPECT_NE(run.err.find("': the log ends inside the record at offset 0x000000DF; that record "
                         "is not compared\n"),
            std::string::npos)
      << run.err;

  // Cut inside the last record: the records before it agree.
  const std::vector<TestRecord> base = Base();
  const std::vector<TestRecord> first_five(base.begin(), base.begin() + 5);
  std::vector<uint8_t> five_and_cut = BuildTestLog(first_five);
  // Six bytes after five whole records start a record that is never completed. NEW then has the
  // same five records as OLD, so the status is 0 with only a note on standard error.
  five_and_cut.insert(five_and_cut.end(), {1, 0, 0, 0, 2, 0});
  run = RunDiff(BuildTestLog(first_five), five_and_cut);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("the log ends inside the record"), std::string::npos);

  // A word that is no call ordinal ends OLD behind the same five records.
  std::vector<uint8_t> unknown = BuildTestLog(first_five);
  // Four words whose third, 999, is shown as 0x000003E7 in the note. It is not a call ordinal, so
  // OLD stops after five records, and the note reports these 16 bytes as not compared.
  const std::vector<uint8_t> stop = Words({1, 2, 999, 0}).data();
  unknown.insert(unknown.end(), stop.begin(), stop.end());
  run = RunDiff(unknown, BuildTestLog(first_five));
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.err.find("callsift-diff: OLD '"), std::string::npos);
  EXPECT_NE(run.err.find("0x000003E7 is not a kernel call ordinal (1 to 371); the last 16 bytes "
                         "of the log are not compared"),
            std::string::npos)
      << run.err;

  // -q silences the notes but leaves the status unchanged.
  run = RunDiff(unknown, BuildTestLog(first_five), {"-q"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
}

// A side that stops at its very first record is no call log, whatever the
// other side holds: trouble, named, with no output. Empty logs and logs of
// fewer than four bytes end cleanly, and agree.
TEST(DiffTest, ASideThatStopsAtItsFirstRecordIsNoCallLog) {
  const std::vector<uint8_t> log = BuildTestLog(Base());
  const std::vector<uint8_t> empty;
  // Three bytes cannot hold a first word. Like an empty log, the log ends cleanly with no records,
  // and the sides agree.
  const std::vector<uint8_t> three_bytes = {1, 0, 0};
  const std::vector<uint8_t> unknown = Words({1, 2, 999, 0}).data();
  const std::vector<uint8_t> zeros(64, 0);
  // Base's first record takes 24 bytes, since the second starts at offset 24, so 20 bytes stop
  // inside it.
  const std::vector<uint8_t> cut(log.begin(), log.begin() + 20);
  const std::string no_ordinal =
      " is not a call log: its first record has 0x000003E7 where a kernel call ordinal (1 to "
      "371) belongs\n";
  const std::string zero_ordinal =
      " is not a call log: its first record has 0x00000000 where a kernel call ordinal (1 to "
      "371) belongs\n";
  const std::string cut_short =
      " is not a call log: it ends inside its first record, so there is nothing to compare\n";
  const std::string old_side = "callsift-diff: OLD";
  const std::string new_side = "callsift-diff: NEW";
  struct Case {
    const char* name;
    std::vector<uint8_t> old_log;
    std::vector<uint8_t> new_log;
    std::vector<std::string> options;
    int status;
    std::string err;  // standard error, without the paths of the logs
  };
  // A failing first record gives status 2 and the named message whatever the other side, -q, the
  // JSON form, --stat or narrowing asks for. When both sides fail, OLD's message comes first.
  const Case cases[] = {
      {"two empty logs", empty, empty, {}, 0, ""},
      {"fewer than four bytes", three_bytes, empty, {}, 0, ""},
      {"an unknown ordinal first", unknown, log, {}, 2, old_side + no_ordinal},
      {"zeros first", log, zeros, {}, 2, new_side + zero_ordinal},
      {"a first record cut short", log, cut, {}, 2, new_side + cut_short},
      {"the same, quiet", log, cut, {"-q"}, 2, new_side + cut_short},
      {"the same, as JSON", log, cut, {"--format=json"}, 2, new_side + cut_short},
      {"the same, counted", cut, log, {"--stat"}, 2, old_side + cut_short},
      {"the same, narrowed", log, cut, {"-e", "NtClose"}, 2, new_side + cut_short},
      {"both", unknown, zeros, {}, 2, old_side + no_ordinal + new_side + zero_ordinal},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DiffRun run = RunDiff(c.old_log, c.new_log, c.options);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, "");
    // Removes each quoted path, so the expected messages do not depend on the temporary directory.
    const std::string err = std::regex_replace(run.err, std::regex(" '[^']*'"), "");
    EXPECT_EQ(err, c.err) << run.err;
  }
}

// Reads a log from memory and fails with EIO once `fail_at` bytes are read.
class FailingSource : public ByteSource {
 public:
  // Keeps only the first fail_at bytes, or all of them if fewer. If fail_at is past the end, the
  // source fails at the real end instead of ending cleanly.
  FailingSource(std::span<const uint8_t> bytes, size_t fail_at)
      : bytes_(bytes.first(std::min(fail_at, bytes.size()))) {}
  // While bytes are left, Read returns what MemorySource gives. Where MemorySource would report
  // the end with 0, Read sets EIO and returns -1, so the end of the kept bytes is always a read
  // error.
  ptrdiff_t Read(uint8_t* buffer, size_t size) override {
    const ptrdiff_t got = bytes_.Read(buffer, size);
    if (got != 0) return got;
    error_ = EIO;
    return -1;
  }
  // Refusing every seek makes the source behave like a stream: it can only be read forward.
  bool Seek(uint64_t) override { return false; }
  int error() const override { return error_; }

 private:
  MemorySource bytes_;
  int error_ = 0;
};

// Whether a side's reading fails at its start, in the middle of a record
// or between windows, the comparison ends there: what was read of it is
// compared, and nothing of the other side past that point is taken as
// deleted or inserted.
TEST(DiffTest, ASideWhoseReadingFailsEndsTheComparisonThere) {
  // 400 records, every third a close, the rest allocations, each with its own value.
  std::vector<TestRecord> records;
  for (uint32_t i = 0; i < 400; ++i) records.push_back(i % 3 == 0 ? Close(i) : Allocate(i));
  std::vector<TestRecord> edited = records;
  // A change at index 40, so it comes before a failure in the middle of the log. A deletion at
  // 300, past half of the log.
  edited[40] = Allocate(0xFFFF);
  edited.erase(edited.begin() + 300);
  const std::vector<uint8_t> old_log = BuildTestLog(records);
  const std::vector<uint8_t> new_log = BuildTestLog(edited);
  // 16-record windows make a failure fall between windows as well as inside one.
  AlignBounds small;
  small.window_records = 16;
  for (const bool old_fails : {true, false}) {
    // Failing at byte 0 leaves no records. Byte 30 falls inside the second record. A third and a
    // half of OLD's size fall in the middle of the log, on whichever side fails.
    for (const size_t fail_at : {size_t{0}, size_t{30}, old_log.size() / 3, old_log.size() / 2}) {
      for (const AlignBounds& bounds : {AlignBounds{}, small}) {
        SCOPED_TRACE(std::string(old_fails ? "OLD" : "NEW") + " fails at byte " +
                     std::to_string(fail_at) + ", window " + std::to_string(bounds.window_records));
        const std::vector<uint8_t>& failing_log = old_fails ? old_log : new_log;
        FailingSource failing(failing_log, fail_at);
        MemorySource whole(old_fails ? new_log : old_log);
        // Both sides are read with default options, the same ones used below to list each side's
        // keys.
        RecordSource failing_side(failing, {});
        RecordSource whole_side(whole, {});
        RecordSource& old_side = old_fails ? failing_side : whole_side;
        RecordSource& new_side = old_fails ? whole_side : failing_side;
        // The walk meets every record of the failing side that was read, in
        // order, and the other side's records no further.
        const std::span<const uint8_t> read_of_failing =
            std::span<const uint8_t>(failing_log).first(std::min(fail_at, failing_log.size()));
        const std::vector<uint64_t> failing_keys =
            KeysOfLog(read_of_failing, {}, CompareMode::kValues);
        const std::vector<uint64_t> whole_keys =
            KeysOfLog(old_fails ? new_log : old_log, {}, CompareMode::kValues);
        WalkCheck walk(old_fails ? failing_keys : whole_keys, old_fails ? whole_keys : failing_keys,
                       CompareMode::kValues);
        const ComparisonResult result =
            CompareLogs(old_side, new_side, CompareMode::kValues, walk, bounds);
        // ASSERT so that end() is read only once the side has ended.
        ASSERT_TRUE(failing_side.ended());
        EXPECT_EQ(failing_side.end().end, LoopEnd::kReadError);
        EXPECT_TRUE(failing_side.Failed());
        EXPECT_EQ(failing_side.records_read(), failing_keys.size());
        EXPECT_TRUE(result.ended_at_failure);
        // Tells the walk check which side ended in failure. Then Finish does not require the walk
        // to reach the end of the other side.
        walk.EndedAtFailure(old_fails, !old_fails);
        walk.Finish();
        EXPECT_EQ(walk.problem(), "");
        // Records 0 to 39 agree; the change at 40 is the one edit before
        // the failure in the middle, and the deletion at 300 lies past it.
        EXPECT_LE(walk.deleted() + walk.inserted(), failing_keys.size() > 40 ? 2u : 0u);
      }
    }
  }
}

#ifdef CALLSIFT_HAVE_ZLIB
// A compressed log is compared as the log it holds: the same status and
// output as the plain logs give; a damaged stream is trouble, named with
// where it broke.
TEST(DiffTest, CompressedLogsAreComparedAsTheLogsTheyHold) {
  std::vector<TestRecord> changed_records = Base();
  changed_records[4] = Allocate(0x2001);
  const std::vector<uint8_t> base = BuildTestLog(Base());
  const std::vector<uint8_t> changed = BuildTestLog(changed_records);
  const DiffRun plain = RunDiff(base, changed);
  // ASSERT because the compressed cases below compare against this run's status and output.
  ASSERT_EQ(plain.status, 1);

  struct Case {
    const char* name;
    std::vector<uint8_t> old_log;
    std::vector<uint8_t> new_log;
  };
  std::vector<Case> cases = {
      {"gzip OLD", GzipOf(base), changed},
      {"gzip NEW", base, GzipOf(changed)},
      {"gzip both", GzipOf(base), GzipOf(changed)},
  };
#ifdef CALLSIFT_HAVE_ZSTD
  cases.push_back({"zstd OLD, gzip NEW", ZstdOf(base), GzipOf(changed)});
  // A skippable frame goes in front of the zstd stream, so the stream does not start at the first
  // byte of the file.
  std::vector<uint8_t> skippable_first = SkippableFrame(0xA, {});
  const std::vector<uint8_t> zstd = ZstdOf(changed);
  skippable_first.insert(skippable_first.end(), zstd.begin(), zstd.end());
  cases.push_back({"zstd behind a skippable frame NEW", base, skippable_first});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DiffRun run = RunDiff(c.old_log, c.new_log);
    EXPECT_EQ(run.status, plain.status);
    EXPECT_EQ(run.out, plain.out);
    EXPECT_EQ(run.err, "");
  }
  // A log compared with its own compressed form must agree.
  const DiffRun same = RunDiff(GzipOf(base), base);
  EXPECT_EQ(same.status, 0);
  EXPECT_EQ(same.out, "");

  const std::vector<uint8_t> gzip = GzipOf(base);
  // Half of the gzip file. The error names that byte count as where the stream was cut short, and
  // the records read before it are still compared.
  const std::vector<uint8_t> cut(gzip.begin(),
                                 gzip.begin() + static_cast<ptrdiff_t>(gzip.size() / 2));
  const DiffRun damaged = RunDiff(cut, base);
  EXPECT_EQ(damaged.status, 2);
  EXPECT_NE(damaged.err.find("callsift-diff: OLD '"), std::string::npos) << damaged.err;
  EXPECT_NE(damaged.err.find("': the gzip stream is cut short at byte " +
                             std::to_string(gzip.size() / 2) + " of the file"),
            std::string::npos)
      << damaged.err;
  EXPECT_NE(damaged.err.find("; the records before it are compared\n"), std::string::npos)
      << damaged.err;

  // Read as it is, the gzip header is no record: OLD is no call log.
  const DiffRun as_is = RunDiff(gzip, base, {"--decompress=never"});
  EXPECT_EQ(as_is.status, 2);
  EXPECT_EQ(as_is.out, "");
  EXPECT_NE(as_is.err.find("is not a call log: its first record has 0x"), std::string::npos)
      << as_is.err;
}

// The same log on both sides ends the same way on both: at the unknown
// ordinal that comes before its damage, whatever the reading ahead met.
TEST(DiffTest, BothSidesOfOneCompressedLogEndWhereItsRecordsStop) {
  // The fixture's records stop at an unknown ordinal, 0xFFFF at offset 0x4E20, before the stream's
  // damage. Both sides must stop there and report that rather than the damage.
  const std::vector<uint8_t> gzip = GzipDamagedBehindAnUnknownOrdinal();
  const std::string note =
      ": stopped at offset 0x00004E20: 0x0000FFFF is not a kernel call ordinal (1 to 371); the "
      "rest of the input was not read\n";
  // Twenty runs, so that the result must be the same on each one, however far each side's reading
  // has got when its records stop.
  for (int run_number = 0; run_number < 20; ++run_number) {
    SCOPED_TRACE("run " + std::to_string(run_number));
    const DiffRun run = RunDiff(gzip, gzip);
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(run.out, "");
    // One note a side, each ending where the records stop.
    ASSERT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 2) << run.err;
    const size_t first = run.err.find(note);
    ASSERT_NE(first, std::string::npos) << run.err;
    ASSERT_NE(run.err.find(note, first + note.size()), std::string::npos) << run.err;
  }
}
#endif  // CALLSIFT_HAVE_ZLIB

#ifndef _WIN32
// A stream has no end to count to: past an unknown ordinal it is not read
// on, so input that never ends ends the comparison at once; with no record
// before it, it is no call log on either side.
TEST(DiffTest, InputThatNeverEndsIsNotReadOn) {
  // /dev/zero never ends and gives zero as its first word. Both sides fail at their first record,
  // and neither is read further.
  const char* args[] = {"/dev/zero", "/dev/zero"};
  StringSink out;
  StringSink err;
  EXPECT_EQ(RunCallsiftDiff(args, out, err), 2);
  EXPECT_EQ(out.text, "");
  EXPECT_EQ(err.text,
            "callsift-diff: OLD '/dev/zero' is not a call log: its first record has 0x00000000 "
            "where a kernel call ordinal (1 to 371) belongs\n"
            "callsift-diff: NEW '/dev/zero' is not a call log: its first record has 0x00000000 "
            "where a kernel call ordinal (1 to 371) belongs\n");
}
#endif

TEST(DiffTest, LongDumpsAndStringsAreShortenedWithTheirLength) {
  // A thousand raw bytes after the allocation's argument make the record too long for its
  // prototype. Its 4-byte word plus the 1000 bytes give the 1,004 bytes named in the shortened
  // dump. The strings are 300 bytes each.
  std::vector<TestRecord> old_records = {Allocate(0), CreateFile(std::string(300, 'a'))};
  old_records[0].raw = std::vector<uint8_t>(1000, 0x11);
  std::vector<TestRecord> new_records = {Allocate(0), CreateFile(std::string(300, 'b'))};
  new_records[0].raw = std::vector<uint8_t>(1000, 0x22);
  const DiffRun run = RunDiff(old_records, new_records);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("11111111 ...(1,004 bytes)-]"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(" 11111111 11111111 "), std::string::npos);
  // No run of 257 'a's may appear: strings are cut at 256 characters, followed by their full
  // length in bytes.
  EXPECT_EQ(run.out.find(std::string(257, 'a')), std::string::npos);
  const std::string shortened = std::string(1, '"').append(256, 'b').append("\"...(300 bytes)}");
  EXPECT_NE(run.out.find(shortened), std::string::npos);
  // Every line, with its dump and string shortened, stays under 1200 bytes.
  for (size_t start = 0, end; (end = run.out.find('\n', start)) != std::string::npos;
       start = end + 1) {
    EXPECT_LT(end - start, 1200u) << "a line is not shortened";
  }
}

// Changes at records 21 and 151 are far enough apart to make two hunks. The second hunk spans
// records 148 to 154, three records of context on each side.
TEST(DiffTest, FirstStopsAfterTheFirstHunk) {
  std::vector<TestRecord> old_records;
  for (uint32_t i = 0; i < 200; ++i) old_records.push_back(Allocate(i));
  std::vector<TestRecord> new_records = old_records;
  new_records[20] = Allocate(0xFFFF);
  new_records[150] = Allocate(0xEEEE);
  const DiffRun all = RunDiff(old_records, new_records);
  const DiffRun first = RunDiff(old_records, new_records, {"--first"});
  EXPECT_EQ(all.status, 1);
  EXPECT_EQ(first.status, 1);
  EXPECT_NE(all.out.find("@@ -148,7 +148,7 @@"), std::string::npos) << all.out;
  // With --first, the output is exactly the full output up to where the second hunk starts.
  EXPECT_EQ(first.out, all.out.substr(0, all.out.find("@@ -148")));
  const DiffRun json = RunDiff(old_records, new_records, {"--first", "--format=json"});
  EXPECT_EQ(json.status, 1);
  // JSON with --first stops after the first change: one equal run and the change, two lines.
  EXPECT_EQ(std::count(json.out.begin(), json.out.end(), '\n'), 2) << json.out;
}

// The edits add two allocations and remove the close. ExAllocatePool goes from 2 to 4 and NtClose
// from 1 to 0, over 6 OLD and 7 NEW records. Calls whose count does not change are not listed.
TEST(DiffTest, StatCountsEachCallOnBothSides) {
  std::vector<TestRecord> edited = Base();
  edited.push_back(Allocate(0x5000));
  edited.push_back(Allocate(0x6000));
  edited.erase(edited.begin() + 3);
  const DiffRun run = RunDiff(Base(), edited, {"--stat"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out,
            " ExAllocatePool | 2 -> 4 +2 ++\n"
            " NtClose        | 1 -> 0 -1 -\n"
            " 2 calls differ; 6 records in OLD, 7 in NEW\n");
  EXPECT_EQ(RunDiff(Base(), Base(), {"--stat"}).out, "");
  // A call whose records changed in place has the same count on both sides:
  // it is not listed, and not counted among the calls that differ.
  edited[0] = Allocate(0x9999);
  edited[1] = ReadFile(0xAC, 0x00400000, 0x1234);
  DiffRun changed = RunDiff(Base(), edited, {"--stat"});
  EXPECT_EQ(changed.status, 1);
  EXPECT_EQ(changed.out,
            " ExAllocatePool | 2 -> 4 +2 ++\n"
            " NtClose        | 1 -> 0 -1 -\n"
            " 2 calls differ; 6 records in OLD, 7 in NEW\n");
  std::vector<TestRecord> only_changed = Base();
  only_changed[5] = ReadFile(0xB0, 0x00500000, 0x200);
  changed = RunDiff(Base(), only_changed, {"--stat"});
  EXPECT_EQ(changed.status, 1);
  // Only a change in place: the status is still 1, but no call is listed, and 0 calls are counted
  // as differing.
  EXPECT_EQ(changed.out, " 0 calls differ; 6 records in OLD, 6 in NEW\n");
}

// The first allocation changes, and the close becomes a raw dump. The dump differs by its bytes
// even though the 0xEE handle would otherwise be a named value. Each narrowing below must leave
// out both changed calls to give status 0.
TEST(DiffTest, NarrowingLeavesCallsOut) {
  std::vector<TestRecord> edited = Base();
  edited[0] = Allocate(0x9999);
  // Too long for its prototype, so its bytes count as they are.
  edited[3] = Close(0xEE);
  edited[3].words.clear();
  edited[3].raw = {0xEE, 0, 0, 0, 1, 0, 0, 0};
  EXPECT_EQ(RunDiff(Base(), edited, {"--ignore=ExAllocatePool,NtClose"}).status, 0);
  // Ignoring only the allocation leaves the changed close, so the logs still differ.
  EXPECT_EQ(RunDiff(Base(), edited, {"--ignore=ExAllocatePool"}).status, 1);
  EXPECT_EQ(RunDiff(Base(), edited, {"-e", "NtReadFile,NtCreateFile"}).status, 0);
  // A leading '!' makes -e exclude the listed calls, here both changed ones.
  EXPECT_EQ(RunDiff(Base(), edited, {"-e", "!ExAllocatePool,NtClose"}).status, 0);
  // --strings compares only records with a string, the open, which is unchanged here.
  EXPECT_EQ(RunDiff(Base(), edited, {"--strings"}).status, 0);
  std::vector<TestRecord> renamed = Base();
  renamed[2] = CreateFile("T:\\other.dat");
  const DiffRun strings = RunDiff(Base(), renamed, {"--strings", "--format=json"});
  EXPECT_EQ(strings.status, 1);
  // Only the one record with a string is compared: the change is at index 0.
  EXPECT_EQ(strings.out.rfind("{\"op\":\"change\",\"old_index\":0,\"new_index\":0,", 0), 0u)
      << strings.out;
}

// Each bad command line gives status 2, no standard output, and a standard error that begins with
// the case's message.
TEST(DiffTest, BadCommandLinesAndLogsGiveStatusTwo) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const std::vector<Case> cases = {
      {{}, "callsift-diff: no logs given\n"},
      {{"a"}, "callsift-diff: no NEW log given\n"},
      {{"a", "b", "c"}, "callsift-diff: more than two logs given\n"},
      {{"-", "-"}, "callsift-diff: OLD and NEW cannot both be standard input\n"},
      {{"--compare=fuzzy", "a", "b"},
       "callsift-diff: unknown comparison 'fuzzy' (values, exact or calls)\n"},
      {{"-U", "1001", "a", "b"},
       "callsift-diff: -U needs a count of records from 0 to 1000, not '1001'\n"},
      {{"-U", "x", "a", "b"},
       "callsift-diff: -U needs a count of records from 0 to 1000, not 'x'\n"},
      {{"--color=sometimes", "a", "b"},
       "callsift-diff: unknown colour choice 'sometimes' (auto, always or never)\n"},
      {{"--ignore=NtClsoe", "a", "b"},
       "callsift-diff: unknown call 'NtClsoe' in --ignore; did you mean NtClose?\n"},
      {{"-e", "999", "a", "b"},
       "callsift-diff: call ordinal 999 in -e is out of range (1 to 371)\n"},
      {{"--stat", "--format=json", "a", "b"},
       "callsift-diff: --stat is a text output, not for --format=json\n"},
      {{"--bogus", "a", "b"}, "callsift-diff: unknown option '--bogus'\n"},
      {{"-e", "NtClose", "--ignore", "NtClose", "a", "b"},
       "callsift-diff: -e and --ignore leave no call to compare\n"},
      {{"--ignore=*", "a", "b"}, "callsift-diff: -e and --ignore leave no call to compare\n"},
      {{"--decompress=sometimes", "a", "b"},
       "callsift-diff: unknown --decompress value 'sometimes' (auto or never)\n"},
      {{"--handles=path", "a", "b"},
       "callsift-diff: unknown --handles rule 'path' (file, order, mask or exact)\n"},
      {{"--pointers=file", "a", "b"},
       "callsift-diff: unknown --pointers rule 'file' (mask, order or exact)\n"},
      {{"--side-by-side=19", "a", "b"},
       "callsift-diff: --side-by-side needs a width of 20 to 1000 columns, not '19'\n"},
      {{"--side-by-side=1001", "a", "b"},
       "callsift-diff: --side-by-side needs a width of 20 to 1000 columns, not '1001'\n"},
      {{"--side-by-side=", "a", "b"},
       "callsift-diff: --side-by-side needs a width of 20 to 1000 columns, not ''\n"},
      {{"--side-by-side=8O", "a", "b"},
       "callsift-diff: --side-by-side needs a width of 20 to 1000 columns, not '8O'\n"},
      {{"-y", "--format=json", "a", "b"},
       "callsift-diff: --side-by-side is a text output, not for --format=json\n"},
      {{"-y", "--stat", "a", "b"},
       "callsift-diff: --side-by-side and --stat are two outputs; choose one\n"},
      {{"--output=", "a", "b"}, "callsift-diff: --output needs a file name\n"},
      {{"-o"}, "callsift-diff: option '-o' needs a value\n"},
      {{"/no/such/dir/old.calllog", "/no/such/dir/new.calllog"},
       "callsift-diff: cannot open '/no/such/dir/old.calllog': No such file or directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    std::vector<const char*> args;
    for (const std::string& arg : c.args) args.push_back(arg.c_str());
    StringSink out;
    StringSink err;
    EXPECT_EQ(RunCallsiftDiff(args, out, err), 2);
    EXPECT_EQ(out.text, "");
    // Only the start of standard error is compared, so a message may be followed by further text.
    EXPECT_EQ(err.text.substr(0, c.err.size()), c.err);
  }
}

TEST(DiffTest, HelpAndVersion) {
  // Both options succeed with status 0 and print to standard output only. Each is also run against
  // a sink that cannot be written.
  for (const char* option : {"--help", "--version"}) {
    const char* args[] = {option};
    StringSink out;
    StringSink err;
    EXPECT_EQ(RunCallsiftDiff(args, out, err), 0);
    EXPECT_EQ(err.text, "");
    if (std::string_view(option) == "--version") {
      // The version comes from the CALLSIFT_VERSION macro, joined at compile time to the expected
      // string.
      EXPECT_EQ(out.text, "callsift-diff " CALLSIFT_VERSION "\n");
    } else {
      // The help must start with the usage line, and must name each listed option somewhere in its
      // text.
      EXPECT_EQ(out.text.rfind("Usage: callsift-diff [OPTION]... OLD NEW\n", 0), 0u);
      for (const char* name :
           {"--unified", "--first", "--stat", "--format", "--compare", "--calls", "--ignore",
            "--strings", "--color", "--quiet", "-y, --side-by-side[=WIDTH]", "-o, --output=FILE"}) {
        EXPECT_NE(out.text.find(name), std::string::npos) << name;
      }
    }
    // Output that cannot be written is said to be so.
    struct FullSink : OutputSink {
      // Every write fails and error() gives ENOSPC. So the run must give status 2 and name what it
      // could not write.
      bool Write(const char*, size_t) override { return false; }
      int error() const override { return ENOSPC; }
    } full;
    StringSink full_err;
    EXPECT_EQ(RunCallsiftDiff(args, full, full_err), 2);
    // option+2 skips the leading "--", so the message names "help" or "version".
    EXPECT_EQ(full_err.text, std::string("callsift-diff: cannot write the ") + (option + 2) +
                                 ": No space left on device\n");
  }
}

// Without a colour option, output to the in-memory sink has no escape sequences and matches
// --color=never. --color=always marks deletions red, insertions green, and the changed argument in
// reverse video.
TEST(DiffTest, ColorOnlyWhenAsked) {
  std::vector<TestRecord> changed = Base();
  changed[5] = ReadFile(0xB0, 0x00500000, 0x200);
  const DiffRun plain = RunDiff(Base(), changed);
  EXPECT_EQ(plain.out.find('\x1b'), std::string::npos);
  const DiffRun colored = RunDiff(Base(), changed, {"--color=always"});
  EXPECT_NE(colored.out.find("\x1b[31m-"), std::string::npos) << colored.out;
  EXPECT_NE(colored.out.find("\x1b[32m+"), std::string::npos);
  EXPECT_NE(colored.out.find("\x1b[7mLength=0x00000200\x1b[27m"), std::string::npos);
  EXPECT_EQ(RunDiff(Base(), changed, {"--color=never"}).out, plain.out);
}

}  // namespace
}  // namespace callsift::diff
