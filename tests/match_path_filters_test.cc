// Records chosen by what their -v line says (--match) and by the paths they
// name or use (-P): the patterns themselves, every output keeping exactly
// the records a reference picks from the whole -v report, the handle table
// seeing records that other filters hide, the filters combining with AND,
// and bad values on the command line.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "bench_log.h"
#include "call_ordinals.h"
#include "decode/call_log.h"
#include "decode/text_patterns.h"
#include "diff/run_diff.h"
#include "driver/run_report.h"
#include "log_builder.h"
#include "output/output_sink.h"
#include "test_support.h"

namespace callsift {
namespace {

// --- the patterns ------------------------------------------------------

bool LineMatches(std::string_view pattern, bool ignore_case, std::string_view line) {
  LinePattern made;
  EXPECT_EQ(LinePattern::Parse(pattern, ignore_case, made), "") << pattern;
  const bool whole = made.MatchesLine(line);
  // Fed in pieces of every size, the line matches the same.
  for (size_t piece = 1; piece <= 3; ++piece) {
    made.Reset();
    for (size_t at = 0; at < line.size(); at += piece) made.Feed(line.substr(at, piece));
    EXPECT_EQ(made.matched(), whole) << pattern << " in pieces of " << piece << ": " << line;
  }
  return whole;
}

TEST(LinePatternTest, GlobsAnywhereInTheLine) {
  struct Case {
    std::string pattern;
    bool ignore_case;
    std::string line;
    bool matches;
  };
  const std::string long_text(150, 'a');
  const std::string long_line = "x" + long_text + "b" + long_text + "y";
  const Case cases[] = {
      {"Read", false, "NtReadFile(FileHandle=0xAC)", true},
      {"read", false, "NtReadFile(FileHandle=0xAC)", false},
      {"read", true, "NtReadFile(FileHandle=0xAC)", true},
      {"READFILE(", true, "NtReadFile(FileHandle=0xAC)", true},
      {"Nt*File", false, "NtReadFile(x)", true},
      {"Nt*File", false, "NtClose(x)", false},
      {"Handle=0x?\?)", false, "NtClose(Handle=0xAC)", true},
      {"Handle=0x?\?)", false, "NtClose(Handle=0xACD)", false},
      {"a*b*c", false, "xxaxxbxxcxx", true},
      {"a*b*c", false, "xxaxxcxxbxx", false},
      {"ab*", false, "xxaxb", false},
      {"*", false, "", true},
      {"**", false, "anything", true},
      {"?", false, "", false},
      {"aab", false, "aaab", true},  // a failed start does not hide a later one
      // A run looked for by its rarest character: found where the run
      // does not fit around it, found before the run ahead has ended.
      {"aZb", false, "xZaZb", true},
      {"aZb", false, "xZaZc", false},
      {"Zab", false, "Za", false},
      {"b*aZ", false, "aZb aZ", true},
      {"b*aZ", false, "aZb", false},
      {"a*??*b", false, "a-b", false},
      {"a*??*b", false, "a--b", true},
      {R"(\*)", false, "a*b", true},
      {R"(\*)", false, "ab", false},
      {R"(a\?)", false, "a?", true},
      {R"(a\?)", false, "ab", false},
      {R"(\\)", false, R"(D:\media)", true},
      {R"(\\)", false, "D:/media", false},
      {R"(D:\media\*)", false, R"("D:\media*")", true},  // \* is a star itself
      {R"(D:\media\*)", false, R"("D:\media\*")", false},
      {R"(D:\media\*)", false, R"("D:\media\title")", false},
      {R"(D:\media)", false, R"("D:\media\title")", true},  // a lone backslash is itself
      {"\"D:\\\\media", false, R"({"D:\media"})", true},
      {"é", true, "É", false},  // case-blind for ASCII only
      // Past one word of positions.
      {long_text + "b" + long_text, false, long_line, true},
      {long_text + "?" + long_text + "y", false, long_line, true},
      {long_text + "c" + long_text, false, long_line, false},
      {"x*" + long_text + "B*Y", true, long_line, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LineMatches(c.pattern, c.ignore_case, c.line), c.matches)
        << "'" << c.pattern << "' " << c.ignore_case << " in '" << c.line << "'";
  }
}

TEST(PathPatternTest, MatchesTheWholePathOrItsLastComponent) {
  struct Case {
    std::string_view pattern;
    std::string_view path;
    bool matches;
  };
  const Case cases[] = {
      {"save.dat", R"(T:\save.dat)", true},
      {"SAVE.DAT", R"(t:\Save.Dat)", true},
      {"save.dat", R"(T:\save.dat.bak)", false},
      {"save.dat", R"(T:\x\save.dat)", true},
      {"save", R"(T:\save.dat)", false},
      {R"(D:\media\*)", R"(D:\media\title.xpr)", true},
      {R"(D:\media\*)", R"(D:\media\sub\title.xpr)", true},
      {R"(D:\media\*)", R"(D:\media)", false},
      {R"(D:\media\*)", R"(E:\media\title.xpr)", false},
      {"*.xpr", R"(D:\media\title.xpr)", true},
      {"?:\\*", R"(U:\settings.dat)", true},
      {"title.???", R"(D:\media\title.xpr)", true},
      {"title.??", R"(D:\media\title.xpr)", false},
      {"media", R"(D:\media\title.xpr)", false},
      {R"(\Device\CdRom0)", R"(\Device\CdRom0)", true},
      {"cdrom0", R"(\Device\CdRom0)", true},
      {"*", "x", true},
  };
  for (const Case& c : cases) {
    PathPattern pattern;
    ASSERT_EQ(PathPattern::Parse(c.pattern, pattern), "");
    EXPECT_EQ(pattern.Matches(c.path), c.matches) << c.pattern << " against " << c.path;
  }
  PathPattern empty;
  EXPECT_NE(PathPattern::Parse("", empty), "");
  LinePattern empty_line;
  EXPECT_NE(LinePattern::Parse("", false, empty_line), "");
}

// --- runs over logs ----------------------------------------------------

std::vector<std::string> LinesOf(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    lines.emplace_back(text.substr(0, end + 1));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return lines;
}

std::string RunOver(const std::vector<uint8_t>& bytes, ReportSettings settings,
                    bool fast_path = true, size_t block_size = size_t{1} << 16) {
  StringSink sink;
  MemorySource source(bytes);
  LogReader log(source, block_size);
  settings.fast_path = fast_path;
  RunReport(log, sink, settings);
  return std::move(sink.text);
}

// An independent reading of a --match pattern: the pattern's positions, a
// star as a position of its own, matched by a table over (position, text
// offset), the whole of `*pattern*` against the line.
struct ReferencePattern {
  // -1: `*`; -2: `?`; else the character.
  std::vector<int> tokens;
  bool ignore_case;

