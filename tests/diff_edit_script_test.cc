// The edit script over plain key sequences: the script must rebuild the new
// sequence from the old one and be as short as any, and the step point
// must be the first place where the sequences run together again.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "diff/edit_script.h"

namespace callsift::diff {
namespace {

std::vector<uint64_t> Keys(std::string_view letters) {
  return std::vector<uint64_t>(letters.begin(), letters.end());
}

const KeysMatch kTrustHashes = [](size_t, size_t) { return true; };

// Applies the script to `old_keys`, checking that it walks both sequences
// in order; gives the sequence it builds and the edits it costs.
struct Replayed {
  std::vector<uint64_t> keys;
  size_t cost = 0;
};
Replayed Replay(const std::vector<Edit>& script, const std::vector<uint64_t>& old_keys,
                const std::vector<uint64_t>& new_keys) {
  Replayed out;
  size_t i = 0;
  size_t j = 0;
  for (const Edit& edit : script) {
    EXPECT_EQ(edit.old_index, i);
    EXPECT_EQ(edit.new_index, j);
    switch (edit.kind) {
      case EditKind::kEqual:
        EXPECT_EQ(old_keys.at(i), new_keys.at(j));
        out.keys.push_back(old_keys.at(i));
        ++i;
        ++j;
        break;
      case EditKind::kDelete:
        ++i;
        ++out.cost;
        break;
      case EditKind::kInsert:
        out.keys.push_back(new_keys.at(j));
        ++j;
        ++out.cost;
        break;
    }
  }
  EXPECT_EQ(i, old_keys.size());
  EXPECT_EQ(j, new_keys.size());
  return out;
}

// The cost of a shortest script, from the longest common subsequence.
size_t LeastCost(const std::vector<uint64_t>& a, const std::vector<uint64_t>& b) {
  std::vector<std::vector<size_t>> lcs(a.size() + 1, std::vector<size_t>(b.size() + 1, 0));
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      lcs[i][j] =
          a[i - 1] == b[j - 1] ? lcs[i - 1][j - 1] + 1 : std::max(lcs[i - 1][j], lcs[i][j - 1]);
    }
  }
  return a.size() + b.size() - 2 * lcs[a.size()][b.size()];
}

TEST(EditScriptTest, SmallPairsGiveShortestScripts) {
  struct Case {
    std::string_view old_keys, new_keys;
    size_t cost;
  };
  const Case cases[] = {
      {"", "", 0},         {"abc", "abc", 0},         {"", "abc", 3},
      {"abc", "", 3},      {"abcd", "abxcd", 1},      {"abxcd", "abcd", 1},
      {"abcd", "abxd", 2}, {"abcabba", "cbabac", 5},  {"abcdefgh", "efghabcd", 8},
      {"aaaa", "aa", 2},   {"xabcdefy", "abcdef", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.old_keys) + " -> " + std::string(c.new_keys));
    const std::vector<uint64_t> a = Keys(c.old_keys);
    const std::vector<uint64_t> b = Keys(c.new_keys);
    const auto script = ShortestEditScript(a, b, 100, kTrustHashes);
    ASSERT_TRUE(script.has_value());
    const Replayed replayed = Replay(*script, a, b);
    EXPECT_EQ(replayed.keys, b);
    EXPECT_EQ(replayed.cost, c.cost);
  }
}

TEST(EditScriptTest, GivesUpBeyondTheCostBound) {
  const std::vector<uint64_t> a = Keys("abcdefgh");
  const std::vector<uint64_t> b = Keys("efghabcd");
  EXPECT_FALSE(ShortestEditScript(a, b, 7, kTrustHashes).has_value());
  EXPECT_TRUE(ShortestEditScript(a, b, 8, kTrustHashes).has_value());
}

// Equal hashes are not enough: positions the caller says differ never match.
TEST(EditScriptTest, HashCollisionsAreCheckedAgainstTheKeys) {
  const std::vector<uint64_t> a = {7, 7, 7};
  const std::vector<uint64_t> b = {7, 7, 7};
  // Old position 1 holds a different key than every new one.
  const KeysMatch same = [](size_t i, size_t) { return i != 1; };
  const auto script = ShortestEditScript(a, b, 10, same);
  ASSERT_TRUE(script.has_value());
  size_t cost = 0;
  for (const Edit& edit : *script) {
    if (edit.kind == EditKind::kEqual) {
      EXPECT_NE(edit.old_index, 1u);
    } else {
      ++cost;
    }
  }
  EXPECT_EQ(cost, 2u);
}

