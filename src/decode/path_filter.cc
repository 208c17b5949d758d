/*
 * Feeds every record to the handle table, then tests the path the record names, or the path bound
 * to the handle it uses or closes, against the patterns. The result for each kept path is cached
 * by id, so the patterns run once per path.
 */
#include "decode/path_filter.h"

namespace callsift {

bool PathFilter::Matches(std::string_view path) const {
  for (const PathPattern& pattern : patterns_) {
    if (pattern.Matches(path)) return true;
  }
  return false;
}

bool PathFilter::KeptPathMatches(uint32_t id) {
  // The cache grows on demand, and its new entries are 0, meaning not yet known.
  if (id >= known_.size()) known_.resize(static_cast<size_t>(id) + 1, 0);
  if (known_[id] == 0) known_[id] = Matches(table_.paths().Path(id)) ? 2 : 1;
  return known_[id] == 2;
}

PathMatch PathFilter::Note(uint32_t ordinal, std::span<const uint8_t> args,
                           const std::string_view* first_string) {
  const HandleEvent event = table_.Note(ordinal, args, first_string);
  switch (event.kind) {
    case HandleEvent::Kind::kNamed:
      // A path the book could not keep is still the record's own text.
      if (event.path != PathBook::kNotKept) {
        return KeptPathMatches(event.path) ? PathMatch::kNamed : PathMatch::kNone;
      }
      // An unkept path is matched through the record's first string each time, with no cache.
      return first_string != nullptr && Matches(*first_string) ? PathMatch::kNamed
                                                               : PathMatch::kNone;
    case HandleEvent::Kind::kUsed:
    case HandleEvent::Kind::kClosed:
      // A use or a close counts only while the handle is still bound to a kept path.
      if (event.state == HandleState::kBound && KeptPathMatches(event.path)) {
        return PathMatch::kInferred;
      }
      return PathMatch::kNone;
    case HandleEvent::Kind::kNone:
      break;
  }
  return PathMatch::kNone;
}

}  // namespace callsift
