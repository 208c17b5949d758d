// How a walk over a log ended. The sentences that say so are worded above
// the decoder (output/run_messages.h).
#pragma once

#include <cstdint>
#include <optional>

namespace callsift {

enum class LoopEnd {
  kEndOfLog,        // fewer than four bytes where a record would begin (see trailing_bytes)
  kUnknownOrdinal,  // an ordinal outside 1..371 ends the log
  kRecordCut,       // the log ended inside a record, which was not reported
  kReadError,       // reading the log failed
  kWriteError,      // writing the output failed
  kRecordsDone,     // the last record of the ranges asked for was read (see record_offset)
};

struct LoopResult {
  LoopEnd end = LoopEnd::kEndOfLog;
  // For kRecordCut and kUnknownOrdinal: the log offset of that record; for
  // kRecordsDone, the offset after the last record read; for
  // kEndOfLog with trailing bytes, where they begin.
  uint64_t record_offset = 0;
  // For kEndOfLog: the bytes after the last record, fewer than a record's
  // first word. The log ends cleanly there, but they are not reported.
  uint32_t trailing_bytes = 0;
  uint32_t ordinal = 0;  // for kUnknownOrdinal: the ordinal found there
  // For kUnknownOrdinal: the words read of that record were all zero.
  bool zero_words = false;
  uint64_t records = 0;  // complete records read, shown or not
  // Of those, the records taken in runs handed over whole rather than walked
  // (see LoopOptions::fast_path).
  uint64_t records_taken_whole = 0;
  // For kReadError: the errno of a failure to set aside the bytes of the
  // long record at record_offset in a temporary file; 0 when the log's read
  // failed.
  int spool_error = 0;
  // For kRecordCut: the output had written a part of that record already (a
  // long run told in pieces, from a log that cannot tell its size), and
  // ended its line where the log ended.
  bool cut_record_shown_in_part = false;
};

// How the run ended, for the summary and the notes.
struct RunEnd {
  LoopResult loop;
  uint64_t start_offset = 0;  // where reading began
  uint64_t end_offset = 0;    // the offset reached
  // For an unknown ordinal: the bytes from that record on, and whether all
  // of them are zero; unknown when the rest of a stream was not read.
  std::optional<uint64_t> bytes_unread;
  bool unread_all_zero = false;
  // A followed log: the run ended at an interrupt, and the bytes read of the
  // log's content before it was truncated or replaced.
  bool interrupted = false;
  uint64_t earlier_bytes = 0;
};

}  // namespace callsift