TEST(EditScriptTest, RandomPairsGiveScriptsAsShortAsTheLongestCommonSubsequenceAllows) {
  std::mt19937 random(12345);
  for (int round = 0; round < 300; ++round) {
    std::vector<uint64_t> a(random() % 40);
    for (uint64_t& key : a) key = random() % 5;
    std::vector<uint64_t> b = a;
    // A few known edits: deletions, insertions and replacements.
    const int edits = static_cast<int>(random() % 6);
    for (int e = 0; e < edits; ++e) {
      const size_t at = b.empty() ? 0 : random() % (b.size() + 1);
      switch (random() % 3) {
        case 0:
          if (at < b.size()) b.erase(b.begin() + static_cast<ptrdiff_t>(at));
          break;
        case 1:
          b.insert(b.begin() + static_cast<ptrdiff_t>(at), random() % 5);
          break;
        default:
          if (at < b.size()) b[at] = random() % 5;
          break;
      }
    }
    const auto script = ShortestEditScript(a, b, 200, kTrustHashes);
    ASSERT_TRUE(script.has_value());
    const Replayed replayed = Replay(*script, a, b);
    EXPECT_EQ(replayed.keys, b);
    EXPECT_EQ(replayed.cost, LeastCost(a, b));
  }
}

TEST(EditScriptTest, StepPointIsTheNearestRunOfMatches) {
  struct Case {
    std::string_view old_keys, new_keys;
    size_t run;
    bool found;
    size_t old_index, new_index;
  };
  const Case cases[] = {
      {"xyzabcd", "qabcd", 3, true, 3, 1}, {"abcd", "abcd", 4, true, 0, 0},
      {"xab", "yab", 4, true, 1, 1},  // cut short by the end of both
      {"xaby", "zabw", 4, false, 0, 0},    {"xxxx", "yyyy", 1, false, 0, 0},
      {"qab_cd", "cdqab", 2, true, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.old_keys) + " / " + std::string(c.new_keys));
    const auto point = FindNextMatchingRun(Keys(c.old_keys), Keys(c.new_keys), c.run, kTrustHashes);
    ASSERT_EQ(point.has_value(), c.found);
    if (!point) continue;
    EXPECT_EQ(point->old_index, c.old_index);
    EXPECT_EQ(point->new_index, c.new_index);
  }
}

// The nearest run of matches by brute force: every place in order of the
// keys passed, the fewest on the old side first among equals.
std::optional<StepPoint> NearestRun(const std::vector<uint64_t>& a, const std::vector<uint64_t>& b,
                                    size_t run) {
  for (size_t passed = 0; passed < a.size() + b.size(); ++passed) {
    for (size_t i = 0; i <= passed && i < a.size(); ++i) {
      const size_t j = passed - i;
      if (j >= b.size()) continue;
      size_t length = 0;
      while (length < run && i + length < a.size() && j + length < b.size() &&
             a[i + length] == b[j + length]) {
        ++length;
      }
      if (length == run || (length > 0 && i + length == a.size() && j + length == b.size())) {
        return StepPoint{i, j};
      }
    }
  }
  return std::nullopt;
}

// Long sequences, of few keys (many single matches that do not run on) or
// of many (a shared stretch planted far in is the only run), some keys with
// a hash shared by keys that differ.
TEST(EditScriptTest, StepPointAgreesWithEveryPlaceTried) {
  std::mt19937 random(31);
  for (int round = 0; round < 400; ++round) {
    const uint64_t letters = round % 2 == 0 ? 2 + random() % 3 : 20 + random() % 50;
    std::vector<uint64_t> a(random() % 400);
    for (uint64_t& key : a) key = random() % letters;
    std::vector<uint64_t> b(random() % 400);
    for (uint64_t& key : b) key = random() % letters;
    // Now and then a shared stretch far in, and a shared tail.
    if (round % 3 != 0 && a.size() > 100 && b.size() > 100) {
      const size_t length = 1 + random() % 12;
      const size_t at_a = random() % (a.size() - length);
      const size_t at_b = random() % (b.size() - length);
      std::copy_n(a.begin() + static_cast<ptrdiff_t>(at_a), length,
                  b.begin() + static_cast<ptrdiff_t>(at_b));
    }
    if (round % 4 == 0 && !a.empty() && !b.empty()) {
      const size_t length = 1 + random() % std::min<size_t>(6, std::min(a.size(), b.size()));
      std::copy(a.end() - static_cast<ptrdiff_t>(length), a.end(),
                b.end() - static_cast<ptrdiff_t>(length));
    }
    const size_t run = 1 + random() % 6;
    // Keys 0 and 1 share their hash and never match.
    std::vector<uint64_t> hashes_a = a;
    std::vector<uint64_t> hashes_b = b;
    for (uint64_t& key : hashes_a) key = key == 1 ? 0 : key;
    for (uint64_t& key : hashes_b) key = key == 1 ? 0 : key;
    const KeysMatch same = [&](size_t i, size_t j) { return a[i] == b[j]; };
    SCOPED_TRACE("round " + std::to_string(round));
    const auto expected = NearestRun(a, b, run);
    const auto point = FindNextMatchingRun(hashes_a, hashes_b, run, same);
    ASSERT_EQ(point.has_value(), expected.has_value());
    if (!point) continue;
    EXPECT_EQ(point->old_index, expected->old_index);
    EXPECT_EQ(point->new_index, expected->new_index);
  }
}

}  // namespace
}  // namespace callsift::diff
