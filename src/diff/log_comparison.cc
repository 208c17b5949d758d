#include "diff/log_comparison.h"

#include <algorithm>
#include <span>
#include <vector>

#include "diff/edit_script.h"

namespace callsift::diff {

uint64_t EndOffset(const RecordSource& log) {
  if (log.ended() &&
      (log.end().end == LoopEnd::kRecordCut || log.end().end == LoopEnd::kUnknownOrdinal)) {
    return log.end().record_offset;
  }
  return log.offset();
}

namespace {

// Records in a delete-and-insert run that are searched for a partner of
// the same call.
constexpr size_t kPartnerReach = 64;

// The elements of one side's window, front to back, with their key hashes
// side by side for the alignment: vectors whose front is passed over rather
// than erased, so that a window that streams one element at a time reuses
// its memory instead of allocating. An element is a record, or a block of
// records repeated in a row (see Fold).
struct Fold {
  uint64_t index = 0;  // the compared index of the element's first record
  uint64_t times = 1;  // repetitions of the block
  // Bytes from one repetition to the next in the log, when times > 1.
  uint64_t stride = 0;
  std::vector<DiffRecord> rest;  // the block's records after its first
  size_t length() const { return rest.size() + 1; }
  bool folded() const { return times > 1 || !rest.empty(); }
};

// The window's records stand in records_[first_, end_); the slots behind
// end_ hold records dropped before, kept with their memory so that the next
// records are decoded into it rather than into new allocations.
class HeldRecords {
 public:
  bool empty() const { return first_ == end_; }
  size_t size() const { return end_ - first_; }
  DiffRecord& operator[](size_t i) { return records_[first_ + i]; }
  const DiffRecord& operator[](size_t i) const { return records_[first_ + i]; }
  Fold& fold(size_t i) { return folds_[first_ + i]; }
  const Fold& fold(size_t i) const { return folds_[first_ + i]; }
  DiffRecord& front() { return records_[first_]; }
  std::span<const uint64_t> keys() const { return {keys_.data() + first_, size()}; }
  // The slot behind the last record, where the next one may be decoded.
  DiffRecord& back_slot() {
    if (end_ == records_.size()) records_.emplace_back();
    return records_[end_];
  }
  // The record decoded into back_slot() joins the window.
  void push_back_slot(uint64_t key, Fold&& fold) {
    keys_.push_back(key);
    folds_.push_back(std::move(fold));
    ++end_;
  }
  // `record` joins the window; it leaves in exchange the memory of a record
  // dropped before.
  void push_back_swap(DiffRecord& record, uint64_t key, Fold&& fold) {
    std::swap(back_slot(), record);
    push_back_slot(key, std::move(fold));
  }
  void pop_front() {
    // A record that grew large gives its memory back.
    if (records_[first_].footprint >= kKeptFootprint) records_[first_] = DiffRecord();
    ++first_;
    if (first_ == end_) {
      keys_.clear();
      folds_.clear();
      first_ = end_ = 0;
      KeepFewDropped();
    } else if (first_ >= kCompactAfter && 2 * first_ >= end_) {
      // The dropped records go behind the window's.
      std::rotate(records_.begin(), records_.begin() + static_cast<ptrdiff_t>(first_),
                  records_.begin() + static_cast<ptrdiff_t>(end_));
      keys_.erase(keys_.begin(), keys_.begin() + static_cast<ptrdiff_t>(first_));
      folds_.erase(folds_.begin(), folds_.begin() + static_cast<ptrdiff_t>(first_));
      end_ -= first_;
      first_ = 0;
      KeepFewDropped();
    }
  }

