/*
 * Checks a comparison's operations against the key hashes of both logs. KeysOfLog reads a log
 * through a RecordSource and hashes each record it yields. WalkCheck receives those two lists and
 * then each operation as a DiffWriter; it moves an OLD and a NEW cursor, counts what was deleted,
 * inserted, moved and repeated, and keeps the keys the walk shows. Finish checks where the cursors
 * stopped and compares the kept keys with NEW's keys.
 */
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
  if (op.kind == OpKind::kRepeat) return TakeRepeat(op, where);
  // A delete takes only an OLD record, an insert only a NEW one, and an equal or a change one of
  // each; the record pointers must match these.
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
  // A key out of order is noted but does not return here: the counts and cursors still advance,
  // and Take returns false at its end.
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
    // For a delete the other place is in NEW, and for an insert it is in OLD. For example,
    // deleting OLD 3 with key k and moved_index 5 needs new_keys_[5] == k. Any other kind marked
    // moved fails.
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
      // A change keeps the call but not the key. It counts as one deletion and one insertion, adds
      // two differences and keeps its NEW key.
      if (op.old_record->ordinal != op.new_record->ordinal) Fail("a change of call" + where);
      if (SameKey(*op.old_record, *op.new_record, mode_)) Fail("a change of equal records" + where);
      ++deleted_;
      ++inserted_;
      differences_ += 2;
      kept_.push_back(new_keys_[new_at_]);
      break;
    case OpKind::kDelete:
      ++deleted_;
      ++differences_;
      break;
    case OpKind::kInsert:
      ++inserted_;
      ++differences_;
      kept_.push_back(new_keys_[new_at_]);
      break;
    case OpKind::kRepeat:
      break;
  }
  if (takes_old) ++old_at_;
  if (takes_new) ++new_at_;
  return problem_.empty();
}

// A block repeated: each side's repetitions, record for record, must be the
// keys of that side's log there; a block on both sides is the same block.
bool WalkCheck::TakeRepeat(const DiffOp& op, const std::string& where) {
  const size_t length = op.repeat_length;
  // A repeat is well formed when each block has 1 to kMaxFoldBlock records and a side has a block
  // exactly when it repeats at least once. The counts must differ, and each record pointer must be
  // its block's first record.
  if (length < 1 || length > kMaxFoldBlock ||
      op.old_block.size() != (op.old_times > 0 ? length : 0) ||
      op.new_block.size() != (op.new_times > 0 ? length : 0) ||
      (op.old_times == 0 && op.new_times == 0) || (op.old_times == op.new_times) ||
      (op.old_record != (op.old_block.empty() ? nullptr : op.old_block[0])) ||
      (op.new_record != (op.new_block.empty() ? nullptr : op.new_block[0]))) {
    Fail("a malformed repeat" + where);
    return false;
  }
  if (op.old_times > 0 && op.new_times > 0) {
    for (size_t k = 0; k < length; ++k) {
      if (!SameKey(*op.old_block[k], *op.new_block[k], mode_))
        Fail("repeated blocks differ" + where);
    }
  }
  // Checks that `times` back-to-back copies of the block match the keys from `at`: a block of 2
  // repeated 3 times at 10 must match keys 10 to 15 as b0 b1 b0 b1 b0 b1.
  auto covers = [&](const std::vector<DiffRecord*>& block, uint64_t times,
                    const std::vector<uint64_t>& keys, uint64_t at, const char* side) {
    if (at + length * times > keys.size()) {
      Fail(std::string("a repeat past the end of ") + side + where);
      return false;
    }
    for (uint64_t t = 0; t < times; ++t) {
      for (size_t k = 0; k < length; ++k) {
        if (KeyHash(*block[k], mode_) != keys[at + t * length + k]) {
          Fail(std::string(side) + " repetition out of order" + where);
          return false;
        }
      }
    }
    return true;
  };
  if (!covers(op.old_block, op.old_times, old_keys_, old_at_, "OLD") ||
      !covers(op.new_block, op.new_times, new_keys_, new_at_, "NEW")) {
    return false;
  }
  // NEW's repetitions are what the walk shows, so all length × new_times of its keys are kept.
  for (uint64_t r = 0; r < length * op.new_times; ++r) kept_.push_back(new_keys_[new_at_ + r]);
  // Only the difference between the counts is counted: a block of 2 met 3 times in OLD and once in
  // NEW adds 4 deletions.
  if (op.old_times > op.new_times) {
    deleted_ += length * (op.old_times - op.new_times);
  } else {
    inserted_ += length * (op.new_times - op.old_times);
  }
  ++repeats_;
  ++differences_;
  old_at_ += length * op.old_times;
  new_at_ += length * op.new_times;
  return problem_.empty();
}

bool WalkCheck::Finish() {
  const bool old_whole = old_at_ == old_keys_.size();
  const bool new_whole = new_at_ == new_keys_.size();
  // Passes when both cursors reached their ends, or when a side whose reading failed was met
  // whole. The kept keys are compared only up to NEW's cursor, because after a failure NEW may
  // have been met only in part.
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
