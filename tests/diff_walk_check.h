// Walks a comparison's operations over the compared records of both logs:
// each record of each side must be met exactly once and in order, an equal
// pair must share its key, and the keys the walk keeps (the equal ones and
// the inserted ones) must be NEW's keys. Shared by the property tests and
// the fuzz target.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "decode/call_log.h"
#include "diff/diff_op.h"
#include "diff/record_source.h"

namespace callsift::diff {

// The key hashes of the records that `options` compares in `log`.
std::vector<uint64_t> KeysOfLog(std::span<const uint8_t> log, const SourceOptions& options,
                                const CompareRules& mode,
                                size_t block_size = LogReader::kDefaultBlockSize);

class WalkCheck : public DiffWriter {
 public:
  WalkCheck(std::vector<uint64_t> old_keys, std::vector<uint64_t> new_keys,
            const CompareRules& mode)
      : old_keys_(std::move(old_keys)), new_keys_(std::move(new_keys)), mode_(mode) {}

  bool Take(DiffOp& op) override;
  bool Finish() override;
  // Before Finish, when the comparison ended where the reading of a log
  // failed (ComparisonResult::ended_at_failure): a log that failed may then
  // be met whole while the other is met only as far as the walk went.
  void EndedAtFailure(bool old_failed, bool new_failed) {
    old_failed_ = old_failed;
    new_failed_ = new_failed;
  }

  // The first broken rule, empty when there is none.
  const std::string& problem() const { return problem_; }
  uint64_t deleted() const { return deleted_; }    // a change counts once here
  uint64_t inserted() const { return inserted_; }  // and once here
  // The deleted and inserted records marked as moved.
  uint64_t moved_deleted() const { return moved_deleted_; }
  uint64_t moved_inserted() const { return moved_inserted_; }
  bool window_cut() const { return window_cut_; }
  // Repeat operations met. A repeat counts the records its counts differ
  // by as deleted or inserted (all of them for a block on one side only).
  uint64_t repeats() const { return repeats_; }
  // The differences as shown: a deleted or inserted record or a repeat
  // one each, a change two.
  uint64_t differences() const { return differences_; }

 private:
  bool TakeRepeat(const DiffOp& op, const std::string& where);
  void Fail(const std::string& text) {
    if (problem_.empty()) problem_ = text;
  }

  std::vector<uint64_t> old_keys_;
  std::vector<uint64_t> new_keys_;
  CompareRules mode_;
  std::vector<uint64_t> kept_;
  uint64_t old_at_ = 0;
  uint64_t new_at_ = 0;
  uint64_t deleted_ = 0;
  uint64_t moved_deleted_ = 0;
  uint64_t moved_inserted_ = 0;
  uint64_t inserted_ = 0;
  uint64_t repeats_ = 0;
  uint64_t differences_ = 0;
  bool window_cut_ = false;
  bool old_failed_ = false;
  bool new_failed_ = false;
  std::string problem_;
};

}  // namespace callsift::diff