 private:
  // Past a few, the dropped records' memory goes back: a window emptied
  // after an alignment would otherwise keep a whole window's worth, spread
  // over more memory than the cache holds.
  void KeepFewDropped() {
    if (records_.size() > end_ + kKeptDropped) {
      records_.resize(end_ + kKeptDropped);
    }
  }
  static constexpr size_t kCompactAfter = 1024;
  static constexpr size_t kKeptFootprint = 4096;
  static constexpr size_t kKeptDropped = 64;
  std::vector<DiffRecord> records_;
  std::vector<uint64_t> keys_;  // of records_[0, end_)
  std::vector<Fold> folds_;     // likewise
  size_t first_ = 0;
  size_t end_ = 0;
};

// The key of a block of records repeated: a block of one has its record's
// key, so that a record and a run of the same record align.
uint64_t BlockKey(std::span<const uint64_t> keys) {
  if (keys.size() == 1) return keys[0];
  uint64_t h = 0xB10C0000 ^ keys.size();
  for (const uint64_t key : keys) {
    h = (h ^ key) * 0x9E3779B97F4A7C15ull;
    h ^= h >> 29;
  }
  h ^= h >> 31;
  h *= 0xBF58476D1CE4E5B9ull;
  return h ^ (h >> 29);
}

class Side {
 public:
  Side(RecordSource& source, const CompareRules& rules, bool fold)
      : source_(source), mode_(rules), fold_(fold) {}

  // Adds the next element to the window: with folding, the shortest block
  // of 1 to kMaxFoldBlock records that repeats where the log stands, with
  // all its repetitions in a row, or else one record.
  bool Pull() {
    if (!fold_) return PullRecord();
    FillAhead(2 * kMaxFoldBlock);
    if (ahead_count_ == 0) return false;
    size_t length = 0;
    const uint64_t* keys = ahead_keys_ + ahead_start_;
    for (size_t l = 1; l <= kMaxFoldBlock && 2 * l <= ahead_count_; ++l) {
      if (keys[0] == keys[l] && RepeatsAt(l, l)) {
        length = l;
        break;
      }
    }
    Fold fold;
    fold.index = next_index_;
    if (length == 0) {
      // The record ahead joins the window; its slot takes the memory of a
      // record dropped before.
      bytes_ += ahead_[ahead_start_].footprint;
      ++next_index_;
      records_.push_back_swap(ahead_[ahead_start_], keys[0], std::move(fold));
      PassAhead();
      return true;
    }
    // The block's first repetition is kept; the others are passed over as
    // long as they repeat it, record for record, a stride apart in the log.
    fold.stride = Ahead(length).offset - Ahead(0).offset;
    block_keys_.clear();
    for (size_t k = 0; k < length; ++k) block_keys_.push_back(AheadKey(k));
    DiffRecord first = TakeAhead();
    bytes_ += first.footprint;
    for (size_t k = 1; k < length; ++k) {
      fold.rest.push_back(TakeAhead());
      bytes_ += fold.rest.back().footprint;
    }
    fold.times = 1;
    const uint64_t first_offset = first.offset;
    for (;;) {
      FillAhead(length);
      if (ahead_count_ < length) break;
      bool same = Ahead(0).offset == first_offset + fold.times * fold.stride;
      for (size_t k = 0; k < length && same; ++k) {
        same = AheadKey(k) == block_keys_[k] &&
               SameKey(Ahead(k), k == 0 ? first : fold.rest[k - 1], mode_);
      }
      if (!same) break;
      for (size_t k = 0; k < length; ++k) PassAhead();
      ++fold.times;
    }
    next_index_ += length * fold.times;
    records_.push_back_swap(first, BlockKey(block_keys_), std::move(fold));
    if (spare_.size() < kSpareRecords) spare_.push_back(std::move(first));
    return true;
  }
  // Without folding: the next record, read straight into the window.
  bool PullRecord() {
    DiffRecord& record = records_.back_slot();
    if (!source_.Next(record)) return false;
    const uint64_t key = KeyHash(record, mode_);
    bytes_ += record.footprint;
    Fold fold;
    fold.index = next_index_++;
    records_.push_back_slot(key, std::move(fold));
    return true;
  }
  bool EnsureFront() { return !records_.empty() || Pull(); }
  void Fill(const AlignBounds& bounds) {
    while (records_.size() < bounds.window_records && bytes_ < bounds.window_bytes && Pull()) {
    }
  }
  void Drop(size_t count) {
    for (size_t i = 0; i < count; ++i) {
      bytes_ -= records_.front().footprint;
      for (DiffRecord& record : records_.fold(0).rest) Spare(record);
      records_.pop_front();
    }
  }
  // The compared index of the window's element i, or of what follows it.
  uint64_t IndexAt(size_t i) const {
    return i < records_.size() ? records_.fold(i).index : next_index_;
  }
  // The offset of the window's element i, or of the log's end behind it.
  uint64_t OffsetAt(size_t i) const {
    if (i < records_.size()) return records_[i].offset;
    return ahead_count_ > 0 ? Ahead(0).offset : EndOffset(source_);
  }
  bool EndAt(size_t i) const {
    return i >= records_.size() && ahead_count_ == 0 && source_.ended();
  }
  // The log's reading failed, or it is no call log.
  bool failed() const { return source_.Failed(); }
  // More records may follow the window.
  bool open() const { return ahead_count_ > 0 || !source_.ended(); }

