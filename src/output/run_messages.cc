/*
 * Turns a RunEnd, the account of where and why the reading of a log stopped, into words: a summary
 * sentence, a note for standard error and a reason word for JSON. GroupedNumber and Hex32 format
 * the counts and offsets every message embeds. CutRecordNote and UnknownOrdinalNote are shared
 * with RunEndNote, so a note reads the same whatever was left undone.
 */
#include "output/run_messages.h"

#include <cinttypes>
#include <cstdio>

#include "tables/call_catalogue.h"

namespace callsift {

// A comma goes before each digit whose count of digits to the end, itself included, is a multiple
// of three: 1234567 has seven digits, so commas go before index 1 (6 left) and index 4 (3 left),
// giving 1,234,567; index 0 never takes one.
std::string GroupedNumber(uint64_t value) {
  const std::string digits = std::to_string(value);
  std::string grouped;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped.push_back(',');
    grouped.push_back(digits[i]);
  }
  return grouped;
}

std::string Hex32(uint64_t value) {
  char text[32];
  // The width pads with zeros but never cuts, so values above 32 bits show all their digits:
  // 0x4F1C0 becomes 0x0004F1C0. The 32-byte buffer holds "0x", up to sixteen digits and the NUL.
  std::snprintf(text, sizeof text, "0x%08" PRIX64, value);
  return text;
}

namespace {

std::string NotAnOrdinal(uint32_t ordinal) {
  return Hex32(ordinal) + " is not a kernel call ordinal (1 to " + std::to_string(kCallCount) + ")";
}

}  // namespace

std::string RunEndSentence(const RunEnd& end) {
  // The run's bytes span from start_offset to end_offset, plus earlier_bytes: 100 earlier, start
  // 0x40 and end 0x100 give 100 + 192 = 292.
  const uint64_t bytes_read = end.earlier_bytes + end.end_offset - end.start_offset;
  const std::string read =
      GroupedNumber(end.loop.records) + (end.loop.records == 1 ? " record and " : " records and ") +
      GroupedNumber(bytes_read) + (bytes_read == 1 ? " byte read" : " bytes read");
  // An interruption outranks the loop's own end, so it is tested before the switch.
  if (end.interrupted) return "The run was interrupted; " + read + ".";
  switch (end.loop.end) {
    case LoopEnd::kRecordsDone:
      return "Reading stopped after the last record asked for by --records; " + read + ".";
    case LoopEnd::kRecordCut:
      return "The log ends inside the record at offset " + Hex32(end.loop.record_offset) +
             ", which is not counted; " + read + ".";
    case LoopEnd::kUnknownOrdinal: {
      const std::string where = "Stopped at offset " + Hex32(end.loop.record_offset) + ": " +
                                NotAnOrdinal(end.loop.ordinal) + "; " + read;
      // A stream (or a compressed log) is not read on: it may never end.
      if (!end.bytes_unread) return where + "; the rest of the input was not read.";
      return where + ", " + GroupedNumber(*end.bytes_unread) +
             (end.unread_all_zero ? " bytes left unread, all zero." : " bytes left unread.");
    }
    // Covers kEndOfLog and any other end. The trailing bytes are part of the bytes read but not of
    // the records, and their count picks the verbs: 1 gives "the last byte does ... is", 5 gives
    // "the last 5 do ... are".
    default: {
      const uint32_t trailing = end.loop.trailing_bytes;
      if (trailing == 0) return "The log was read to its end; " + read + ".";
      return "The log was read to its end; " + read + ", of which the last " +
             (trailing == 1 ? std::string("byte does") : std::to_string(trailing) + " do") +
             " not make a record and " + (trailing == 1 ? "is" : "are") + " not counted.";
    }
  }
}

std::string RunEndNote(const RunEnd& end) {
  switch (end.loop.end) {
    case LoopEnd::kRecordsDone:
      return "stopped at offset " + Hex32(end.loop.record_offset) + " after record " +
             GroupedNumber(end.loop.records) +
             ", the last one --records asks for; the rest of the log was not read";
    case LoopEnd::kUnknownOrdinal:
      return UnknownOrdinalNote(end.loop.record_offset, end.loop.ordinal, end.bytes_unread,
                                end.unread_all_zero, "reported");
    case LoopEnd::kRecordCut:
      // A cut record whose line was already written in part gets its own wording; otherwise the
      // shared cut-record note says it was not reported.
      if (end.loop.cut_record_shown_in_part) {
        return "the log ends inside the record at offset " + Hex32(end.loop.record_offset) +
               "; that record is reported up to there, its line ended early";
      }
      return CutRecordNote(end.loop.record_offset, "reported");
    case LoopEnd::kEndOfLog: {
      const uint32_t trailing = end.loop.trailing_bytes;
      // No leftover bytes means there is nothing to note; the empty string tells the caller so.
      if (trailing == 0) return {};
      return "the log ends with " + std::to_string(trailing) +
             (trailing == 1 ? " byte" : " bytes") + " at offset " + Hex32(end.loop.record_offset) +
             (trailing == 1 ? " that does not make a record; it is not reported"
                            : " that do not make a record; they are not reported");
    }
    default:
      return {};
  }
}

std::string_view RunEndReason(const RunEnd& end) {
  if (end.interrupted) return "interrupted";
  switch (end.loop.end) {
    case LoopEnd::kRecordCut:
      return "record_cut";
    case LoopEnd::kUnknownOrdinal:
      return "unknown_ordinal";
    case LoopEnd::kRecordsDone:
      return "records";
    default:
      return "end_of_log";
  }
}

std::string CutRecordNote(uint64_t record_offset, std::string_view left) {
  return "the log ends inside the record at offset " + Hex32(record_offset) +
         "; that record is not " + std::string(left);
}

std::string UnknownOrdinalNote(uint64_t record_offset, uint32_t ordinal,
                               std::optional<uint64_t> bytes_unread, bool unread_all_zero,
                               std::string_view left) {
  const std::string where = "stopped at offset " + Hex32(record_offset) + ": ";
  // Without a count of unread bytes, as for a stream, only the bad ordinal is named. When all
  // unread bytes are zero, the zeros are named instead of the ordinal.
  if (!bytes_unread) return where + NotAnOrdinal(ordinal) + "; the rest of the input was not read";
  const std::string rest = GroupedNumber(*bytes_unread);
  if (unread_all_zero) {
    return where + "the last " + rest + " bytes of the log are all zero and are not " +
           std::string(left);
  }
  return where + NotAnOrdinal(ordinal) + "; the last " + rest + " bytes of the log are not " +
         std::string(left);
}

}  // namespace callsift
