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

// The records of one side's window, front to back, with their key hashes
// side by side for the alignment: vectors whose front is passed over rather
// than erased, so that a window that streams one record at a time reuses
// its memory instead of allocating.
class HeldRecords {
 public:
  bool empty() const { return first_ == records_.size(); }
  size_t size() const { return records_.size() - first_; }
  DiffRecord& operator[](size_t i) { return records_[first_ + i]; }
  const DiffRecord& operator[](size_t i) const { return records_[first_ + i]; }
  DiffRecord& front() { return records_[first_]; }
  std::span<const uint64_t> keys() const { return {keys_.data() + first_, size()}; }
  void push_back(DiffRecord&& record, uint64_t key) {
    records_.push_back(std::move(record));
    keys_.push_back(key);
  }
  void pop_front() {
    ++first_;
    if (first_ == records_.size()) {
      records_.clear();
      keys_.clear();
      first_ = 0;
    } else if (first_ >= kCompactAfter && 2 * first_ >= records_.size()) {
      records_.erase(records_.begin(), records_.begin() + static_cast<ptrdiff_t>(first_));
      keys_.erase(keys_.begin(), keys_.begin() + static_cast<ptrdiff_t>(first_));
      first_ = 0;
    }
  }

 private:
  static constexpr size_t kCompactAfter = 1024;
  std::vector<DiffRecord> records_;
  std::vector<uint64_t> keys_;
  size_t first_ = 0;
};

class Side {
 public:
  Side(RecordSource& source, const CompareRules& rules) : source_(source), mode_(rules) {}

  bool Pull() {
    DiffRecord record;
    if (!spare_.empty()) {
      record = std::move(spare_.back());
      spare_.pop_back();
    }
    if (!source_.Next(record)) return false;
    const uint64_t key = KeyHash(record, mode_);
    bytes_ += record.footprint;
    records_.push_back(std::move(record), key);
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
      // Kept for another record, unless it grew large.
      if (spare_.size() < kSpareRecords && records_.front().footprint < kSpareFootprint) {
        spare_.push_back(std::move(records_.front()));
      }
      records_.pop_front();
    }
    base_ += count;
  }
  // The offset of the window's record i, or of the log's end behind it.
  uint64_t OffsetAt(size_t i) const {
    return i < records_.size() ? records_[i].offset : EndOffset(source_);
  }
  bool EndAt(size_t i) const { return i >= records_.size() && source_.ended(); }
  // The log's reading failed, or it is no call log.
  bool failed() const { return source_.Failed(); }
  // More records may follow the window.
  bool open() const { return !source_.ended(); }

  HeldRecords& records() { return records_; }
  uint64_t base() const { return base_; }

 private:
  RecordSource& source_;
  CompareRules mode_;
  static constexpr size_t kSpareRecords = 64;
  static constexpr size_t kSpareFootprint = 4096;

  HeldRecords records_;
  std::vector<DiffRecord> spare_;  // records to fill again, with their memory
  size_t bytes_ = 0;
  uint64_t base_ = 0;  // the compared index of records_[0]
};

class Comparison {
 public:
  Comparison(RecordSource& old_log, RecordSource& new_log, const CompareRules& mode,
             DiffWriter& out, const AlignBounds& bounds)
      : old_(old_log, mode), new_(new_log, mode), mode_(mode), out_(out), bounds_(bounds) {}

  ComparisonResult Run() {
    while (!result_.stopped) {
      bool has_old = old_.EnsureFront();
      bool has_new = new_.EnsureFront();
      while (has_old && has_new && Same(0, 0)) {
        if (!Emit(OpKind::kEqual, 0, 0)) return result_;
        old_.Drop(1);
        new_.Drop(1);
        has_old = old_.EnsureFront();
        has_new = new_.EnsureFront();
      }
      if (!has_old && !has_new) break;
      old_.Fill(bounds_);
      new_.Fill(bounds_);
      if (old_.base() < cut_reach_old_ && new_.base() < cut_reach_new_) {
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

  bool Emit(OpKind kind, size_t i, size_t j) {
    // Behind the end of a log that failed, nothing is known of what it
    // held: the other log's records there are neither inserted nor
    // deleted, and the comparison ends.
    if ((kind == OpKind::kInsert && old_.EndAt(i) && old_.failed()) ||
        (kind == OpKind::kDelete && new_.EndAt(j) && new_.failed())) {
      result_.ended_at_failure = true;
      result_.stopped = true;
      return false;
    }
    DiffOp op;
    op.kind = kind;
    op.old_index = old_.base() + i;
    op.new_index = new_.base() + j;
    op.old_offset = old_.OffsetAt(i);
    op.new_offset = new_.OffsetAt(j);
    op.old_at_end = old_.EndAt(i);
    op.new_at_end = new_.EndAt(j);
    if (kind != OpKind::kInsert) op.old_record = &old_.records()[i];
    if (kind != OpKind::kDelete) op.new_record = &new_.records()[j];
    if (kind == OpKind::kChange) op.changed = ChangedPaths(*op.old_record, *op.new_record, mode_);
    if (kind != OpKind::kEqual) result_.differ = true;
    if (kind == OpKind::kDelete && i < moved_to_.size() && moved_to_[i] != kNotMoved) {
      op.moved = true;
      op.moved_index = new_.base() + moved_to_[i];
    } else if (kind == OpKind::kInsert && j < moved_from_.size() && moved_from_[j] != kNotMoved) {
      op.moved = true;
      op.moved_index = old_.base() + moved_from_[j];
    }
    op.after_window_cut = cut_pending_;
    cut_pending_ = false;
    if (!out_.Take(op)) result_.stopped = true;
    return !result_.stopped;
  }

  // Deletions of old [i, i_end) and insertions of new [j, j_end) at one
  // place, a deleted and an inserted record of the same call paired as a
  // change.
  bool EmitEdits(size_t i, size_t i_end, size_t j, size_t j_end) {
    auto ordinal_old = [&](size_t k) { return old_.records()[k].ordinal; };
    auto ordinal_new = [&](size_t k) { return new_.records()[k].ordinal; };
    while (i < i_end || j < j_end) {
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
      const auto script = ShortestEditScript(old_keys, new_keys, bounds_.max_cost, SameAt());
      if (!script) {
        // Records this far apart are not searched for a script again: up
        // to the end of the window on either side, every difference is put
        // back in step, so that the search costs a window's records once.
        cut_reach_old_ = old_.base() + old_keys.size();
        cut_reach_new_ = new_.base() + new_keys.size();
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
          if (!Emit(OpKind::kEqual, edit.old_index, edit.new_index)) return;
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
          same = old_keys[d.start + k] == new_keys[in.start + k] && Same(d.start + k, in.start + k);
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
    if (!EmitEdits(0, old_used, 0, new_used)) return;
    old_.Drop(old_used);
    new_.Drop(new_used);
  }

  Side old_;
  Side new_;
  CompareRules mode_;
  DiffWriter& out_;
  AlignBounds bounds_;
  ComparisonResult result_;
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
                             DiffWriter& out, const AlignBounds& bounds) {
  return Comparison(old_log, new_log, mode, out, bounds).Run();
}

}  // namespace callsift::diff