  HeldRecords& records() { return records_; }

 private:
  static constexpr size_t kAhead = 2 * kMaxFoldBlock;

  const DiffRecord& Ahead(size_t k) const { return ahead_[(ahead_start_ + k) % kAhead]; }
  uint64_t AheadKey(size_t k) const { return ahead_keys_[ahead_start_ + k]; }
  // Whether the `length` records from `from` on repeat the `length` before them.
  bool RepeatsAt(size_t length, size_t from) const {
    for (size_t k = 0; k < length; ++k) {
      if (AheadKey(from - length + k) != AheadKey(from + k) ||
          !SameKey(Ahead(from - length + k), Ahead(from + k), mode_)) {
        return false;
      }
    }
    return true;
  }
  void FillAhead(size_t wanted) {
    while (ahead_count_ < wanted) {
      DiffRecord& slot = ahead_[(ahead_start_ + ahead_count_) % kAhead];
      if (!source_.Next(slot)) return;
      // Each key twice, a ring's length apart, so that the keys ahead read
      // as one array from ahead_start_ on.
      const size_t at = (ahead_start_ + ahead_count_) % kAhead;
      ahead_keys_[at] = ahead_keys_[at + kAhead] = KeyHash(slot, mode_);
      ++ahead_count_;
    }
  }
  // The record ahead, out of the look-ahead; its slot takes a spare record.
  DiffRecord TakeAhead() {
    DiffRecord record;
    if (!spare_.empty()) {
      record = std::move(spare_.back());
      spare_.pop_back();
    }
    std::swap(record, ahead_[ahead_start_]);
    PassAhead();
    return record;
  }
  void PassAhead() {
    ahead_start_ = (ahead_start_ + 1) % kAhead;
    --ahead_count_;
  }
  void Spare(DiffRecord& record) {
    bytes_ -= record.footprint;
    // Kept for another record, unless it grew large.
    if (spare_.size() < kSpareRecords && record.footprint < kSpareFootprint) {
      spare_.push_back(std::move(record));
    }
  }

  RecordSource& source_;
  CompareRules mode_;
  bool fold_;
  static constexpr size_t kSpareRecords = 64;
  static constexpr size_t kSpareFootprint = 4096;

  HeldRecords records_;
  // Records to fill again, with their memory, for the blocks' records.
  std::vector<DiffRecord> spare_;
  // The records read past the window, for folding: a ring.
  DiffRecord ahead_[kAhead];
  uint64_t ahead_keys_[2 * kAhead] = {};
  size_t ahead_start_ = 0;
  size_t ahead_count_ = 0;
  std::vector<uint64_t> block_keys_;
  size_t bytes_ = 0;
  uint64_t next_index_ = 0;  // the compared index after the window's last record
};

class Comparison {
 public:
  Comparison(RecordSource& old_log, RecordSource& new_log, const CompareRules& mode,
             DiffWriter& out, const AlignBounds& bounds, const AlignChoices& choices)
      : old_(old_log, mode, choices.fold),
        new_(new_log, mode, choices.fold),
        mode_(mode),
        out_(out),
        bounds_(bounds),
        choices_(choices) {}

