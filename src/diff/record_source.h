// Pulls the records to compare from one log, one at a time: the records of
// the calls the run compares, decoded, and how the log ended.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "decode/call_log.h"
#include "decode/record_walk.h"
#include "decode/text_patterns.h"
#include "decode/walk_state.h"
#include "diff/diff_record.h"
#include "diff/record_from_walk.h"
#include "diff/value_names.h"

namespace callsift::diff {

struct SourceOptions {
  CallFilter calls;           // the calls compared
  bool strings_only = false;  // only the records that carry strings
  // How the records' handles and pointers are named (see ValueNamer): only
  // kOrder and kFile name them.
  ValueRule handles = ValueRule::kMask;
  ValueRule pointers = ValueRule::kMask;
  // Only the records whose -v line matches (--match) and that name or use a
  // matching path (-P); none for all.
  LinePatterns match;
  std::vector<PathPattern> paths;
};

// How a log ended, once it has.
struct SourceEnd {
  LoopEnd end = LoopEnd::kEndOfLog;
  uint64_t record_offset = 0;  // for a cut record or an unknown ordinal
  uint32_t ordinal = 0;        // the unknown ordinal found
  // From the unknown ordinal to the end; unknown for a stream, which is not
  // read on (it may never end).
  std::optional<uint64_t> bytes_unread;
  bool unread_all_zero = false;
  int error = 0;  // the errno of a failed read
};

class RecordSource {
 public:
  RecordSource(ByteSource& bytes, const SourceOptions& options,
               size_t block_size = LogReader::kDefaultBlockSize);

  // Reads the log's next blocks on a thread of their own while the records
  // are compared: for a log file, whose reads never wait.
  void ReadAhead() { log_.ReadAhead(); }
  // Ends the reading ahead: the byte source is then read by no other thread,
  // and may be asked about (what a decompressor met).
  void StopReadingAhead() { log_.StopReadingAhead(); }

  // The next compared record, numbered from 0 among the compared records.
  // False when the log has ended; end() then says how.
  bool Next(DiffRecord& record);

  bool ended() const { return ended_; }
  const SourceEnd& end() const { return end_; }
  // The log stopped at its very first record, on a word that is no call
  // ordinal or in a record cut short: whatever it is, it is no call log.
  // (Fewer than four bytes are an empty log, which ends cleanly.)
  bool StoppedAtFirstRecord() const {
    return ended_ && records_read_ == 0 &&
           (end_.end == LoopEnd::kUnknownOrdinal || end_.end == LoopEnd::kRecordCut);
  }
  // Nothing is known of what the log holds past where it ended: its reading
  // failed, or it is no call log.
  bool Failed() const {
    return ended_ && (end_.end == LoopEnd::kReadError || StoppedAtFirstRecord());
  }
  // The offset where the next record begins (at the end, where the log ended).
  uint64_t offset() const { return log_.offset(); }
  // Records read so far, compared or not.
  uint64_t records_read() const { return records_read_; }
  // Keeps `*counter` equal to records_read() as the reading goes, for a
  // progress line.
  void CountRecordsInto(uint64_t* counter) { counter_ = counter; }

 private:
  LogReader log_;
  BlockBuffers blocks_;
  WalkState state_;
  LoopOptions options_;
  // The records compared, when the walk tells every record so that the
  // handle table sees them all.
  CallFilter compared_;
  bool strings_only_ = false;
  ValueNamer namer_;
  RecordFileFacts facts_;
  DiffRecord unused_;          // the builder's record between calls of Next
  RecordBuilder builder_;      // kept, with its memory, from record to record
  bool log_has_size_ = false;  // a regular file, whose rest can be counted
  bool ended_ = false;
  SourceEnd end_;
  uint64_t records_read_ = 0;
  uint64_t* counter_ = nullptr;
  // The filters on what a call says and on paths, told every record beside
  // the record's builder (record_source.cc); null without them.
  std::unique_ptr<struct SourceFilters> filters_;

 public:
  ~RecordSource();
};

}  // namespace callsift::diff
