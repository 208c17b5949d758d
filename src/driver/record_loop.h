// The record loop: one report line per call record, from the reader's
// position to the end of the log or the first unknown ordinal.
#pragma once

#include <cstdint>

#include "decode/call_log.h"
#include "driver/report_line.h"

namespace callsift {

enum class LoopEnd {
  kEndOfLog,        // fewer than four bytes where a record would begin
  kUnknownOrdinal,  // an ordinal outside 1..371 ends the log
  kRecordCut,       // the log ended inside a record, which was not reported
  kReadError,       // reading the log failed
  kWriteError,      // writing the report failed
};

struct LoopResult {
  LoopEnd end = LoopEnd::kEndOfLog;
  uint64_t record_offset = 0;  // for kRecordCut: the file offset of that record
};

// Reports every record into `line`, writing finished lines to its sink as it
// goes, and flushes at the end. In strings-only mode only lines that carry a
// string are written.
LoopResult RunRecordLoop(LogReader& log, ReportLine& line, bool strings_only);

}  // namespace callsift