  ComparisonResult Run() {
    while (!result_.stopped) {
      bool has_old = old_.EnsureFront();
      bool has_new = new_.EnsureFront();
      while (has_old && has_new && SameElement(0, 0) &&
             old_.records().fold(0).times == new_.records().fold(0).times) {
        if (!EmitPair(0, 0)) return result_;
        old_.Drop(1);
        new_.Drop(1);
        has_old = old_.EnsureFront();
        has_new = new_.EnsureFront();
      }
      if (!has_old && !has_new) break;
      old_.Fill(bounds_);
      new_.Fill(bounds_);
      if (old_.IndexAt(0) < cut_reach_old_ && new_.IndexAt(0) < cut_reach_new_) {
        PutBackInStep();
      } else {
        AlignWindow();
      }
    }
    return result_;
  }

 private:
  bool Same(size_t i, size_t j) {
    return old_.records().keys()[i] == new_.records().keys()[j] &&
           SameKey(old_.records()[i], new_.records()[j], mode_);
  }

  // The same key for the whole elements: a record, or a block repeated.
  bool SameElement(size_t i, size_t j) {
    if (!Same(i, j)) return false;
    const Fold& a = old_.records().fold(i);
    const Fold& b = new_.records().fold(j);
    if (a.rest.size() != b.rest.size()) return false;
    for (size_t k = 0; k < a.rest.size(); ++k) {
      if (!SameKey(a.rest[k], b.rest[k], mode_)) return false;
    }
    return true;
  }

  // Behind the end of a log that failed, nothing is known of what it held:
  // the other log's records there are neither inserted nor deleted, and
  // the comparison ends.
  bool PastFailedEnd(bool inserts, bool deletes, size_t i, size_t j) {
    if ((inserts && old_.EndAt(i) && old_.failed()) ||
        (deletes && new_.EndAt(j) && new_.failed())) {
      result_.ended_at_failure = true;
      result_.stopped = true;
      return true;
    }
    return false;
  }

  void Place(DiffOp& op, size_t i, size_t j) {
    op.old_index = old_.IndexAt(i);
    op.new_index = new_.IndexAt(j);
    op.old_offset = old_.OffsetAt(i);
    op.new_offset = new_.OffsetAt(j);
    op.old_at_end = old_.EndAt(i);
    op.new_at_end = new_.EndAt(j);
  }

  bool Hand(DiffOp& op) {
    op.after_window_cut = cut_pending_;
    cut_pending_ = false;
    if (!out_.Take(op)) result_.stopped = true;
    return !result_.stopped;
  }

  // Elements of the same key at old i and new j: equal records, or a block
  // repeated as many times on each side, or a repeat whose counts differ.
  bool EmitPair(size_t i, size_t j) {
    const Fold& a = old_.records().fold(i);
    const Fold& b = new_.records().fold(j);
    if (a.times != b.times) return EmitRepeat(i, j, true, true);
    if (!a.folded()) return Emit(OpKind::kEqual, i, j);
    // Each record of each repetition, equal, from a copy of the block's
    // record: a writer may take the contents of the records it is handed.
    for (uint64_t t = 0; t < a.times; ++t) {
      for (size_t k = 0; k < a.length(); ++k) {
        const DiffRecord& old_record = k == 0 ? old_.records()[i] : a.rest[k - 1];
        const DiffRecord& new_record = k == 0 ? new_.records()[j] : b.rest[k - 1];
        old_copy_ = old_record;
        new_copy_ = new_record;
        old_copy_.offset += t * a.stride;
        new_copy_.offset += t * b.stride;
        DiffOp op;
        op.kind = OpKind::kEqual;
        op.old_index = a.index + t * a.length() + k;
        op.new_index = b.index + t * b.length() + k;
        op.old_offset = old_copy_.offset;
        op.new_offset = new_copy_.offset;
        op.old_record = &old_copy_;
        op.new_record = &new_copy_;
        if (!Hand(op)) return false;
      }
    }
    return true;
  }

