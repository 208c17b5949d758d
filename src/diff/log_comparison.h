// The comparison of two logs in bounded memory.
//
// The common prefix is passed record by record. Where the logs part, a
// window of records is read from each (at most window_records records and
// window_bytes of them a side, see AlignBounds) and aligned on the records'
// key hashes by the shortest edit script; the script is kept up to the
// middle of a window that the log goes on behind, and the rest is aligned
// again with the next window. When no script within max_cost edits exists
// in the window, the logs are put back in step at the nearest run of
// step_run matching records, and the operations say so; so is every
// difference after it, until the comparison has passed that window's
// records on either side, so that no record is searched for a script more
// than a few times.
#pragma once

#include <cstddef>

#include "diff/diff_op.h"
#include "diff/record_key.h"
#include "diff/record_source.h"

namespace callsift::diff {

struct AlignBounds {
  size_t window_records = 4096;
  size_t window_bytes = size_t{8} << 20;
  size_t max_cost = 1024;
  size_t step_run = 8;
};

// How the records are aligned, beyond the bounds.
enum class Anchor : uint8_t {
  kNone,    // the shortest edit script over the window
  kUnique,  // records whose key occurs once on each side first, in order
};
struct AlignChoices {
  // Each side's blocks of 1 to kMaxFoldBlock records repeated in a row are
  // folded into one element before aligning (see DiffOp's repeat).
  bool fold = false;
  Anchor anchor = Anchor::kNone;
};

struct ComparisonResult {
  bool differ = false;      // some operation other than equal was made
  bool stopped = false;     // the writer wanted no more
  bool window_cut = false;  // the bound cut an alignment short
  // Keys handed to edit scripts, over all windows: the work of the
  // alignment, which grows with the records compared and not faster.
  uint64_t scripted_keys = 0;
  // A log failed (see RecordSource::Failed), and the comparison ended where
  // it did: nothing past that point was taken as inserted or deleted.
  bool ended_at_failure = false;
};

ComparisonResult CompareLogs(RecordSource& old_log, RecordSource& new_log,
                             const CompareRules& rules, DiffWriter& out,
                             const AlignBounds& bounds = {}, const AlignChoices& choices = {});

// Where a log ended: the record it stopped at, or its last byte.
uint64_t EndOffset(const RecordSource& log);

}  // namespace callsift::diff