  ReferencePattern(std::string_view pattern, bool fold) : ignore_case(fold) {
    tokens.push_back(-1);
    for (size_t i = 0; i < pattern.size(); ++i) {
      const char c = pattern[i];
      if (c == '\\' && i + 1 < pattern.size() &&
          std::string_view("*?\\").find(pattern[i + 1]) != std::string_view::npos) {
        tokens.push_back(static_cast<unsigned char>(pattern[++i]));
      } else {
        tokens.push_back(c == '*' ? -1 : c == '?' ? -2 : static_cast<unsigned char>(c));
      }
    }
    tokens.push_back(-1);
  }
  bool Same(int token, char c) const {
    const auto fold = [&](int x) { return ignore_case ? std::tolower(x) : x; };
    return token == -2 || fold(token) == fold(static_cast<unsigned char>(c));
  }
  bool Matches(std::string_view line) const {
    // can[j]: the first i tokens match the first j characters.
    std::vector<char> can(line.size() + 1, 0);
    can[0] = 1;
    for (const int token : tokens) {
      std::vector<char> next(line.size() + 1, 0);
      for (size_t j = 0; j <= line.size(); ++j) {
        if (token == -1) {
          next[j] = can[j] || (j > 0 && next[j - 1]);
        } else {
          next[j] = j > 0 && can[j - 1] && Same(token, line[j - 1]);
        }
      }
      can.swap(next);
    }
    return can[line.size()] != 0;
  }
};

std::vector<uint8_t> MixedLog(uint64_t seed, size_t bytes) {
  BenchLogGenerator generator(BenchProfile::kMixed, seed);
  std::vector<uint8_t> log;
  generator.AppendRecords(bytes, log);
  return log;
}

// Each output, with --match, holds exactly the lines of its whole report
// whose records' -v lines the reference matches: the classic text and the
// JSON Lines too, whose own lines differ from the -v line.
TEST(MatchFilterTest, EveryOutputKeepsTheRecordsWhoseVerboseLineMatches) {
  const std::vector<uint8_t> log = MixedLog(21, size_t{1} << 18);
  ReportSettings verbose_settings;
  verbose_settings.text.verbose = true;
  const std::vector<std::string> verbose_lines = LinesOf(RunOver(log, verbose_settings));
  ASSERT_GT(verbose_lines.size(), 3000u);
  struct Case {
    std::vector<std::string> patterns;
    bool ignore_case;
  };
  const std::vector<Case> cases = {
      {{"NtClose("}, false},
      {{"ntclose("}, false},
      {{"ntclose("}, true},
      {{"Nt*File(FileHandle=0x?\?"}, false},
      {{R"(\Device\CdRom0\*)"}, false},  // a lone backslash, then a star
      {{R"("\\Device\\CdRom0\\*")"}, true},
      {{"GENERIC_READ", "FILE_SHARE_WRITE"}, false},  // either
      {{"(FILE_OPEN)", "KeSetEvent(*,*x00000001"}, true},
      {{"NoSuchCall"}, false},
      {{"*"}, false},
  };
  for (const Case& c : cases) {
    std::vector<ReferencePattern> references;
    for (const std::string& pattern : c.patterns) references.emplace_back(pattern, c.ignore_case);
    std::vector<bool> wanted;
    size_t wanted_count = 0;
    for (const std::string& line : verbose_lines) {
      bool matches = false;
      for (const ReferencePattern& reference : references) {
        matches = matches || reference.Matches(std::string_view(line).substr(0, line.size() - 1));
      }
      wanted.push_back(matches);
      wanted_count += matches ? 1 : 0;
    }
    for (const OutputKind kind : {OutputKind::kText, OutputKind::kJson}) {
      for (const bool verbose : {false, true}) {
        ReportSettings settings;
        settings.kind = kind;
        settings.text.verbose = verbose;
        const std::vector<std::string> whole = LinesOf(RunOver(log, settings));
        ASSERT_EQ(whole.size(), verbose_lines.size());
        std::string expected;
        for (size_t i = 0; i < whole.size(); ++i) {
          if (wanted[i]) expected += whole[i];
        }
        for (const std::string& pattern : c.patterns) {
          LinePattern made;
          ASSERT_EQ(LinePattern::Parse(pattern, c.ignore_case, made), "");
          settings.match.Add(std::move(made));
        }
        for (const bool fast_path : {true, false}) {
          for (const size_t block_size : {size_t{1} << 16, size_t{37}}) {
            SCOPED_TRACE(c.patterns.front() + (verbose ? " -v" : "") +
                         (kind == OutputKind::kJson ? " json" : " text") +
                         (fast_path ? " fast" : " walked") + " block " +
                         std::to_string(block_size));
            const std::string out = RunOver(log, settings, fast_path, block_size);
            EXPECT_EQ(LinesOf(out).size(), wanted_count);
            EXPECT_EQ(out, expected);
          }
        }
      }
    }
  }
}

// The log of the handle rule's cases: two opens of A and B through the same
// handle value, a read of each, closes, and a directory query.
std::vector<uint8_t> HandleLog(uint32_t second_read_length = 0x8000) {
  LogBuilder log;
  uint32_t seq = 0;
  const auto open = [&](std::string_view path) {
    log.Record(++seq, 0x100, kNtCreateFile, 0xF4,
               Words({0xD004FE30, 0xC0100080, 0xD004FE20, 0xD004FE28, 0, 0x80, 1, 1, 0x60}))
        .ObjectAttributesBlocks(0xD004FE18, 0x0003C280, path);
  };
  const auto read = [&](uint32_t handle, uint32_t length = 0x8000) {
    log.Record(++seq, 0x200, kNtReadFile, 0xF4,
               Words({handle, 0, 0, 0, 0xD004FE28, 0x00400000, length, 0xD004FE00}));
  };
  const auto close = [&](uint32_t handle) {
    log.Record(++seq, 0x300, kNtClose, 0xF4, Words({handle}));
  };
  open(R"(T:\save.dat)");          // 1
  read(0x10);                      // 2: bound to T:\save.dat
  read(0x10, second_read_length);  // 3
  close(0x10);                     // 4
  open(R"(D:\media\a.xpr)");       // 5
  read(0x10);                      // 6: bound to D:\media\a.xpr
  read(0x14);                      // 7: no open pending, unbound
  close(0x10);                     // 8
  close(0x14);                     // 9
  return log.bytes();
}

std::vector<uint64_t> WordsOfKept(const std::string& json) {
  std::vector<uint64_t> kept;
  for (const std::string& line : LinesOf(json)) {
    const size_t at = line.find("\"word1\":");
    kept.push_back(std::stoull(line.substr(at + 8)));
  }
  return kept;
}

TEST(PathFilterTest, KeepsNamersAndInferredUsersOfTheHandle) {
  const std::vector<uint8_t> log = HandleLog();
  struct Case {
    std::vector<std::string_view> patterns;
    std::string calls;   // -e, empty for all
    std::string ranges;  // --records, empty for all
    std::vector<uint64_t> kept;
    std::vector<uint64_t> inferred;
  };
  const std::vector<Case> cases = {
      {{"save.dat"}, "", "", {1, 2, 3, 4}, {2, 3, 4}},
      {{R"(D:\media\*)"}, "", "", {5, 6, 8}, {6, 8}},
      {{"*.XPR", "SAVE.*"}, "", "", {1, 2, 3, 4, 5, 6, 8}, {2, 3, 4, 6, 8}},
      {{"nothing"}, "", "", {}, {}},
      // The opens are hidden by -e or lie before the range, and still bind.
      {{"save.dat"}, "NtReadFile", "", {2, 3}, {2, 3}},
      {{"*.xpr"}, "NtReadFile,NtClose", "", {6, 8}, {6, 8}},
      {{"*.xpr"}, "", "6-", {6, 8}, {6, 8}},
      {{"save.dat"}, "NtReadFile", "3-7", {3}, {3}},
  };
  for (const Case& c : cases) {
    ReportSettings settings;
    settings.kind = OutputKind::kJson;
    for (const std::string_view text : c.patterns) {
      PathPattern pattern;
      ASSERT_EQ(PathPattern::Parse(text, pattern), "");
      settings.paths.push_back(pattern);
    }
    if (!c.ranges.empty()) {
      ASSERT_EQ(RecordRanges::Parse(c.ranges, settings.ranges), "");
    }
    if (!c.calls.empty()) {
      std::vector<uint32_t> ordinals;
      if (c.calls.find("NtReadFile") != std::string::npos) ordinals.push_back(kNtReadFile);
      if (c.calls.find("NtClose") != std::string::npos) ordinals.push_back(kNtClose);
      settings.calls = CallFilter::Only(ordinals);
    }
    for (const bool verbose : {false, true}) {
      SCOPED_TRACE(std::string(c.patterns.front()) + " -e " + c.calls + " --records " + c.ranges +
                   (verbose ? " -v" : ""));
      settings.text.verbose = verbose;
      const std::string out = RunOver(log, settings);
      EXPECT_EQ(WordsOfKept(out), c.kept);
      std::vector<uint64_t> inferred;
      for (const std::string& line : LinesOf(out)) {
        if (line.ends_with(",\"path_inferred\":true}\n")) {
          inferred.push_back(std::stoull(line.substr(line.find("\"word1\":") + 8)));
        }
      }
      EXPECT_EQ(inferred, c.inferred);
    }
  }
}

// On a log of every kind of record, -P keeps the same records whether runs
// of records are taken whole from the log's buffer or each record is walked
// through a buffer too small to hold one: in every output, under -e and
// the record ranges, with records kept by name and through their handle.
TEST(PathFilterTest, RecordsTakenWholeAreKeptAsWalkedOnes) {
  const std::vector<uint8_t> log = MixedLog(23, size_t{1} << 18);
  struct Case {
    std::string_view pattern;
    std::string_view calls;   // -e, empty for all
    std::string_view ranges;  // --records, empty for all
  };
  const std::vector<Case> cases = {
      {"*.xpr", "", ""},
      {"*", "", ""},
      {R"(\device\cdrom0\*)", "NtReadFile,NtClose", ""},
      {"*", "", "300-2000"},
  };
  for (const Case& c : cases) {
    ReportSettings settings;
    PathPattern pattern;
    ASSERT_EQ(PathPattern::Parse(c.pattern, pattern), "");
    settings.paths.push_back(pattern);
    if (!c.ranges.empty()) {
      ASSERT_EQ(RecordRanges::Parse(c.ranges, settings.ranges), "");
    }
    if (!c.calls.empty()) {
      settings.calls = CallFilter::Only(std::vector<uint32_t>{kNtReadFile, kNtClose});
    }
    for (const OutputKind kind : {OutputKind::kText, OutputKind::kJson}) {
      for (const bool verbose : {false, true}) {
        SCOPED_TRACE(std::string(c.pattern) + " -e " + std::string(c.calls) + " --records " +
                     std::string(c.ranges) + (verbose ? " -v" : "") +
                     (kind == OutputKind::kJson ? " json" : " text"));
        settings.kind = kind;
        settings.text.verbose = verbose;
        const std::string walked = RunOver(log, settings, false, 37);
        const std::string whole = RunOver(log, settings);
        EXPECT_EQ(whole, walked);
        if (kind == OutputKind::kJson) {
          size_t inferred = 0;
          for (const std::string& line : LinesOf(whole)) {
            inferred += line.ends_with(",\"path_inferred\":true}\n") ? 1 : 0;
          }
          // Under -e the opens are hidden: what is kept is kept by handle.
          EXPECT_GT(inferred, 0u);
          if (c.calls.empty()) {
            EXPECT_LT(inferred, LinesOf(whole).size());
          }
        }
      }
    }
  }
}

// -e, --match and -P keep the records that each of them keeps alone, in
// every output: JSON lines, the classic text and the summary's count.
TEST(RecordFiltersTest, DifferentFiltersCombineWithAnd) {
  const std::vector<uint8_t> log = MixedLog(22, size_t{1} << 18);
  ReportSettings json;
  json.kind = OutputKind::kJson;
  const auto only_calls = [](ReportSettings settings) {
    settings.calls = CallFilter::Only(std::vector<uint32_t>{kNtReadFile, kNtClose, kNtCreateFile});
    return settings;
  };
  const auto only_match = [](ReportSettings settings) {
    LinePattern pattern;
    EXPECT_EQ(LinePattern::Parse("0x000000?\?,", true, pattern), "");
    settings.match.Add(pattern);
    return settings;
  };
  const auto only_path = [](ReportSettings settings) {
    PathPattern pattern;
    EXPECT_EQ(PathPattern::Parse(R"(\device\cdrom0\*)", pattern), "");
    settings.paths.push_back(pattern);
    return settings;
  };
  const std::vector<std::string> all = LinesOf(RunOver(log, json));
  const std::vector<std::string> calls = LinesOf(RunOver(log, only_calls(json)));
  const std::vector<std::string> match = LinesOf(RunOver(log, only_match(json)));
  const std::vector<std::string> path = LinesOf(RunOver(log, only_path(json)));
  const std::set<std::string> in_calls(calls.begin(), calls.end());
  const std::set<std::string> in_match(match.begin(), match.end());
  std::set<std::string> in_path;
  for (const std::string& line : path) {
    // A record kept only through a handle says so; compare the records.
    std::string record = line;
    const size_t mark = record.find(",\"path_inferred\":true");
    if (mark != std::string::npos)
      record.erase(mark, std::string_view(",\"path_inferred\":true").size());
    in_path.insert(record);
  }
  std::string expected;
  size_t count = 0;
  for (const std::string& line : all) {
    if (in_calls.contains(line) && in_match.contains(line) && in_path.contains(line)) {
      ++count;
    }
  }
  ASSERT_GT(count, 10u);
  ASSERT_LT(count, std::min({calls.size(), match.size(), path.size()}));
  const ReportSettings every = only_path(only_match(only_calls(json)));
  EXPECT_EQ(LinesOf(RunOver(log, every)).size(), count);
  ReportSettings text = every;
  text.kind = OutputKind::kText;
  EXPECT_EQ(LinesOf(RunOver(log, text)).size(), count);
  ReportSettings summary = every;
  summary.kind = OutputKind::kSummaryJson;
  const std::string summary_out = RunOver(log, summary);
  EXPECT_NE(summary_out.find("\"total\":" + std::to_string(count) + ","), std::string::npos)
      << summary_out.substr(0, 400);
}

TEST(RecordFiltersTest, CommandLineTakesTheFiltersAndRefusesEmptyPatterns) {
  const ExeRun named = RunCallsiftExe({"-P", "title.xpr", "-v", CALLSIFT_SAMPLE_LOG});
  EXPECT_EQ(named.status, 0);
  // The open of D:\media\title.xpr, and its handle's query, reads and close.
  EXPECT_EQ(LinesOf(named.out).size(), 5u) << named.out;
  const ExeRun inferred = RunCallsiftExe(
      {"-e", "NtReadFile", "--path=D:\\MEDIA\\*", "-f", "json", CALLSIFT_SAMPLE_LOG});
  EXPECT_EQ(LinesOf(inferred.out).size(), 2u) << inferred.out;
  for (const std::string& line : LinesOf(inferred.out)) {
    EXPECT_TRUE(line.ends_with(",\"path_inferred\":true}\n")) << line;
  }
  const ExeRun verbose = RunCallsiftExe({"-v", CALLSIFT_SAMPLE_LOG});
  const ExeRun matched = RunCallsiftExe(
      {"--match=settings", "--match", "CDROM", "--ignore-case", "-v", CALLSIFT_SAMPLE_LOG});
  std::string expected;
  for (const std::string& line : LinesOf(verbose.out)) {
    std::string lower = line;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower.find("settings") != std::string::npos || lower.find("cdrom") != std::string::npos) {
      expected += line;
    }
  }
  EXPECT_EQ(matched.status, 0);
  EXPECT_GE(LinesOf(expected).size(), 2u);
  EXPECT_EQ(matched.out, expected);
  for (const std::vector<std::string>& bad :
       {std::vector<std::string>{"--match=", CALLSIFT_SAMPLE_LOG},
        std::vector<std::string>{"-P", "", CALLSIFT_SAMPLE_LOG},
        std::vector<std::string>{"--path=", CALLSIFT_SAMPLE_LOG},
        std::vector<std::string>{"--match", "x", "--match", "", CALLSIFT_SAMPLE_LOG}}) {
    const ExeRun run = RunCallsiftExe(bad);
    EXPECT_EQ(run.status, 2) << bad.front();
    EXPECT_TRUE(run.err.starts_with("callsift: --")) << run.err;
    EXPECT_EQ(run.out, "");
  }
}

// callsift-diff applies the filters on both sides: a difference in a read of
// T:\save.dat is seen through -P save.dat and --match on the read, even
// under -e NtReadFile, and not through a path or a text that leaves it out.
TEST(RecordFiltersTest, DiffFiltersBothSides) {
  TempDir dir;
  const std::string old_path = dir.Write("old.calllog", HandleLog());
  const std::string new_path = dir.Write("new.calllog", HandleLog(0x4000));
  struct Case {
    std::vector<std::string> options;
    int status;
  };
  const std::vector<Case> cases = {
      {{}, 1},
      {{"-P", "save.dat"}, 1},
      {{"-e", "NtReadFile", "-P", "SAVE.DAT"}, 1},
      {{"-P", "*.xpr"}, 0},
      {{"--match=Length=0x00004000"}, 1},
      {{"--match=length=0x00004000"}, 0},
      {{"--match=length=0x00004000", "--ignore-case"}, 1},
      {{"--match=\\save.dat"}, 0},  // the opens alone: the same on both sides
      {{"--match=\\save.dat", "--match=NtReadFile(FileHandle=0x00000010"}, 1},
      {{"--match=NtReadFile", "-P", "*.xpr"}, 0},
  };
  for (const Case& c : cases) {
    std::vector<std::string> words = c.options;
    words.push_back(old_path);
    words.push_back(new_path);
    std::vector<const char*> args;
    for (const std::string& word : words) args.push_back(word.c_str());
    StringSink out;
    StringSink err;
    EXPECT_EQ(diff::RunCallsiftDiff(args, out, err), c.status)
        << words.front() << " " << (words.size() > 3 ? words[1] : "") << "\n"
        << out.text << err.text;
  }
  for (const std::vector<std::string>& bad :
       {std::vector<std::string>{"--match=", old_path, new_path},
        std::vector<std::string>{"-P", "", old_path, new_path}}) {
    std::vector<const char*> args;
    for (const std::string& word : bad) args.push_back(word.c_str());
    StringSink out;
    StringSink err;
    EXPECT_EQ(diff::RunCallsiftDiff(args, out, err), 2) << bad.front();
    EXPECT_TRUE(err.text.starts_with("callsift-diff: --")) << err.text;
  }
}

}  // namespace
}  // namespace callsift