  // A block repeated on OLD at i, on NEW at j, or on both with counts that
  // differ: one operation.
  bool EmitRepeat(size_t i, size_t j, bool on_old, bool on_new) {
    if (PastFailedEnd(!on_old, !on_new, i, j)) return false;
    DiffOp op;
    op.kind = OpKind::kRepeat;
    Place(op, i, j);
    if (on_old) {
      Fold& fold = old_.records().fold(i);
      op.repeat_length = fold.length();
      op.old_times = fold.times;
      op.old_record = &old_.records()[i];
      op.old_block.push_back(op.old_record);
      for (DiffRecord& record : fold.rest) op.old_block.push_back(&record);
    }
    if (on_new) {
      Fold& fold = new_.records().fold(j);
      op.repeat_length = fold.length();
      op.new_times = fold.times;
      op.new_record = &new_.records()[j];
      op.new_block.push_back(op.new_record);
      for (DiffRecord& record : fold.rest) op.new_block.push_back(&record);
    }
    result_.differ = true;
    return Hand(op);
  }

  bool Emit(OpKind kind, size_t i, size_t j) {
    if (PastFailedEnd(kind == OpKind::kInsert, kind == OpKind::kDelete, i, j)) return false;
    DiffOp op;
    op.kind = kind;
    Place(op, i, j);
    if (kind != OpKind::kInsert) op.old_record = &old_.records()[i];
    if (kind != OpKind::kDelete) op.new_record = &new_.records()[j];
    if (kind == OpKind::kChange) op.changed = ChangedPaths(*op.old_record, *op.new_record, mode_);
    if (kind != OpKind::kEqual) result_.differ = true;
    if (kind == OpKind::kDelete && i < moved_to_.size() && moved_to_[i] != kNotMoved) {
      op.moved = true;
      op.moved_index = new_.IndexAt(moved_to_[i]);
    } else if (kind == OpKind::kInsert && j < moved_from_.size() && moved_from_[j] != kNotMoved) {
      op.moved = true;
      op.moved_index = old_.IndexAt(moved_from_[j]);
    }
    return Hand(op);
  }

  // Deletions of old [i, i_end) and insertions of new [j, j_end) at one
  // place, a deleted and an inserted record of the same call paired as a
  // change.
  bool EmitEdits(size_t i, size_t i_end, size_t j, size_t j_end) {
    auto ordinal_old = [&](size_t k) { return old_.records()[k].ordinal; };
    auto ordinal_new = [&](size_t k) { return new_.records()[k].ordinal; };
    while (i < i_end || j < j_end) {
      // A repeated block pairs only with a block of its own key.
      if (i < i_end && old_.records().fold(i).folded()) {
        const bool paired = j < j_end && SameElement(i, j);
        if (!(paired ? EmitPair(i, j++) : EmitRepeat(i, j, true, false))) return false;
        ++i;
        continue;
      }
      if (j < j_end && new_.records().fold(j).folded()) {
        const bool paired = i < i_end && SameElement(i, j);
        if (!(paired ? EmitPair(i++, j) : EmitRepeat(i, j, false, true))) return false;
        ++j;
        continue;
      }
      // The records of a moved block pair with nothing here.
      if (i < i_end && i < moved_to_.size() && moved_to_[i] != kNotMoved) {
        if (!Emit(OpKind::kDelete, i++, j)) return false;
        continue;
      }
      if (j < j_end && j < moved_from_.size() && moved_from_[j] != kNotMoved) {
        if (!Emit(OpKind::kInsert, i, j++)) return false;
        continue;
      }
      if (i < i_end && j < j_end && ordinal_old(i) == ordinal_new(j)) {
        // Where a cut alignment put the same record on both sides at one
        // place, it is the same record there.
        const OpKind kind = Same(i, j) ? OpKind::kEqual : OpKind::kChange;
        if (!Emit(kind, i++, j++)) return false;
        continue;
      }
      bool partner_ahead = false;
      for (size_t k = j; i < i_end && k < j_end && k < j + kPartnerReach; ++k) {
        if (ordinal_new(k) == ordinal_old(i)) {
          partner_ahead = true;
          break;
        }
      }
      if (i < i_end && !partner_ahead) {
        if (!Emit(OpKind::kDelete, i++, j)) return false;
      } else {
        if (!Emit(OpKind::kInsert, i, j++)) return false;
      }
    }
    return true;
  }

