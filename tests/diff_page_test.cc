// The page that callsift-diff -f html writes, read back: its operations are
// --format=json's lines, its record lines are the records those operations
// cover, its rows stop at the bound and count what they leave out, and
// nothing of a log's name ends an element of the page early.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "diff/html_writer.h"
#include "diff/run_diff.h"
#include "diff_test_logs.h"
#include "page_reader.h"
#include "tables/call_catalogue.h"
#include "test_support.h"

namespace callsift::diff {
namespace {

using Json = nlohmann::json;

// What a page embeds: each stream's text, chunks joined, and the run's JSON.
struct DiffPage {
  // The operations' text, every callsift-diff-ops chunk appended in page order; a run's
  // --format=json output must equal it byte for byte.
  std::string ops;
  // The record lines, every callsift-diff-lines chunk appended in page order, one line per record
  // side.
  std::string lines;
  // The raw text between the run element's tags; it stays empty when the page has no such element.
  std::string run;
  bool whole = true;  // every chunk decodes and inflates
};

// Finds each ops and lines element, base64-decodes and then gunzips its body, and appends the
// result to its stream. A missing "</script>", bad base64 or a bad gzip stream adds nothing and
// clears whole, so a test can tell a broken page from an empty one.
DiffPage ReadDiffPage(const std::string& html) {
  DiffPage page;
  for (const std::string kind : {"ops", "lines"}) {
    const std::string open =
        "<script type=\"application/octet-stream\" class=\"callsift-diff-" + kind + "\">";
    // The next search starts just past the opening tag already taken, because the position was
    // advanced before the increment runs.
    for (size_t at = html.find(open); at != std::string::npos; at = html.find(open, at)) {
      at += open.size();
      const size_t end = html.find("</script>", at);
      // Each step runs only while ok still holds, and each may clear it; once ok is false, later
      // steps are skipped and the text is empty.
      bool ok = end != std::string::npos;
      const std::string packed = ok ? FromBase64(html.substr(at, end - at), ok) : "";
      const std::string text = ok ? InflateGzip(packed, ok) : "";
      // Once whole is false it stays false, however many chunks follow.
      page.whole = page.whole && ok;
      (kind == "ops" ? page.ops : page.lines) += text;
    }
  }
  const std::string open = "<script type=\"application/json\" id=\"callsift-diff-run\">";
  // Only the first run element is read.
  const size_t at = html.find(open);
  if (at != std::string::npos) {
    const size_t end = html.find("</script>", at);
    page.run = html.substr(at + open.size(), end - at - open.size());
  }
  return page;
}

// Reads the file's bytes in binary mode, so nothing is translated; a file that cannot be opened
// gives an empty string.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Splits at each '\n' and keeps empty lines in between, while a final newline adds no empty entry:
// "a\n\nb\n" gives {"a", "", "b"}.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

struct DiffRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs the program in this process, with its two streams caught in sinks; the argv pointers point
// into `args`, which lives until the call returns.
DiffRun Diff(std::vector<std::string> args) {
  std::vector<const char*> argv;
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  StringSink out;
  StringSink err;
  DiffRun run;
  run.status = RunCallsiftDiff(argv, out, err);
  run.out = std::move(out.text);
  run.err = std::move(err.text);
  return run;
}

// A pair of logs with deletions, insertions, changes and a moved block.
struct Pair {
  TempDir dir;
  std::string old_path;
  std::string new_path;
  // Record counts of each log, which the page's counts and left-out figures are checked against.
  size_t old_records = 0;
  size_t new_records = 0;
};

// Makes 300 random records and puts five more at the front, Allocate(104) down to Allocate(100).
// NEW is OLD with those five moved to the end, followed by 20 edits: 7 deletions, 7 insertions and
// 6 replacements. Both logs end with 305 records.
void MakePair(Pair& pair, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<TestRecord> old_records;
  for (int i = 0; i < 300; ++i) {
    switch (random() % 3) {
      case 0:
        old_records.push_back(Allocate(random() % 5));
        break;
      case 1:
        old_records.push_back(ReadFile(0xAC, 0x1000, 0x100 * (random() % 4)));
        break;
      default:
        old_records.push_back(CreateFile(random() % 2 ? "T:\\a.dat" : "T:\\b.dat"));
        break;
    }
  }
  for (uint32_t i = 0; i < 5; ++i) old_records.insert(old_records.begin(), Allocate(100 + i));
  std::vector<TestRecord> new_records(old_records.begin() + 5, old_records.end());
  new_records.insert(new_records.end(), old_records.begin(), old_records.begin() + 5);
  for (int e = 0; e < 20; ++e) {
    // Positions stay below size - 5, so no edit touches the moved block at NEW's end.
    const size_t at = random() % (new_records.size() - 5);
    if (e % 3 == 0) {
      new_records.erase(new_records.begin() + static_cast<ptrdiff_t>(at));
    } else if (e % 3 == 1) {
      new_records.insert(new_records.begin() + static_cast<ptrdiff_t>(at), Allocate(7));
    } else {
      // No generated ReadFile has this third argument, since they only use multiples of 0x100 up
      // to 0x300.
      new_records[at] = ReadFile(0xAC, 0x1000, 0x999);
    }
  }
  // A fixed seed makes the same pair on every run, so the tests' counts do not vary.
  pair.old_path = pair.dir.Write("old.calllog", BuildTestLog(old_records));
  pair.new_path = pair.dir.Write("new.calllog", BuildTestLog(new_records));
  pair.old_records = old_records.size();
  pair.new_records = new_records.size();
}

// The record lines the operations cover, as the page holds them: two for
// an equal or changed record, one for a deleted or inserted one.
size_t LinesCovered(const std::string& ops_text) {
  // Example: equal with count 3, one change and one delete give 6 + 2 + 1 = 9 lines.
  size_t lines = 0;
  for (const std::string& line : Lines(ops_text)) {
    const Json op = Json::parse(line);
    const std::string kind = op["op"];
    if (kind == "repeat") {
      // The block's lines from each side that holds it.
      const size_t length = op["length"];
      // A repeat of length 2 with old_times 3 and new_times 0 covers 2 lines: the block is written
      // once per side, not once per time.
      lines += (op["old_times"] > 0 ? length : 0) + (op["new_times"] > 0 ? length : 0);
      continue;
    }
    lines += kind == "equal" ? 2 * op["count"].get<size_t>() : kind == "change" ? 2 : 1;
  }
  return lines;
}

TEST(DiffPageTest, OperationsAreTheJsonLinesAndLinesTheirRecords) {
  Pair pair;
  MakePair(pair, 4);
  // Each option set must give the same operations in both formats, and the lines must agree with
  // them.
  for (const std::vector<std::string>& options : {std::vector<std::string>{},
                                                  {"--compare=exact"},
                                                  {"--handles=order", "-e", "%file"},
                                                  {"--no-fold"}}) {
    // The JSON run names --fold before the options, while the page run gets only the options, so
    // the equality checked below also ties the page's folding to the options given.
    std::vector<std::string> json_args{"--format=json", "--fold"};
    json_args.insert(json_args.end(), options.begin(), options.end());
    json_args.insert(json_args.end(), {pair.old_path, pair.new_path});
    const DiffRun json = Diff(json_args);
    std::vector<std::string> page_args{"-f", "html"};
    page_args.insert(page_args.end(), options.begin(), options.end());
    page_args.insert(page_args.end(), {pair.old_path, pair.new_path});
    const DiffRun html = Diff(page_args);
    ASSERT_EQ(html.status, json.status) << html.err;
    // Status 1: the logs differ.
    ASSERT_EQ(json.status, 1);
    const DiffPage page = ReadDiffPage(html.out);
    ASSERT_TRUE(page.whole);
    EXPECT_EQ(page.ops, json.out);
    EXPECT_EQ(Lines(page.lines).size(), LinesCovered(page.ops));
    const Json run = Json::parse(page.run);
    // With the default bound nothing of this 305-record pair is left out.
    EXPECT_EQ(run["leftOut"]["old"], 0);
    EXPECT_EQ(run["leftOut"]["differences"], 0);
  }
}

// Each changed record's two lines mark the same number of arguments, and
// only they hold marks; a deleted record's line is OLD's line; an equal
// record's NEW line is left empty when it is OLD's.
TEST(DiffPageTest, ChangedArgumentsAreMarkedOnBothLines) {
  Pair pair;
  MakePair(pair, 7);
  // Unfolded, so that every change of the pair is one.
  const DiffRun html = Diff({"-f", "html", "--no-fold", pair.old_path, pair.new_path});
  const DiffPage page = ReadDiffPage(html.out);
  const std::vector<std::string> lines = Lines(page.lines);
  // Index into the record lines. Each operation advances it by the lines it covers, so it must end
  // exactly at their count.
  size_t at = 0;
  size_t changes = 0;
  size_t other_lines = 0;  // equal records whose header words differ
  for (const std::string& text : Lines(page.ops)) {
    const Json op = Json::parse(text);
    const std::string kind = op["op"];
    // '\x01' is the byte that marks a changed argument in a line.
    auto marks = [](const std::string& line) {
      return std::count(line.begin(), line.end(), '\x01');
    };
    if (kind == "equal") {
      // NEW's line is left empty where it is OLD's.
      for (size_t i = 0; i < 2 * op["count"].get<size_t>(); i += 2) {
        EXPECT_EQ(marks(lines[at + i]) + marks(lines[at + i + 1]), 0);
        ASSERT_FALSE(lines[at + i].empty());
        // A NEW line is either empty or differs from its OLD line, so a NEW line that repeats
        // OLD's is never written out in full.
        EXPECT_NE(lines[at + i], lines[at + i + 1]);
        if (!lines[at + i + 1].empty()) ++other_lines;
      }
      at += 2 * op["count"].get<size_t>();
    } else if (kind == "change") {
      ++changes;
      // The count of marks on each line must equal the number of entries in the operation's
      // "changed" list.
      EXPECT_EQ(marks(lines[at]), static_cast<ptrdiff_t>(op["changed"].size())) << lines[at];
      EXPECT_EQ(marks(lines[at + 1]), static_cast<ptrdiff_t>(op["changed"].size()));
      EXPECT_NE(lines[at].find(op["old"]["call"].get<std::string>()), std::string::npos);
      at += 2;
    } else if (kind == "repeat") {
      // The block's lines from each side that holds it, unmarked.
      for (const char* side : {"old", "new"}) {
        // A side whose times are 0 holds no block lines.
        if (op[std::string(side) + "_times"] == 0) continue;
        for (const Json& record : op[std::string(side) + "_block"]) {
          EXPECT_NE(lines[at].find(record["call"].get<std::string>()), std::string::npos);
          EXPECT_EQ(marks(lines[at]), 0);
          ++at;
        }
      }
    } else {
      // A deletion shows OLD's record and an insertion NEW's.
      const std::string call = op[kind == "delete" ? "old" : "new"]["call"];
      EXPECT_NE(lines[at].find(call), std::string::npos) << lines[at];
      EXPECT_EQ(marks(lines[at]), 0);
      at += 1;
    }
  }
  EXPECT_GT(changes, 0u);
  // The pair must hold at least one equal record whose NEW line is written, or the empty-line
  // check above would prove nothing.
  EXPECT_GT(other_lines, 0u);
  EXPECT_EQ(at, lines.size());
}

TEST(DiffPageTest, RowsStopAtTheBoundAndCountWhatTheyLeaveOut) {
  Pair pair;
  MakePair(pair, 11);
  // A bound of 0 holds every line, as leftOut.old being 0 shows; this page is the reference for
  // the cut pages.
  const DiffRun all = Diff({"-f", "html", "--html-records=0", pair.old_path, pair.new_path});
  const Json all_run = Json::parse(ReadDiffPage(all.out).run);
  EXPECT_EQ(all_run["leftOut"]["old"], 0);
  EXPECT_EQ(all_run["old"]["records"], pair.old_records);
  EXPECT_EQ(all_run["new"]["records"], pair.new_records);
  // Bounds from one line up; 101 is odd, so the cut can fall between a record's OLD and NEW lines.
  for (const uint64_t bound : {1, 2, 101, 400}) {
    const DiffRun cut = Diff(
        {"-f", "html", "--html-records=" + std::to_string(bound), pair.old_path, pair.new_path});
    EXPECT_EQ(cut.status, 1);
    const DiffPage page = ReadDiffPage(cut.out);
    ASSERT_TRUE(page.whole);
    const Json run = Json::parse(page.run);
    const std::vector<std::string> lines = Lines(page.lines);
    EXPECT_LE(lines.size(), bound);
    EXPECT_EQ(run["lines"], lines.size());
    // The lines held are those of the whole page, as far as they go.
    const std::vector<std::string> all_lines = Lines(ReadDiffPage(all.out).lines);
    // A cut page is a prefix of the whole page's lines.
    EXPECT_TRUE(std::equal(lines.begin(), lines.end(), all_lines.begin())) << bound;
    // What is held and what is left out make up both logs.
    uint64_t old_held = 0;
    uint64_t new_held = 0;
    for (const std::string& text : Lines(page.ops)) {
      const Json op = Json::parse(text);
      if (op["op"] == "repeat") {
        // A repeat stands for length times times records on each side.
        old_held += op["length"].get<uint64_t>() * op["old_times"].get<uint64_t>();
        new_held += op["length"].get<uint64_t>() * op["new_times"].get<uint64_t>();
        continue;
      }
      // A change counts one record on each side, a deletion only on OLD, and an insertion only on
      // NEW.
      const uint64_t count = op["op"] == "equal" ? op["count"].get<uint64_t>() : 1;
      if (op["op"] != "insert") old_held += count;
      if (op["op"] != "delete") new_held += count;
    }
    // With no operation held, the lines are equal records, two per record: 1 line counts 0 records
    // and 2 lines count 1.
    if (page.ops.empty()) old_held = new_held = lines.size() / 2;
    EXPECT_EQ(old_held + run["leftOut"]["old"].get<uint64_t>(), pair.old_records) << bound;
    EXPECT_EQ(new_held + run["leftOut"]["new"].get<uint64_t>(), pair.new_records) << bound;
    // Every bound tried leaves some difference out.
    EXPECT_GT(run["leftOut"]["differences"].get<uint64_t>(), 0u);
    // The first difference and the table count the whole comparison.
    EXPECT_EQ(run["firstDifference"], all_run["firstDifference"]);
    EXPECT_EQ(run["stat"], all_run["stat"]);
  }
}

TEST(DiffPageTest, LogsThatAgreeHoldTheirLinesAndNoOperation) {
  Pair pair;
  MakePair(pair, 3);
  // The same log on both sides: status 0.
  const DiffRun run = Diff({"-f", "html", pair.old_path, pair.old_path});
  EXPECT_EQ(run.status, 0) << run.err;
  const DiffPage page = ReadDiffPage(run.out);
  EXPECT_EQ(page.ops, "");
  const std::vector<std::string> lines = Lines(page.lines);
  // Two lines per record: 305 records give 610 lines.
  ASSERT_EQ(lines.size(), 2 * pair.old_records);
  // NEW's lines are OLD's, so left empty.
  for (size_t i = 0; i < lines.size(); i += 2) {
    EXPECT_FALSE(lines[i].empty());
    EXPECT_EQ(lines[i + 1], "");
  }
  const Json facts = Json::parse(page.run);
  EXPECT_TRUE(facts["firstDifference"].is_null());
  EXPECT_EQ(facts["stat"], "");
}

TEST(DiffPageTest, NamesAndOptionsCannotEndTheirElement) {
#ifdef _WIN32
  GTEST_SKIP() << "a Windows file name cannot hold '<'";
#else
  Pair pair;
  MakePair(pair, 5);
  // The name below holds a '/', so "x<" is a directory and the log is the file
  // "script><b>&amp;.calllog" inside it.
  std::filesystem::create_directory(pair.dir.path() + "/x<");
  const std::string old_path = pair.dir.path() + "/x</script><b>&amp;.calllog";
  std::filesystem::copy_file(pair.old_path, old_path);
  const std::string page_path = pair.dir.path() + "/page.html";
  const DiffRun run =
      Diff({"-f", "html", "-o", page_path, "-e", "!<script>", old_path, pair.new_path});
  // "<script>" is no call: the command line is refused, naming it.
  EXPECT_EQ(run.status, 2);
  const DiffRun good =
      Diff({"-f", "html", "-o", page_path, "--ignore=NtClose", old_path, pair.new_path});
  ASSERT_EQ(good.status, 1) << good.err;
  EXPECT_EQ(good.out, "");
  const DiffPage page = ReadDiffPage(ReadText(page_path));
  ASSERT_TRUE(page.whole);
  // The run JSON holds none of these bytes, yet below it parses back to the exact name, so they
  // are written in an escaped form that JSON reads back as the same characters.
  EXPECT_EQ(page.run.find_first_of("<>&"), std::string::npos);
  const Json facts = Json::parse(page.run);
  EXPECT_EQ(facts["old"]["name"], old_path);
  // The recorded options leave out the log names.
  EXPECT_EQ(facts["options"], Json::array({"-f", "html", "-o", page_path, "--ignore=NtClose"}));
#endif
}

// Folded repeats, made by hand: each side's block lines, OLD's first.
TEST(DiffPageTest, RepeatHoldsEachSidesBlock) {
  DiffRecord records[3];
  for (uint32_t i = 0; i < 3; ++i) {
    records[i].ordinal = i + 1;
    records[i].name = LookUpCall(i + 1).name;
    records[i].word1 = 0x1000 + i;
  }
  StringSink out;
  DiffPageSettings settings;
  HtmlWriter writer(out, settings);
  DiffOp repeat;
  repeat.kind = OpKind::kRepeat;
  // A block of 2 records, repeated 3 times in OLD and 5 times in NEW.
  repeat.repeat_length = 2;
  repeat.old_times = 3;
  repeat.new_times = 5;
  repeat.old_block = {&records[0], &records[1]};
  repeat.new_block = {&records[0], &records[2]};
  repeat.old_record = &records[0];
  repeat.new_record = &records[0];
  ASSERT_TRUE(writer.Take(repeat));
  // The same block again with OLD's side cleared. Its indexes, 6 = 2 × 3 and 10 = 2 × 5, lie just
  // past the first repeat.
  DiffOp one_side = repeat;
  one_side.old_index = 6;
  one_side.new_index = 10;
  one_side.old_times = 0;
  one_side.old_block.clear();
  one_side.old_record = nullptr;
  ASSERT_TRUE(writer.Take(one_side));
  ASSERT_TRUE(writer.Finish());
  const DiffPage page = ReadDiffPage(out.text);
  const std::vector<std::string> lines = Lines(page.lines);
  // The first repeat gives 2 OLD and 2 NEW lines, and the second only 2 NEW lines.
  ASSERT_EQ(lines.size(), 6u);
  const std::string_view names[6] = {records[0].name, records[1].name, records[0].name,
                                     records[2].name, records[0].name, records[2].name};
  for (size_t i = 0; i < 6; ++i) EXPECT_NE(lines[i].find(names[i]), std::string::npos) << i;
  const Json run = Json::parse(page.run);
  // OLD is 2 × 3 = 6 records; NEW is 2 × 5 + 2 × 5 = 20. The counts come from times, not from
  // lines.
  EXPECT_EQ(run["old"]["records"], 6);
  EXPECT_EQ(run["new"]["records"], 20);
}

TEST(DiffPageTest, BadCommandLines) {
  Pair pair;
  MakePair(pair, 2);
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"-f", "html", "--stat"}, "--stat is not for --format=html"},
      {{"-f", "html", "--first"}, "--first is not for --format=html"},
      {{"-f", "html", "--html-records=ten"}, "--html-records needs a number"},
      {{"-f", "html", "--html-records="}, "--html-records needs a number"},
      {{"--html-records=5"}, "--html-records is for --format=html"},
      {{"-f", "html", "-o", ""}, "--output needs a file name"},
      {{"-f", "xml"}, "(text, json or html)"},
      {{"-f", "html", "-o", pair.old_path}, "it is one of the logs"},
      {{"-f", "html", "-o", pair.new_path}, "it is one of the logs"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    // Both logs are appended to every case, so each is refused on its options alone.
    args.insert(args.end(), {pair.old_path, pair.new_path});
    const DiffRun run = Diff(args);
    EXPECT_EQ(run.status, 2) << c.message;
    EXPECT_NE(run.err.find("callsift-diff: "), std::string::npos) << run.err;
    // Each message begins with the program's name and holds the case's own words.
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
  // The logs named as -o were left as they were.
  EXPECT_EQ(Diff({pair.old_path, pair.new_path}).status, 1);
  EXPECT_NE(Diff({"--help"}).out.find("--html-records"), std::string::npos);
}

TEST(DiffPageTest, PageThatCannotBeWrittenFails) {
#ifdef _WIN32
  GTEST_SKIP() << "no /dev/full";
#else
  Pair pair;
  MakePair(pair, 2);
  // Writing to /dev/full fails for lack of space, so the page cannot be written: status 2, naming
  // the file.
  const DiffRun run = Diff({"-f", "html", "-o", "/dev/full", pair.old_path, pair.new_path});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("cannot write"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("/dev/full"), std::string::npos) << run.err;
#endif
}

}  // namespace
}  // namespace callsift::diff
