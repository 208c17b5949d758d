// How a walk over a log ended, and the sentences that say so: one for the
// summary, one for the note on standard error.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace callsift {

enum class LoopEnd {
  kEndOfLog,        // fewer than four bytes where a record would begin
  kUnknownOrdinal,  // an ordinal outside 1..371 ends the log
  kRecordCut,       // the log ended inside a record, which was not reported
  kReadError,       // reading the log failed
  kWriteError,      // writing the output failed
};

struct LoopResult {
  LoopEnd end = LoopEnd::kEndOfLog;
  // For kRecordCut and kUnknownOrdinal: the log offset of that record.
  uint64_t record_offset = 0;
  uint32_t ordinal = 0;  // for kUnknownOrdinal: the ordinal found there
  // For kUnknownOrdinal: the words read of that record were all zero.
  bool zero_words = false;
  uint64_t records = 0;  // complete records read, shown or not
};

// How the run ended, for the summary and the notes.
struct RunEnd {
  LoopResult loop;
  uint64_t start_offset = 0;  // where reading began
  uint64_t end_offset = 0;    // the offset reached
  // For an unknown ordinal: the bytes from that record on, and whether all
  // of them are zero.
  uint64_t bytes_unread = 0;
  bool unread_all_zero = false;
};

// One sentence on how the run ended and how much was read, for the summary:
// "The log was read to its end; 3 records and 96 bytes read."
std::string RunEndSentence(const RunEnd& end);

// The note on a run that did not read the log to its end, without the
// program's name: "the log ends inside the record at offset 0x00000040; that
// record is not reported". Empty when the log was read to its end, or when
// a read or a write failed (their notes name the file or the error).
std::string RunEndNote(const RunEnd& end);

// The reason word of the summary's JSON: "end_of_log", "record_cut",
// "unknown_ordinal".
std::string_view RunEndReason(LoopEnd end);

}  // namespace callsift