  // A key match of the two windows' records.
  KeysMatch SameAt() {
    return
        [this](size_t i, size_t j) { return SameKey(old_.records()[i], new_.records()[j], mode_); };
  }

  void AlignWindow() {
    const std::span<const uint64_t> old_keys = old_.records().keys();
    const std::span<const uint64_t> new_keys = new_.records().keys();
    const size_t old_half = std::max<size_t>(1, old_keys.size() / 2);
    const size_t new_half = std::max<size_t>(1, new_keys.size() / 2);

    size_t old_used = 0;
    size_t new_used = 0;
    if (old_keys.empty() || new_keys.empty()) {
      // One log has ended: the rest of the other is all deleted or inserted.
      old_used = old_keys.size();
      new_used = new_keys.size();
      if (!EmitEdits(0, old_used, 0, new_used)) return;
    } else {
      result_.scripted_keys += old_keys.size() + new_keys.size();
      const auto script = choices_.anchor == Anchor::kUnique
                              ? UniqueAnchoredScript(old_keys, new_keys, bounds_.max_cost, SameAt())
                              : ShortestEditScript(old_keys, new_keys, bounds_.max_cost, SameAt());
      if (!script) {
        // Records this far apart are not searched for a script again: up
        // to the end of the window on either side, every difference is put
        // back in step, so that the search costs a window's records once.
        cut_reach_old_ = old_.IndexAt(old_keys.size());
        cut_reach_new_ = new_.IndexAt(new_keys.size());
        PutBackInStep();
        return;
      }
      // Edits near the end of a window that its log goes on behind may not
      // be those of the whole logs: those are aligned again with more.
      size_t kept = 0;
      for (; kept < script->size(); ++kept) {
        const Edit& edit = (*script)[kept];
        if ((old_.open() && edit.old_index >= old_half) ||
            (new_.open() && edit.new_index >= new_half)) {
          break;
        }
      }
      FindMovedBlocks(std::span<const Edit>(script->data(), kept));
      size_t edit_start_old = 0;
      size_t edit_start_new = 0;
      bool in_edits = false;
      for (const Edit& edit : *script) {
        if ((old_.open() && edit.old_index >= old_half) ||
            (new_.open() && edit.new_index >= new_half)) {
          break;
        }
        if (edit.kind == EditKind::kEqual) {
          if (in_edits &&
              !EmitEdits(edit_start_old, edit.old_index, edit_start_new, edit.new_index)) {
            return;
          }
          in_edits = false;
          if (!EmitPair(edit.old_index, edit.new_index)) return;
          old_used = edit.old_index + 1;
          new_used = edit.new_index + 1;
        } else {
          if (!in_edits) {
            edit_start_old = edit.old_index;
            edit_start_new = edit.new_index;
            in_edits = true;
          }
          old_used = edit.old_index + (edit.kind == EditKind::kDelete ? 1 : 0);
          new_used = edit.new_index + (edit.kind == EditKind::kInsert ? 1 : 0);
        }
      }
      if (in_edits && !EmitEdits(edit_start_old, old_used, edit_start_new, new_used)) return;
      moved_to_.clear();
      moved_from_.clear();
    }
    old_.Drop(old_used);
    new_.Drop(new_used);
  }

