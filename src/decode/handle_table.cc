/*
 * Applies the handle rule one record at a time. Note looks up the call's facts, interns any named
 * path into the path book, and makes a named open the pending one. For calls that use or close a
 * handle, Note reads the handle argument and passes it to Use. Use keeps each known value in a
 * flat map whose entry is a path id, kUnboundMark or PathBook::kNotKept. Records must be noted in
 * log order, because an open only binds the next new value used after it.
 */
#include "decode/handle_table.h"

namespace callsift {

HandleTable::HandleTable(const HandleTableLimits& limits) : limits_(limits), paths_(limits.paths) {}

namespace {

// Example: a mapped kUnboundMark gives kUnbound, kNotKept gives kBoundUnkept, and a path id such
// as 7 gives kBound.
HandleState StateOfMapped(uint32_t mapped, uint32_t unbound_mark) {
  if (mapped == unbound_mark) return HandleState::kUnbound;
  return mapped == PathBook::kNotKept ? HandleState::kBoundUnkept : HandleState::kBound;
}

}  // namespace

std::optional<HandleState> HandleTable::StateOf(uint32_t value) const {
  const uint32_t* found = values_.Find(value);
  if (found == nullptr) return std::nullopt;
  return StateOfMapped(*found, kUnboundMark);
}

std::optional<uint32_t> HandleTable::PathOf(uint32_t value) const {
  const uint32_t* found = values_.Find(value);
  if (found == nullptr || *found == kUnboundMark || *found == PathBook::kNotKept) {
    return std::nullopt;
  }
  return *found;
}

HandleEvent HandleTable::Note(uint32_t ordinal, std::span<const uint8_t> args,
                              const std::string_view* first_string) {
  const FileCallFacts& facts = FileCallFactsOf(ordinal);
  switch (facts.role) {
    case FileCallRole::kNone:
      return {};
    case FileCallRole::kOpen:
    case FileCallRole::kNamesPath: {
      const bool names = first_string != nullptr && !first_string->empty();
      const uint32_t path = names ? paths_.Intern(*first_string) : PathBook::kNotKept;
      // Only an open changes pending_; kNamesPath only names a path. An open with no name clears
      // any pending open.
      if (facts.role == FileCallRole::kOpen) pending_ = names ? path : kNoPending;
      if (!names) return {HandleEvent::Kind::kNone, facts.role};
      return {HandleEvent::Kind::kNamed, facts.role, path};
    }
    case FileCallRole::kUsesHandle:
    case FileCallRole::kClose: {
      const std::optional<uint32_t> value = FileCallParam(ordinal, facts.handle, args);
      // Empty when the call has no handle offset or the argument bytes are too short to hold it;
      // the record then counts as nothing.
      if (!value) return {};
      return Use(facts, *value);
    }
  }
  return {};
}

HandleEvent HandleTable::Use(const FileCallFacts& facts, uint32_t value) {
  HandleEvent event;
  event.role = facts.role;
  event.handle = value;
  const uint32_t* found = values_.Find(value);
  if (facts.role == FileCallRole::kClose) {
    // NtClose of a value the table does not know closes something else.
    if (found == nullptr) return {};
    event.kind = HandleEvent::Kind::kClosed;
    event.state = StateOfMapped(*found, kUnboundMark);
    if (event.state == HandleState::kBound) event.path = *found;
    // Once erased, the value's next use reports new_value again and may bind afresh.
    values_.Erase(value);
    return event;
  }
  event.kind = HandleEvent::Kind::kUsed;
  if (found != nullptr) {
    event.state = StateOfMapped(*found, kUnboundMark);
    if (event.state == HandleState::kBound) event.path = *found;
    return event;
  }
  event.new_value = true;
  if (value == 0) return event;  // NULL: no file, and nothing to remember
  // saturated_ never resets, even when closes shrink the map below max_values.
  if (saturated_ || values_.size() >= limits_.max_values) {
    saturated_ = true;
    return event;
  }
  if (pending_ == kNoPending) {
    // Remembering it as unbound stops a later open from binding it until it is closed.
    values_.Set(value, kUnboundMark);
    return event;
  }
  values_.Set(value, pending_);
  event.state = pending_ == PathBook::kNotKept ? HandleState::kBoundUnkept : HandleState::kBound;
  if (event.state == HandleState::kBound) event.path = pending_;
  event.bound_now = true;
  pending_ = kNoPending;
  return event;
}

}  // namespace callsift
