/*
 * Turns --calls lists into sets of call ordinals and explains, in one line, any item that names
 * nothing. Each item is resolved in one of three ways: all digits is an ordinal, a leading '%' is
 * a class bitmask tested against every call, and anything else is a pattern tried against every
 * catalogue name. PatternDistance serves both matching and suggestions: a distance of 0 means a
 * match, and small distances choose the "did you mean" names. Add collects a whole list before it
 * touches kept_ or left_out_. Filter combines those sets only when asked.
 */
#include "cli/call_selection.h"

#include <algorithm>
#include <cctype>
#include <utility>
#include <vector>

#include "tables/call_classes.h"

namespace callsift {

namespace {

// std::tolower on a negative char is undefined, so the char goes through unsigned char first.
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Only space and tab count as blanks; other whitespace stays part of an item.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Returns a narrower view into the caller's text, so that text must outlive the result.
std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool IsWildcard(char c) { return c == '*' || c == '?'; }

// Edits that turn `name` into one that `pattern` matches, ignoring case:
// insertions, deletions, substitutions and swaps of two neighbouring
// characters, where `*` takes any run of characters and `?` any one for
// free. 0 exactly when the pattern matches the name.
size_t PatternDistance(std::string_view pattern_text, std::string_view name) {
  // A run of '*' matches what one does; a pattern with more letters than the
  // name needs at least one edit for each letter too many. So the table
  // below stays small whatever the command line holds.
  std::string pattern;
  // Counts every pattern character except '*'; each '?' needs one name character, so it counts
  // too.
  size_t letters = 0;
  for (const char c : pattern_text) {
    // Repeated '*' are dropped, since "a**b" matches exactly what "a*b" does and the table gets
    // one row fewer.
    if (c == '*' && !pattern.empty() && pattern.back() == '*') continue;
    if (c != '*') ++letters;
    // Once this many letters are found, no result can be under 4, and no caller accepts a distance
    // above 3. For example, an 11-letter pattern against a 7-letter name returns 11 - 7 = 4 as
    // soon as the eleventh letter is read.
    if (letters > name.size() + 3) return letters - name.size();
    pattern += c;
  }
  // at(i, j) is the least cost of matching the first i pattern characters against the first j name
  // characters.
  const size_t columns = name.size() + 1;
  std::vector<size_t> d((pattern.size() + 1) * columns);
  const auto at = [&](size_t i, size_t j) -> size_t& { return d[i * columns + j]; };
  // An empty pattern against j name characters costs j edits.
  for (size_t j = 0; j <= name.size(); ++j) at(0, j) = j;
  for (size_t i = 1; i <= pattern.size(); ++i) {
    const char p = pattern[i - 1];
    // A leading '*' matches the empty name for free; each other character costs one insertion.
    at(i, 0) = at(i - 1, 0) + (p == '*' ? 0 : 1);
    for (size_t j = 1; j <= name.size(); ++j) {
      if (p == '*') {
        // '*' either matches nothing (the row above) or swallows one more name character (the cell
        // to the left), all at no cost.
        at(i, j) = std::min(at(i - 1, j), at(i, j - 1));
        continue;
      }
      const bool same = p == '?' || Lower(p) == Lower(name[j - 1]);
      // Deletion, insertion, or substitution; '?' matches any one character, and letters are
      // compared without case.
      at(i, j) = std::min({at(i - 1, j) + 1, at(i, j - 1) + 1, at(i - 1, j - 1) + (same ? 0 : 1)});
      // A swap of two neighbours costs one edit, so "NtCloes" is 1 from "NtClose". The previous
      // pattern character must not be a wildcard.
      if (i > 1 && j > 1 && !IsWildcard(pattern[i - 2]) && Lower(p) == Lower(name[j - 2]) &&
          Lower(pattern[i - 2]) == Lower(name[j - 1])) {
        at(i, j) = std::min(at(i, j), at(i - 2, j - 2) + 1);
      }
    }
  }
  // The bottom-right cell covers the whole pattern against the whole name.
  return at(pattern.size(), name.size());
}

// Up to three catalogue names nearest to `pattern`, nearest first: the
// nearest ones and those one edit further, none when every name is too far
// off to be what was meant.
std::vector<std::string_view> NearestCallNames(std::string_view pattern) {
  const size_t letters = static_cast<size_t>(
      std::count_if(pattern.begin(), pattern.end(), [](char c) { return c != '*'; }));
  // A glob's wildcards stand for much already: its reach grows with its
  // letters alone, while a short name may still be one edit off.
  const bool glob = std::any_of(pattern.begin(), pattern.end(), IsWildcard);
  // A plain name may be off by one edit per three letters, but by at least 1 and at most 3. A glob
  // gets no minimum, so "N*" (one letter) has reach 0 and gets no suggestions.
  const size_t reach = std::clamp<size_t>(letters / 3, glob ? 0 : 1, 3);
  std::vector<std::pair<size_t, std::string_view>> near;
  for (uint32_t ordinal = 1; ordinal <= kCallCount; ++ordinal) {
    const std::string_view candidate = LookUpCall(ordinal).name;
    const size_t distance = PatternDistance(pattern, candidate);
    if (distance <= reach) near.emplace_back(distance, candidate);
  }
  // Pairs sort by distance first, then by name, so ties come out in alphabetical order.
  std::sort(near.begin(), near.end());
  std::vector<std::string_view> names;
  // Keeps at most three names, and only those no more than one edit worse than the best.
  for (size_t i = 0; i < near.size() && i < 3 && near[i].first <= near[0].first + 1; ++i) {
    names.push_back(near[i].second);
  }
  return names;
}

// The class named `name` (without its '%'), ignoring case; 0 for none.
uint16_t ClassNamed(std::string_view name) {
  // std::equal with four iterators also demands equal lengths, so "fil" does not match "file".
  for (const CallClassName& call_class : kCallClassNames) {
    if (std::equal(name.begin(), name.end(), call_class.name.begin(), call_class.name.end(),
                   [](char a, char b) { return Lower(a) == Lower(b); })) {
      return call_class.bit;
    }
  }
  return 0;
}

std::string UnknownClassProblem(std::string_view item, std::string_view option) {
  std::string text = "unknown class '" + std::string(item) + "' in " + std::string(option);
  std::string_view nearest;
  // The item still carries its '%', hence the - 1. The threshold is 2 or 3 and the distance must
  // be strictly below it. For example, "%fil" gives (4 - 1) / 3 = 1, which becomes 1 + 1 = 2, so
  // one edit is allowed.
  size_t nearest_distance = std::clamp<size_t>((item.size() - 1) / 3, 1, 2) + 1;
  std::string every;
  for (const CallClassName& call_class : kCallClassNames) {
    const size_t distance = PatternDistance(item.substr(1), call_class.name);
    // The strict < keeps the first class in table order among those at the same smallest distance.
    if (distance < nearest_distance) {
      nearest = call_class.name;
      nearest_distance = distance;
    }
    every += (every.empty() ? "" : ", ") + std::string("%") + std::string(call_class.name);
  }
  // A close class is offered as a suggestion; otherwise every class is listed so the user can pick
  // one.
  if (!nearest.empty()) return text + "; did you mean %" + std::string(nearest) + "?";
  return text + " (the classes: " + every + ")";
}

std::string NoMatchProblem(std::string_view item, std::string_view option) {
  // A glob that matched nothing and a misspelt name get different wording.
  const bool glob = std::any_of(item.begin(), item.end(), IsWildcard);
  std::string text = (glob ? "no call matches '" : "unknown call '") + std::string(item) + "' in " +
                     std::string(option);
  const std::vector<std::string_view> nearest = NearestCallNames(item);
  for (size_t i = 0; i < nearest.size(); ++i) {
    // Joins the names as "; did you mean A, B or C".
    text += i == 0 ? "; did you mean " : i + 1 == nearest.size() ? " or " : ", ";
    text += nearest[i];
  }
  if (!nearest.empty()) text += '?';
  return text;
}

}  // namespace

// A distance of 0 means no edits are needed, which happens only when the pattern matches.
bool CallNameMatches(std::string_view pattern, std::string_view name) {
  return PatternDistance(pattern, name) == 0;
}

std::string CallSelection::Add(std::string_view list, std::string_view option) {
  // Kept as a std::string so it can start string concatenations.
  const std::string in_option(option);
  list = TrimBlanks(list);
  // '!' counts only as the list's first non-blank character.
  const bool leave_out = list.starts_with('!');
  if (leave_out) list.remove_prefix(1);
  // Trimmed again so that "!" or "! " alone is rejected too.
  if (TrimBlanks(list).empty()) return in_option + " needs at least one call";
  Ordinals named;
  for (size_t start = 0;;) {
    const size_t comma = list.find(',', start);
    const std::string_view item = TrimBlanks(list.substr(
        start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    // Catches "a,,b", a trailing comma and a blank item. Nothing has been applied yet, so the
    // selection is unchanged.
    if (item.empty()) return "empty item in the " + in_option + " list '" + std::string(list) + "'";
    if (item.starts_with('!')) {
      std::string problem = "'";
      problem.append(item).append(
          "' in " + in_option + ": '!' leaves out a whole list and goes at its start; give it a " +
          (option == "--calls" ? std::string("-e") : in_option) + " of its own");
      return problem;
    }
    if (std::all_of(item.begin(), item.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      uint32_t ordinal = 0;
      // Stops reading digits once the value passes kCallCount, so a long digit string cannot wrap
      // around into range.
      for (char c : item) {
        ordinal = ordinal * 10 + static_cast<uint32_t>(c - '0');
        if (ordinal > kCallCount) break;
      }
      if (!IsKnownOrdinal(ordinal)) {
        return "call ordinal " + std::string(item) + " in " + in_option +
               " is out of range (1 to " + std::to_string(kCallCount) + ")";
      }
      named.set(ordinal);
    } else if (item.starts_with('%')) {
      const uint16_t call_class = ClassNamed(item.substr(1));
      if (call_class == 0) return UnknownClassProblem(item, option);
      for (uint32_t ordinal = 1; ordinal <= kCallCount; ++ordinal) {
        // Takes every call that has any bit of the class.
        if ((ClassesOfCall(ordinal) & call_class) != 0) named.set(ordinal);
      }
    } else {
      bool matched = false;
      for (uint32_t ordinal = 1; ordinal <= kCallCount; ++ordinal) {
        // A plain name goes through the same matcher as a glob, so a name matches in any case.
        if (!CallNameMatches(item, LookUpCall(ordinal).name)) continue;
        named.set(ordinal);
        matched = true;
      }
      if (!matched) return NoMatchProblem(item, option);
    }
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  // Sets are merged only after every item has parsed, and successive lists add to them by union.
  if (leave_out) {
    left_out_ |= named;
  } else {
    kept_ |= named;
    any_kept_ = true;
  }
  return {};
}

CallFilter CallSelection::Filter() const {
  Ordinals shown = kept_;
  // With no keeping list, every call starts out shown.
  if (!any_kept_) shown.set();
  // Leaving out beats keeping. For example, keeping "NtOpenFile,NtClose" and leaving out "NtClose"
  // shows only NtOpenFile.
  shown &= ~left_out_;
  std::vector<uint32_t> ordinals;
  // Bit 0 is never read, so ordinals are handed over in ascending order starting at 1.
  for (uint32_t ordinal = 1; ordinal <= kCallCount; ++ordinal) {
    if (shown[ordinal]) ordinals.push_back(ordinal);
  }
  return CallFilter::Only(ordinals);
}

}  // namespace callsift
