// The operations a comparison hands its writer, in order: records the same
// on both sides, deleted from OLD, inserted in NEW, or changed in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "diff/diff_record.h"
#include "diff/record_key.h"

namespace callsift::diff {

enum class OpKind { kEqual, kDelete, kInsert, kChange };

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
