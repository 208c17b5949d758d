/*
 * Builds the files view one record at a time. Note asks the call's file facts for its role, hands
 * the record to the handle table, and routes the event that comes back: a naming goes to Named, a
 * use or close of a bound handle to Used, and a use with no open pending to NoteUnbound. Rows are
 * indexed by path id, which only works while records come in log order. Every list and total is
 * capped by the limits, and what is dropped is counted instead.
 */
#include "decode/file_activity.h"

#include <algorithm>

namespace callsift {

namespace {

// Linear search. A known ordinal's count goes up by one; a new ordinal is appended with a count of
// one.
void Count(std::vector<CallCount>& calls, uint32_t ordinal) {
  for (CallCount& call : calls) {
    if (call.ordinal == ordinal) {
      ++call.count;
      return;
    }
  }
  // Bounded: only file calls and NtClose are ever counted.
  calls.push_back({ordinal, 1});
}

}  // namespace

FileActivity::FileActivity(const FileActivityLimits& limits)
    : limits_(limits), handles_(limits.handles) {}

FileRef FileActivity::Note(uint64_t record_number, uint32_t ordinal, std::span<const uint8_t> args,
                           const std::string_view* first_string) {
  const FileCallFacts& facts = FileCallFactsOf(ordinal);
  // Calls that are not file calls return here, before the handle table is touched, which keeps
  // Note cheap for them.
  if (facts.role == FileCallRole::kNone) return {};
  const HandleEvent event = handles_.Note(ordinal, args, first_string);
  switch (event.kind) {
    case HandleEvent::Kind::kNone:
      return {};
    case HandleEvent::Kind::kNamed:
      return Named(record_number, ordinal, facts, args, event.path);
    case HandleEvent::Kind::kUsed:
    case HandleEvent::Kind::kClosed:
      // An unbound use has no path to credit, so the record gets no row. An unbound close falls
      // through to Used, which returns no row because the handle is not bound.
      if (event.kind == HandleEvent::Kind::kUsed && event.state == HandleState::kUnbound) {
        NoteUnbound(record_number, ordinal, event.handle, event.new_value);
        return {};
      }
      return Used(ordinal, facts, args, first_string, event);
  }
  return {};
}

FileRef FileActivity::Named(uint64_t record_number, uint32_t ordinal, const FileCallFacts& facts,
                            std::span<const uint8_t> args, uint32_t path) {
  if (path == PathBook::kNotKept) return {};
  if (path >= rows_.size()) {
    // Ids are given in order of first naming, so a new path's id is the
    // next row, while there is room for it.
    if (path != rows_.size() || rows_.size() >= limits_.max_rows) return {};
    // Example: with rows for ids 0 to 2, a new id 3 becomes row 3. Once max_rows rows exist, later
    // ids get no row, and more_paths counts them.
    rows_.push_back({});
    rows_.back().path = path;
    rows_.back().first = record_number;
  }
  FileRow& row = rows_[path];
  row.last = record_number;
  Count(row.calls, ordinal);
  if (facts.role == FileCallRole::kOpen) {
    row.opened = true;
    // The access and share bits of all opens are ORed together. Argument bytes too short for a
    // parameter give nullopt, so that open adds nothing.
    if (const auto access = FileCallParam(ordinal, facts.access, args)) row.access |= *access;
    if (const auto share = FileCallParam(ordinal, facts.share, args)) row.share |= *share;
    if (const auto disposition = FileCallParam(ordinal, facts.disposition, args)) {
      std::vector<uint32_t>& seen = row.dispositions;
      // A repeated disposition changes nothing. A new one past max_dispositions_per_row is only
      // counted.
      if (std::find(seen.begin(), seen.end(), *disposition) == seen.end()) {
        if (seen.size() < limits_.max_dispositions_per_row) {
          seen.push_back(*disposition);
        } else {
          ++row.dispositions_left_out;
        }
      }
    }
  }
  return {path, false};
}

FileRef FileActivity::Used(uint32_t ordinal, const FileCallFacts& facts,
                           std::span<const uint8_t> args, const std::string_view* first_string,
                           const HandleEvent& event) {
  // A path past rows_ never got a row because of max_rows, so its use is dropped.
  if (event.state != HandleState::kBound || event.path >= rows_.size()) return {};
  InferredUse& use = rows_[event.path].inferred;
  Count(use.calls, ordinal);
  if (event.bound_now) {
    if (use.handles.size() < limits_.max_handles_per_row) {
      use.handles.push_back(event.handle);
    } else {
      ++use.handles_left_out;
    }
  }
  if (event.kind == HandleEvent::Kind::kUsed) {
    // Length is 0 when the call has no Length slot or its bytes are short.
    const uint64_t length = FileCallParam(ordinal, facts.length, args).value_or(0);
    switch (facts.use) {
      case HandleUseKind::kRead:
        ++use.reads;
        use.read_bytes += length;
        break;
      case HandleUseKind::kWrite:
        ++use.writes;
        use.write_bytes += length;
        break;
      case HandleUseKind::kQuery:
        ++use.queries;
        break;
      case HandleUseKind::kOther:
        break;
    }
    if (facts.first_string_is_mask && first_string != nullptr && !first_string->empty()) {
      KeepMask(use, *first_string);
    }
  }
  return {event.path, true};
}

void FileActivity::KeepMask(InferredUse& use, std::string_view mask) {
  // A repeated mask is neither kept nor counted as left out.
  if (std::find(use.masks.begin(), use.masks.end(), mask) != use.masks.end()) return;
  // Example: with max_mask_text at 1 MiB and 1,048,000 bytes already held, a 600-byte mask would
  // exceed the cap and is left out.
  if (use.masks.size() >= limits_.max_masks_per_row || mask.size() > limits_.max_mask_bytes ||
      masks_ >= limits_.max_masks || mask_text_ + mask.size() > limits_.max_mask_text) {
    ++use.masks_left_out;
    return;
  }
  use.masks.emplace_back(mask);
  ++masks_;
  mask_text_ += mask.size();
}

void FileActivity::NoteUnbound(uint64_t record_number, uint32_t ordinal, uint32_t handle,
                               bool new_value) {
  const auto found = unbound_rows_.find(handle);
  if (found == unbound_rows_.end()) {
    if (unbound_.size() >= limits_.max_unbound) {
      // Only a use the table marks as a new value counts, so repeated uses of one dropped value
      // are counted once.
      if (new_value) ++unbound_left_out_;
      return;
    }
    // The cast fits because unbound_ never grows past max_unbound, which is a uint32_t.
    unbound_rows_.emplace(handle, static_cast<uint32_t>(unbound_.size()));
    unbound_.push_back({handle, record_number, record_number, {}});
    Count(unbound_.back().calls, ordinal);
    return;
  }
  UnboundHandle& entry = unbound_[found->second];
  entry.last = record_number;
  Count(entry.calls, ordinal);
}

}  // namespace callsift
