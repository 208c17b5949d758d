#include "decode/text_patterns.h"

#include <algorithm>
#include <cstring>

namespace callsift {

namespace {

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The characters of -v lines from the most common to the less common, as
// counted over a report of mixed calls: zeros of hex words first, then
// blanks, the letters of names and the other digits. A character not here
// is rarer still.
constexpr std::string_view kCommonInLines =
    "0 ex4n1tCA8FED2or3iB=s5679lacg()Ik;\nuU,SRwmNOp_LdTfbyhvKH\\PjW|M{}QY\"VJ";

// How rare a character is in -v lines, by kCommonInLines: higher is rarer.
size_t RarityOf(int c) {
  const size_t found = kCommonInLines.find(static_cast<char>(c));
  return found == std::string_view::npos ? kCommonInLines.size() : found;
}

}  // namespace

// Where the run of positions `tokens` (a character, or -1 for `?`) first
// matches in `line` at `from` or after, or npos: the run's rarest character
// is looked for with memchr, and the run compared where it is found. A
// search for its first character instead would stop at every zero of a
// line's hex words.
size_t LinePattern::FindRun(std::string_view line, size_t from, const Run& run) const {
  const int* tokens = run_tokens_.data() + run.begin;
  const size_t n = run.size;
  if (line.size() < from || line.size() - from < n) return std::string_view::npos;
  if (run.rare == kNoCharacter) return from;
  const char c = static_cast<char>(tokens[run.rare]);
  const char* const text = line.data();
  const char* at = text + from + run.rare;
  // The last place the rare character may stand with the run inside.
  const char* const last = text + (line.size() - n) + run.rare;
  while (at <= last) {
    const void* hit = std::memchr(at, c, static_cast<size_t>(last - at) + 1);
    if (hit == nullptr) return std::string_view::npos;
    at = static_cast<const char*>(hit);
    const char* const start = at - run.rare;
    size_t k = 0;
    while (k < n && (tokens[k] < 0 || static_cast<char>(tokens[k]) == start[k])) ++k;
    if (k == n) return static_cast<size_t>(start - text);
    ++at;
  }
  return std::string_view::npos;
}

std::string LinePattern::Parse(std::string_view text, bool ignore_case, LinePattern& pattern) {
  if (text.empty()) return "--match needs a text to look for";
  // Each position: its character, or -1 for `?`; and whether a `*` follows.
  struct Token {
    int c;
    bool gap_after;
  };
  std::vector<Token> tokens;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\\' && i + 1 < text.size() &&
        (text[i + 1] == '*' || text[i + 1] == '?' || text[i + 1] == '\\')) {
      c = text[++i];
    } else if (c == '*') {
      // A star before the first position changes nothing: the match may
      // start anywhere; nor does one after the last: it may end anywhere.
      if (!tokens.empty()) tokens.back().gap_after = true;
      continue;
    } else if (c == '?') {
      tokens.push_back({-1, false});
      continue;
    }
    tokens.push_back({static_cast<unsigned char>(c), false});
  }
  LinePattern made;
  made.tokens_ = tokens.size();
  made.words_ = std::max<size_t>(1, (tokens.size() + kWordBits - 1) / kWordBits);
  made.masks_.assign(256 * made.words_, 0);
  made.gaps_.assign(made.words_, 0);
  for (size_t i = 0; i < tokens.size(); ++i) {
    const Word bit = Word{1} << (i % kWordBits);
    const size_t word = i / kWordBits;
    if (tokens[i].gap_after) made.gaps_[word] |= bit;
    for (int c = 0; c < 256; ++c) {
      const char ch = static_cast<char>(c);
      const bool takes =
          tokens[i].c < 0 || tokens[i].c == c ||
          (ignore_case && LowerAscii(ch) == LowerAscii(static_cast<char>(tokens[i].c)));
      if (takes) made.masks_[static_cast<size_t>(c) * made.words_ + word] |= bit;
    }
  }
  made.state_.assign(made.words_, 0);
  made.next_.assign(made.words_, 0);
  if (!ignore_case) {
    // The runs between the stars, each matched at its first place after
    // the one before.
    made.by_runs_ = true;
    Run run;
    for (size_t i = 0; i < tokens.size(); ++i) {
      const size_t at = made.run_tokens_.size() - run.begin;
      made.run_tokens_.push_back(tokens[i].c);
      if (tokens[i].c >= 0 &&
          (run.rare == kNoCharacter ||
           RarityOf(tokens[i].c) > RarityOf(made.run_tokens_[run.begin + run.rare]))) {
        run.rare = at;
      }
      ++run.size;
      if (tokens[i].gap_after || i + 1 == tokens.size()) {
        made.runs_.push_back(run);
        run = Run{};
        run.begin = made.run_tokens_.size();
      }
    }
  }
  made.matched_ = made.tokens_ == 0;
  pattern = std::move(made);
  return {};
}

