// The words both programs use on a run: numbers with their thousands
// grouped, offsets in hex, and the sentences on how the reading of a log
// ended, for the summary and for the notes on standard error.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "decode/run_end.h"

namespace callsift {

// "1,234,567".
std::string GroupedNumber(uint64_t value);

// "0x0004F1C0": "0x" and at least eight upper-case digits, for offsets and
// ordinals.
std::string Hex32(uint64_t value);

// One sentence on how the run ended and how much was read, for the summary:
// "The log was read to its end; 3 records and 96 bytes read."
std::string RunEndSentence(const RunEnd& end);

// The note on a run that left bytes of the log unreported, without the
// program's name: "the log ends inside the record at offset 0x00000040; that
// record is not reported". Empty when the log was read to its end and every
// byte of it reported, or when a read or a write failed (their notes name
// the file or the error).
std::string RunEndNote(const RunEnd& end);

// The reason word of the summary's JSON: "end_of_log", "record_cut",
// "unknown_ordinal", "records", "interrupted".
std::string_view RunEndReason(const RunEnd& end);

// The notes on a log cut inside a record, and on one stopped at an unknown
// ordinal, as RunEndNote words them; `left` is what was not done to the
// bytes left ("reported", "compared"). `bytes_unread` is unknown for a
// stream, which is not read on.
std::string CutRecordNote(uint64_t record_offset, std::string_view left);
std::string UnknownOrdinalNote(uint64_t record_offset, uint32_t ordinal,
                               std::optional<uint64_t> bytes_unread, bool unread_all_zero,
                               std::string_view left);

}  // namespace callsift
