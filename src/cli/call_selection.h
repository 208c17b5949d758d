// The calls that --calls lists choose: names, globs, classes and ordinals,
// some lists keeping calls and some leaving them out.
#pragma once

#include <bitset>
#include <string>
#include <string_view>

#include "decode/call_filter.h"
#include "tables/call_catalogue.h"

namespace callsift {

// What the lists given so far add up to. A call is shown when some keeping
// list names it (every call is, when there is no keeping list) and no
// leaving-out list does.
class CallSelection {
 public:
  // Reads one list: items separated by commas, each a call name, a glob of
  // names (`*` any run of characters, `?` any one), a class of calls
  // ("%file") or a decimal ordinal, blanks around an item ignored and names
  // matched regardless of case. A
  // list that starts with '!' leaves its calls out. Gives the problem, if
  // any, in one line naming `option`; the selection is then unchanged.
  std::string Add(std::string_view list, std::string_view option = "--calls");

  CallFilter Filter() const;

 private:
  using Ordinals = std::bitset<kCallCount + 1>;  // indexed by ordinal
  Ordinals kept_;
  Ordinals left_out_;
  bool any_kept_ = false;
};

// Whether `name` matches `pattern`, ignoring case: `*` matches any run of
// characters, `?` any one character, and every other character itself.
bool CallNameMatches(std::string_view pattern, std::string_view name);

}  // namespace callsift