void LinePattern::Reset() {
  std::fill(state_.begin(), state_.end(), Word{0});
  matched_ = tokens_ == 0;
}

void LinePattern::Feed(std::string_view text) {
  if (matched_) return;
  const size_t last = tokens_ - 1;
  const Word accept = Word{1} << (last % kWordBits);
  if (words_ == 1) {
    // Bit i set: the first i + 1 positions match, ending at the character
    // just read (or before it, across a `*` that follows position i).
    Word state = state_[0];
    const Word gaps = gaps_[0];
    for (const char c : text) {
      state = (((state << 1) | 1) & masks_[static_cast<unsigned char>(c)]) | (state & gaps);
      if ((state & accept) != 0) {
        matched_ = true;
        return;
      }
    }
    state_[0] = state;
    return;
  }
  for (const char c : text) {
    const Word* mask = &masks_[static_cast<size_t>(static_cast<unsigned char>(c)) * words_];
    Word carry = 1;
    for (size_t w = 0; w < words_; ++w) {
      const Word word = state_[w];
      next_[w] = (((word << 1) | carry) & mask[w]) | (word & gaps_[w]);
      carry = word >> (kWordBits - 1);
    }
    state_.swap(next_);
    if ((state_[last / kWordBits] & accept) != 0) {
      matched_ = true;
      return;
    }
  }
}

bool LinePattern::MatchesLine(std::string_view line) {
  Reset();
  if (by_runs_) {
    // With stars between them only, the runs match in order each at its
    // first place, if they match at all: a run found further on leaves
    // less of the line to the runs behind it.
    size_t from = 0;
    for (const Run& run : runs_) {
      const size_t at = FindRun(line, from, run);
      if (at == std::string_view::npos) return false;
      from = at + run.size;
    }
    matched_ = true;
    return true;
  }
  Feed(line);
  return matched_;
}

std::string_view LastPathComponent(std::string_view path) {
  const size_t slash = path.rfind('\\');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool GlobMatchesWhole(std::string_view pattern, std::string_view text) {
  // The classic walk with one point to go back to: the last `*` met, and
  // where in the text it was last tried up to.
  size_t p = 0;
  size_t t = 0;
  size_t star = std::string_view::npos;
  size_t star_text = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      star_text = t;
    } else if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == LowerAscii(text[t]))) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++star_text;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::string PathPattern::Parse(std::string_view text, PathPattern& pattern) {
  if (text.empty()) return "--path needs a pattern";
  pattern.text_.clear();
  for (const char c : text) pattern.text_ += LowerAscii(c);
  return {};
}

bool PathPattern::Matches(std::string_view path) const {
  if (GlobMatchesWhole(text_, path)) return true;
  const std::string_view last = LastPathComponent(path);
  return last.size() != path.size() && GlobMatchesWhole(text_, last);
}

}  // namespace callsift
