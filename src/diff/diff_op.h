// The operations a comparison hands its writer, in order: records the same
// on both sides, deleted from OLD, inserted in NEW, or changed in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "diff/diff_record.h"
#include "diff/record_key.h"

namespace callsift::diff {

enum class OpKind { kEqual, kDelete, kInsert, kChange, kRepeat };

// The longest block of records that folding takes as one repeated element.
inline constexpr size_t kMaxFoldBlock = 8;

struct DiffOp {
  OpKind kind = OpKind::kEqual;
  // Where the operation starts on each side, among the compared records,
  // and that place's byte offset in each log (the end of the log when no
  // record is left there).
  uint64_t old_index = 0;
  uint64_t new_index = 0;
  uint64_t old_offset = 0;
  uint64_t new_offset = 0;
  bool old_at_end = false;
  bool new_at_end = false;
  // The records: old for equal, delete and change; new for equal, insert and
  // change. A writer may take their contents; they are dropped afterwards.
  DiffRecord* old_record = nullptr;
  DiffRecord* new_record = nullptr;
  std::vector<ArgPath> changed;  // for a change
  // The window bound cut the alignment short before this operation: from
  // here on, the logs were put back in step on the next run of matches.
  bool after_window_cut = false;
  // A deleted or inserted record of a moved block: a block of at least
  // kMovedBlockRecords records deleted at one place and inserted at another
  // within the alignment's window. For a deletion, the new_index of its
  // insertion; for an insertion, the old_index of its deletion.
  bool moved = false;
  uint64_t moved_index = 0;
  // For a repeat: a block of repeat_length records (1 to kMaxFoldBlock)
  // repeated old_times times in a row on OLD from old_index and new_times
  // times on NEW from new_index. A block found on one side only has 0 times
  // on the other. old_block and new_block hold the block's records from each
  // side's first repetition (empty for a side with 0 times). The op covers
  // repeat_length * old_times records of OLD and repeat_length * new_times of
  // NEW; old_record and new_record are the blocks' first records, or null.
  size_t repeat_length = 0;
  uint64_t old_times = 0;
  uint64_t new_times = 0;
  std::vector<DiffRecord*> old_block;
  std::vector<DiffRecord*> new_block;
};

inline constexpr size_t kMovedBlockRecords = 3;

class DiffWriter {
 public:
  virtual ~DiffWriter() = default;
  // Takes the next operation. False when nothing more is wanted: the writer
  // has all it shows, or its output failed.
  virtual bool Take(DiffOp& op) = 0;
  // After the last operation. False when the output could not be written.
  virtual bool Finish() = 0;
};

}  // namespace callsift::diff
