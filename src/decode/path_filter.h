// Which records name or use a path: the records the -P patterns keep. A
// record names a path in a string of its object attributes; it uses one
// through a handle that the handle table (handle_table.h) bound to that path,
// which is inferred. The table is fed every record read, in log order,
// whatever else hides it, so that it follows every open and close.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "decode/handle_table.h"
#include "decode/text_patterns.h"

namespace callsift {

enum class PathMatch : uint8_t {
  kNone,      // the record names no matching path and uses no handle of one
  kNamed,     // it names a matching path
  kInferred,  // it uses (or closes) a handle bound to a matching path
};

class PathFilter {
 public:
  explicit PathFilter(std::vector<PathPattern> patterns, const HandleTableLimits& limits = {})
      : table_(limits), patterns_(std::move(patterns)) {}

  bool empty() const { return patterns_.empty(); }

  // One record read, as HandleTable::Note takes it; records must come in
  // log order, every one of them.
  PathMatch Note(uint32_t ordinal, std::span<const uint8_t> args,
                 const std::string_view* first_string);

  const HandleTable& handles() const { return table_; }

 private:
  bool Matches(std::string_view path) const;
  // Whether the kept path `id` matches, worked out once per path.
  bool KeptPathMatches(uint32_t id);

  HandleTable table_;
  std::vector<PathPattern> patterns_;
  // By path id: 0 not yet known, 1 no match, 2 a match.
  std::vector<uint8_t> known_;
};

}  // namespace callsift
