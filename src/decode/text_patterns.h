// The patterns of the record filters: a glob looked for anywhere in a
// record's -v line (--match), and a glob that a path must match whole or by
// its last component (-P). Both know `*` (any run of characters) and `?`
// (any one character); they know nothing of records.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace callsift {

// A glob that may match anywhere in a line. In its text, `\*`, `\?` and
// `\\` stand for the character itself; any other backslash is itself. The
// line may be fed in pieces; it is matched with no look back, in time
// linear in the line and in memory fixed by the pattern.
class LinePattern {
 public:
  // Reads `text`; gives the problem with it, or nothing when it reads.
  // `ignore_case`: ASCII letters match either case.
  static std::string Parse(std::string_view text, bool ignore_case, LinePattern& pattern);

  // A new line begins.
  void Reset();
  // The next piece of the line.
  void Feed(std::string_view text);
  // Whether the line fed since Reset() holds a match.
  bool matched() const { return matched_; }

  // The whole line, at once: whether it holds a match. Starts a new line,
  // as Reset() does.
  bool MatchesLine(std::string_view line);

 private:
  using Word = uint64_t;
  static constexpr size_t kWordBits = 64;

  // The characters each position takes, as one bit per position in words of
  // the state; `gaps_` marks the positions a `*` follows, which then take
  // any run of characters.
  size_t tokens_ = 0;
  size_t words_ = 0;
  std::vector<Word> masks_;  // 256 rows of words_ words
  std::vector<Word> gaps_;
  std::vector<Word> state_;
  std::vector<Word> next_;
  // A pattern matched by case, for a whole line: its runs of positions
  // between the stars, searched for in turn.
  static constexpr size_t kNoCharacter = SIZE_MAX;
  struct Run {
    size_t begin = 0;            // the first of its positions in run_tokens_
    size_t size = 0;             // its positions
    size_t rare = kNoCharacter;  // its rarest character, or none (all `?`)
  };
  size_t FindRun(std::string_view line, size_t from, const Run& run) const;
  std::vector<int> run_tokens_;  // a character, or -1 for `?`
  std::vector<Run> runs_;
  bool by_runs_ = false;
  bool matched_ = false;
};

// Alternatives: a line matches when any of the patterns does.
class LinePatterns {
 public:
  void Add(LinePattern pattern) { patterns_.push_back(std::move(pattern)); }
  bool empty() const { return patterns_.empty(); }

  void Reset() {
    for (LinePattern& pattern : patterns_) pattern.Reset();
  }
  void Feed(std::string_view text) {
    for (LinePattern& pattern : patterns_) pattern.Feed(text);
  }
  // Whether the line fed since Reset(), then `rest`, holds a match of any.
  bool MatchedWith(std::string_view rest) {
    for (LinePattern& pattern : patterns_) {
      pattern.Feed(rest);
      if (pattern.matched()) return true;
    }
    return false;
  }
  bool MatchesLine(std::string_view line) {
    for (LinePattern& pattern : patterns_) {
      if (pattern.MatchesLine(line)) return true;
    }
    return false;
  }

 private:
  std::vector<LinePattern> patterns_;
};

// A glob matched against a whole path, case-blind (ASCII), or against its
// last component (behind the last backslash). A backslash is always itself,
// as paths are full of them.
class PathPattern {
 public:
  // Gives the problem with `text`, or nothing when it reads.
  static std::string Parse(std::string_view text, PathPattern& pattern);

  bool Matches(std::string_view path) const;

 private:
  std::string text_;  // lower case
};

// The last component of a path: what follows its last backslash.
std::string_view LastPathComponent(std::string_view path);

// Whether `text` matches the glob `pattern` whole, case-blind (ASCII).
// `pattern` is in lower case.
bool GlobMatchesWhole(std::string_view pattern, std::string_view text);

}  // namespace callsift