  // Runs of deleted records and runs of inserted records, at least
  // kMovedBlockRecords long, whose keys are the same in the same order: a
  // block that moved. Each run is matched at most once, with the first
  // later or earlier run that fits.
  void FindMovedBlocks(std::span<const Edit> edits) {
    struct Run {
      size_t start, length;
      bool matched = false;
    };
    std::vector<Run> deleted;
    std::vector<Run> inserted;
    for (size_t k = 0; k < edits.size();) {
      const EditKind kind = edits[k].kind;
      size_t end = k + 1;
      if (kind != EditKind::kEqual) {
        while (end < edits.size() && edits[end].kind == kind) ++end;
        const size_t length = end - k;
        if (length >= kMovedBlockRecords) {
          if (kind == EditKind::kDelete) {
            deleted.push_back({edits[k].old_index, length});
          } else {
            inserted.push_back({edits[k].new_index, length});
          }
        }
      }
      k = end;
    }
    if (deleted.empty() || inserted.empty()) return;
    const std::span<const uint64_t> old_keys = old_.records().keys();
    const std::span<const uint64_t> new_keys = new_.records().keys();
    for (Run& d : deleted) {
      for (Run& in : inserted) {
        if (in.matched || in.length != d.length) continue;
        bool same = true;
        for (size_t k = 0; k < d.length && same; ++k) {
          same = old_keys[d.start + k] == new_keys[in.start + k] &&
                 !old_.records().fold(d.start + k).folded() &&
                 !new_.records().fold(in.start + k).folded() && Same(d.start + k, in.start + k);
        }
        if (!same) continue;
        if (moved_to_.empty()) {
          moved_to_.assign(old_keys.size(), kNotMoved);
          moved_from_.assign(new_keys.size(), kNotMoved);
        }
        for (size_t k = 0; k < d.length; ++k) {
          moved_to_[d.start + k] = in.start + k;
          moved_from_[in.start + k] = d.start + k;
        }
        in.matched = true;
        break;
      }
    }
  }

  // Where the windows part within the reach of a cut alignment: put back in
  // step at the nearest run of matches, or give up half of each window that
  // goes on.
  void PutBackInStep() {
    result_.window_cut = true;
    cut_pending_ = true;
    const std::span<const uint64_t> old_keys = old_.records().keys();
    const std::span<const uint64_t> new_keys = new_.records().keys();
    size_t old_used = 0;
    size_t new_used = 0;
    if (const auto point = FindNextMatchingRun(old_keys, new_keys, bounds_.step_run, SameAt())) {
      old_used = point->old_index;
      new_used = point->new_index;
    } else {
      old_used = old_.open() ? std::max<size_t>(1, old_keys.size() / 2) : old_keys.size();
      new_used = new_.open() ? std::max<size_t>(1, new_keys.size() / 2) : new_keys.size();
    }
    if (old_used == 0 && new_used == 0) {
      // In step already, on a block repeated a different number of times
      // on each side: that repeat, so that the comparison moves on.
      if (!EmitPair(0, 0)) return;
      old_used = new_used = 1;
    } else if (!EmitEdits(0, old_used, 0, new_used)) {
      return;
    }
    old_.Drop(old_used);
    new_.Drop(new_used);
  }

  Side old_;
  Side new_;
  CompareRules mode_;
  DiffWriter& out_;
  AlignBounds bounds_;
  AlignChoices choices_;
  ComparisonResult result_;
  // The records handed for the repetitions of a block that repeats as many
  // times on both sides.
  DiffRecord old_copy_;
  DiffRecord new_copy_;
  bool cut_pending_ = false;
  // For the window being emitted: the NEW position each deleted record of a
  // moved block went to, and the OLD position each inserted one came from
  // (window positions), or kNotMoved; empty when nothing moved.
  static constexpr size_t kNotMoved = SIZE_MAX;
  std::vector<size_t> moved_to_;
  std::vector<size_t> moved_from_;
  // The compared indices that the last cut window reached on each side.
  uint64_t cut_reach_old_ = 0;
  uint64_t cut_reach_new_ = 0;
};

}  // namespace

ComparisonResult CompareLogs(RecordSource& old_log, RecordSource& new_log, const CompareRules& mode,
                             DiffWriter& out, const AlignBounds& bounds,
                             const AlignChoices& choices) {
  return Comparison(old_log, new_log, mode, out, bounds, choices).Run();
}

}  // namespace callsift::diff
