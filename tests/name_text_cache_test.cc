#include "output/name_text_cache.h"

#include <gtest/gtest.h>

#include <string>

#include "tables/value_tables.h"

namespace callsift {
namespace {

std::string Parenthesized(uint32_t value) {
  std::string text = "(";
  text += std::to_string(value);
  text += ')';
  return text;
}

std::string TextOf(const NameTextCache::Entry* entry) {
  return entry ? std::string(entry->text.data(), entry->size) : "<none>";
}

TEST(NameTextCacheTest, KeepsTextsByTableRuleAndValue) {
  NameTextCache cache;
  EXPECT_EQ(cache.Find(AccessFlagNames, true, 1), nullptr);
  cache.Store(AccessFlagNames, true, 1, "(FILE_SHARE_READ)");
  EXPECT_EQ(TextOf(cache.Find(AccessFlagNames, true, 1)), "(FILE_SHARE_READ)");
  // Another table, the other rule or another value is another text.
  EXPECT_EQ(cache.Find(DispositionNames, true, 1), nullptr);
  EXPECT_EQ(cache.Find(AccessFlagNames, false, 1), nullptr);
  EXPECT_EQ(cache.Find(AccessFlagNames, true, 2), nullptr);
  EXPECT_EQ(cache.Find(AccessFlagNames.first(3), true, 1), nullptr);
  // Storing over a key replaces its text.
  cache.Store(AccessFlagNames, true, 1, "(X)");
  EXPECT_EQ(TextOf(cache.Find(AccessFlagNames, true, 1)), "(X)");
}

TEST(NameTextCacheTest, EveryValueFindsOnlyItsOwnText) {
  // Far more values than slots: whatever is found must be the value's own.
  NameTextCache cache;
  for (uint32_t value = 0; value < 4 * NameTextCache::kSlots; ++value) {
    cache.Store(CreateOptionNames, true, value, Parenthesized(value));
  }
  size_t found = 0;
  for (uint32_t value = 0; value < 4 * NameTextCache::kSlots; ++value) {
    const NameTextCache::Entry* entry = cache.Find(CreateOptionNames, true, value);
    if (!entry) continue;
    ++found;
    EXPECT_EQ(TextOf(entry), Parenthesized(value));
  }
  // Most slots end up holding a text: the values spread over the whole table.
  EXPECT_GT(found, NameTextCache::kSlots / 2);
  EXPECT_LE(found, NameTextCache::kSlots);
}

TEST(NameTextCacheTest, LongTextsAreNotKept) {
  NameTextCache cache;
  cache.Store(AccessFlagNames, true, 7, std::string(NameTextCache::kMaxText + 1, 'x'));
  EXPECT_EQ(cache.Find(AccessFlagNames, true, 7), nullptr);
  cache.Store(AccessFlagNames, true, 7, std::string(NameTextCache::kMaxText, 'x'));
  EXPECT_EQ(TextOf(cache.Find(AccessFlagNames, true, 7)),
            std::string(NameTextCache::kMaxText, 'x'));
}

// A kept text is copied in fixed moves: every length around the first
// move's and up to the longest kept gives the text and its end, and nothing
// is written past the entry's room.
TEST(NameTextCacheTest, CopyWritesTheWholeTextAndGivesItsEnd) {
  NameTextCache cache;
  for (const size_t size :
       {size_t{0}, size_t{1}, NameTextCache::kFirstMove - 1, NameTextCache::kFirstMove,
        NameTextCache::kFirstMove + 1, NameTextCache::kMaxText}) {
    std::string text(size, 'a');
    for (size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + i % 26);
    cache.Store(AccessFlagNames, true, 5, text);
    const NameTextCache::Entry* entry = cache.Find(AccessFlagNames, true, 5);
    ASSERT_NE(entry, nullptr) << size;
    std::string out(entry->text.size() + 16, '~');
    const char* end = entry->CopyTo(out.data());
    ASSERT_EQ(end, out.data() + size);
    EXPECT_EQ(out.substr(0, size), text);
    EXPECT_EQ(out.find_first_not_of('~', entry->text.size()), std::string::npos) << size;
  }
}

}  // namespace
}  // namespace callsift
