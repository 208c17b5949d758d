#include "diff_walk_check.h"

namespace callsift::diff {

std::vector<uint64_t> KeysOfLog(std::span<const uint8_t> log, const SourceOptions& options,
                                const CompareRules& mode, size_t block_size) {
  MemorySource bytes(log);
  RecordSource source(bytes, options, block_size);
  std::vector<uint64_t> keys;
  DiffRecord record;
  while (source.Next(record)) keys.push_back(KeyHash(record, mode));
  return keys;
}

bool WalkCheck::Take(DiffOp& op) {
  const std::string where =
      " at OLD " + std::to_string(old_at_) + ", NEW " + std::to_string(new_at_);
  if (op.old_index != old_at_ || op.new_index != new_at_) {
    Fail("operation out of place" + where);
    return false;
  }
  window_cut_ |= op.after_window_cut;
  const bool takes_old = op.kind != OpKind::kInsert;
  const bool takes_new = op.kind != OpKind::kDelete;
  if (takes_old != (op.old_record != nullptr) || takes_new != (op.new_record != nullptr)) {
    Fail("records missing from an operation" + where);
    return false;
  }
  if ((takes_old && old_at_ >= old_keys_.size()) || (takes_new && new_at_ >= new_keys_.size())) {
    Fail("operation past the end of a log" + where);
    return false;
  }
  if (takes_old && KeyHash(*op.old_record, mode_) != old_keys_[old_at_]) {
    Fail("OLD record out of order" + where);
  }
  if (takes_new && KeyHash(*op.new_record, mode_) != new_keys_[new_at_]) {
    Fail("NEW record out of order" + where);
  }
  // A moved record's other place holds a record of the same key.
  if (op.moved) {
    const bool deleted = op.kind == OpKind::kDelete;
    const std::vector<uint64_t>& other = deleted ? new_keys_ : old_keys_;
    if ((op.kind != OpKind::kDelete && op.kind != OpKind::kInsert) ||
        op.moved_index >= other.size() ||
        other[op.moved_index] != (deleted ? old_keys_[old_at_] : new_keys_[new_at_])) {
      Fail("a moved record without its other place" + where);
    }
    ++(deleted ? moved_deleted_ : moved_inserted_);
  }
  switch (op.kind) {
    case OpKind::kEqual:
      if (!SameKey(*op.old_record, *op.new_record, mode_)) Fail("equal records differ" + where);
      kept_.push_back(old_keys_[old_at_]);
      break;
    case OpKind::kChange:
      if (op.old_record->ordinal != op.new_record->ordinal) Fail("a change of call" + where);
      if (SameKey(*op.old_record, *op.new_record, mode_)) Fail("a change of equal records" + where);
      ++deleted_;
      ++inserted_;
      kept_.push_back(new_keys_[new_at_]);
      break;
    case OpKind::kDelete:
      ++deleted_;
      break;
    case OpKind::kInsert:
      ++inserted_;
      kept_.push_back(new_keys_[new_at_]);
      break;
    case OpKind::kRepeat:
      Fail("a repeat, which this walk does not follow" + where);
      break;
  }
  if (takes_old) ++old_at_;
  if (takes_new) ++new_at_;
  return problem_.empty();
}

bool WalkCheck::Finish() {
  const bool old_whole = old_at_ == old_keys_.size();
  const bool new_whole = new_at_ == new_keys_.size();
  if (!(old_whole && new_whole) && !(old_failed_ && old_whole) && !(new_failed_ && new_whole)) {
    Fail("the operations end at OLD " + std::to_string(old_at_) + " of " +
         std::to_string(old_keys_.size()) + ", NEW " + std::to_string(new_at_) + " of " +
         std::to_string(new_keys_.size()));
  } else if (kept_ != std::vector<uint64_t>(new_keys_.begin(),
                                            new_keys_.begin() + static_cast<ptrdiff_t>(new_at_))) {
    Fail("the walk over OLD does not give NEW's keys");
  }
  return problem_.empty();
}

}  // namespace callsift::diff
