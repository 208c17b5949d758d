#include "driver/record_loop.h"

#include <span>
#include <vector>

#include "decode/arg_walker.h"
#include "decode/walk_context.h"
#include "tables/call_catalogue.h"

namespace callsift {

namespace {

constexpr std::string_view kHexPrefix = "0x";
// A payload buffer above this size is given back once its record is done.
constexpr size_t kKeptPayloadCapacity = size_t{1} << 20;

void AppendWord(ReportLine& line, uint32_t word) {
  const uint8_t bytes[4] = {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8),
                            static_cast<uint8_t>(word >> 16), static_cast<uint8_t>(word >> 24)};
  line.AppendText(kHexPrefix);
  line.AppendHex32(bytes);
  line.AppendChar(' ');
}

enum class RecordStatus { kDone, kLogEnded, kUnknownOrdinal, kCut };

// Builds the line of the record at the reader's position. The line is
// complete only when kDone is returned.
RecordStatus BuildRecordLine(WalkContext& ctx, std::vector<uint8_t>& payload) {
  ReportLine& line = ctx.line;
  LogReader& log = ctx.log;
  uint32_t header_word1 = 0;
  if (!log.ReadLogWord(header_word1)) return RecordStatus::kLogEnded;

  line.ResetLine();
  AppendWord(line, header_word1);
  uint32_t header_word2 = 0;
  uint32_t ordinal = 0;
  uint32_t payload_length = 0;
  if (!log.ReadLogWord(header_word2)) return RecordStatus::kCut;
  AppendWord(line, header_word2);
  if (!log.ReadLogWord(ordinal)) return RecordStatus::kCut;
  if (!IsKnownOrdinal(ordinal)) return RecordStatus::kUnknownOrdinal;
  if (!log.ReadLogWord(payload_length) || !log.ReadLogBytes(payload_length, payload)) {
    return RecordStatus::kCut;
  }

  const CallEntry& call = LookUpCall(ordinal);
  const std::span<const uint8_t> bytes(payload);
  if (bytes.size() >= 4) {
    AppendWord(line, LoadLe32(bytes.data()));
    line.AppendText(call.name);
    line.AppendChar('(');
    WalkArguments(ctx, call.descriptors, bytes.subspan(4));
  } else {
    // A payload too short to hold its leading word: the third word is left
    // out rather than made up, and the bytes that are there are shown as
    // "UnknownArgs".
    line.AppendText(call.name);
    line.AppendChar('(');
    WalkArguments(ctx, {}, bytes);
  }
  if (ctx.log_ended) return RecordStatus::kCut;
  line.AppendChar(')');
  line.AppendChar(';');
  return RecordStatus::kDone;
}

}  // namespace

LoopResult RunRecordLoop(LogReader& log, ReportLine& line, bool strings_only) {
  BlockBuffers blocks;
  std::vector<uint8_t> payload;
  LoopResult result;
  for (;;) {
    const uint64_t record_offset = log.offset();
    WalkContext ctx{line, log, blocks, strings_only};
    const RecordStatus status = BuildRecordLine(ctx, payload);
    if (status != RecordStatus::kDone) {
      line.ResetLine();
      if (log.error() != 0) {
        result.end = LoopEnd::kReadError;
      } else if (status == RecordStatus::kCut) {
        result = {LoopEnd::kRecordCut, record_offset};
      } else {
        result.end =
            status == RecordStatus::kUnknownOrdinal ? LoopEnd::kUnknownOrdinal : LoopEnd::kEndOfLog;
      }
      break;
    }
    if ((!strings_only || line.string_seen) && !line.WriteLine()) {
      return {LoopEnd::kWriteError, 0};
    }
    if (payload.capacity() > kKeptPayloadCapacity) std::vector<uint8_t>().swap(payload);
    blocks.ReleaseLarge();
  }
  if (!line.Flush()) result = {LoopEnd::kWriteError, 0};
  return result;
}

}  // namespace callsift
