/*
 * Turns a comma-separated list of call names or decimal ordinals into a CallFilter, and gives an
 * error text instead when an item does not read. A leading '!' inverts the list. For an unknown
 * name, the error suggests up to three catalogue names, chosen by a case-insensitive edit distance
 * that counts a swap of neighbours as one edit.
 */
#include "driver/call_list.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tables/call_catalogue.h"

namespace callsift {

namespace {

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Edits between `a` and `b`, ignoring case: insertions, deletions,
// substitutions and swaps of two neighbouring characters.
size_t EditDistance(std::string_view a, std::string_view b) {
  // The distance is kept in a full table of (|a|+1) by (|b|+1) cells.
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      const bool same = Lower(a[i - 1]) == Lower(b[j - 1]);
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (same ? 0 : 1)});
      // This check counts a swap of two neighbours as one edit: "ab" against "ba" costs 1 here
      // rather than 2.
      if (i > 1 && j > 1 && Lower(a[i - 1]) == Lower(b[j - 2]) &&
          Lower(a[i - 2]) == Lower(b[j - 1])) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

// Up to three catalogue names nearest to `name`, nearest first: the nearest
// ones and those one edit further, none when every name is too far off to be
// what was meant.
std::vector<std::string_view> NearestCallNames(std::string_view name) {
  // How far a name may be off grows with its length: 2 characters allow 1 edit (0 clamped up), 6
  // allow 2, and 12 allow 3 (4 clamped down).
  const size_t reach = std::clamp<size_t>(name.size() / 3, 1, 3);
  std::vector<std::pair<size_t, std::string_view>> near;
  for (uint32_t ordinal = 1; ordinal <= kCallCount; ++ordinal) {
    const std::string_view candidate = LookUpCall(ordinal).name;
    const size_t distance = EditDistance(name, candidate);
    if (distance <= reach) near.emplace_back(distance, candidate);
  }
  // Sorting the pairs orders by distance first, then by name among equal distances.
  std::sort(near.begin(), near.end());
  std::vector<std::string_view> names;
  // At most three names are kept, and only those within one edit of the best: distances 1, 2 and 3
  // keep the first two.
  for (size_t i = 0; i < near.size() && i < 3 && near[i].first <= near[0].first + 1; ++i) {
    names.push_back(near[i].second);
  }
  return names;
}

std::string UnknownCallProblem(std::string_view name, std::string_view option) {
  std::string text = "unknown call '" + std::string(name) + "' in " + std::string(option);
  const std::vector<std::string_view> nearest = NearestCallNames(name);
  for (size_t i = 0; i < nearest.size(); ++i) {
    // One name reads "; did you mean A?", two read "A or B?", and three read "A, B or C?".
    text += i == 0 ? "; did you mean " : i + 1 == nearest.size() ? " or " : ", ";
    text += nearest[i];
  }
  if (!nearest.empty()) text += '?';
  return text;
}

}  // namespace

std::string ReadCallList(std::string_view list, std::string_view option, CallFilter& filter) {
  const std::string name(option);
  const bool all_but = list.starts_with('!');
  if (all_but) list.remove_prefix(1);
  // A lone "!" also lands here, as the prefix is already removed.
  if (list.empty()) return name + " needs at least one call";
  std::vector<uint32_t> ordinals;
  for (size_t start = 0;;) {
    const size_t comma = list.find(',', start);
    const std::string_view item = list.substr(
        start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    // Two commas in a row, or a trailing or leading comma, give an empty item. The message shows
    // the list without its '!'.
    if (item.empty()) return "empty item in the " + name + " list '" + std::string(list) + "'";
    if (std::all_of(item.begin(), item.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      uint32_t ordinal = 0;
      for (char c : item) {
        ordinal = ordinal * 10 + static_cast<uint32_t>(c - '0');
        // Accumulation stops once the value passes kCallCount, so a long digit string cannot wrap
        // around a uint32_t back into range.
        if (ordinal > kCallCount) break;
      }
      if (!IsKnownOrdinal(ordinal)) {
        return "call ordinal " + std::string(item) + " in " + name + " is out of range (1 to " +
               std::to_string(kCallCount) + ")";
      }
      ordinals.push_back(ordinal);
    } else if (const std::optional<uint32_t> ordinal = FindCallOrdinal(item)) {
      ordinals.push_back(*ordinal);
    } else {
      return UnknownCallProblem(item, option);
    }
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  // The filter is written only when every item has read, so on any error the caller's filter is
  // left as it was.
  filter = all_but ? CallFilter::AllBut(ordinals) : CallFilter::Only(ordinals);
  return {};
}

}  // namespace callsift
