#include "driver/record_loop.h"

#include <array>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "decode/arg_walker.h"
#include "decode/walk_context.h"
#include "driver/hex_text.h"
#include "tables/call_catalogue.h"

namespace callsift {

namespace {

// A payload buffer above this size is given back once its record is done.
constexpr size_t kKeptPayloadCapacity = size_t{1} << 20;

// "0x", eight digits and a blank: a header word or the leading word.
constexpr size_t kFrameWordSize = 11;

// Argument bytes that a one-raw-dump line writes in fixed steps whatever
// their count: the steps read on into the run's slack, and write on over the
// room of ");" and the line feed and into the line's scribble room.
constexpr size_t kShortDump = 24;
static_assert(kShortDump <= LogReader::kRunSlack);
static_assert(RawTextSize(kShortDump) <= 3 + ReportLine::kScribbleRoom);

// What the loop needs to know of a call before it reads the payload: a few
// bytes each, so that the whole table stays in the first-level cache.
struct CallShape {
  // The list is one raw dump of every argument byte (almost every call), and
  // its opening text fits the fixed move below.
  bool one_raw_dump = false;
  // Pointer arguments lead to side blocks; only these calls can carry a string.
  bool reads_side_blocks = false;
  uint8_t text_size = 0;  // of its CallText
};

// "Name(" and the dump's "label=" of a one_raw_dump call, padded with NULs so
// that it can be copied in one fixed move (the longest name and label take 48);
// the padding lands where the dump follows, or in the scribble room.
using CallText = std::array<char, 48>;
static_assert(sizeof(CallText) <= 3 + ReportLine::kScribbleRoom);

struct CallTables {
  std::array<CallShape, kCallCount + 1> shapes{};
  std::array<CallText, kCallCount + 1> texts{};
};

bool ReadsSideBlocks(std::span<const ArgDescriptor> descriptors) {
  for (const ArgDescriptor& descriptor : descriptors) {
    const ArgType type = descriptor.type;
    if (type == ArgObjectAttributes || type == ArgString || type == ArgStringBuffer) return true;
  }
  return false;
}

const CallTables& Calls() {
  static const CallTables tables = [] {
    CallTables built;
    for (uint32_t ordinal = 1; ordinal <= kCallCount; ++ordinal) {
      const CallEntry& call = LookUpCall(ordinal);
      CallShape& shape = built.shapes[ordinal];
      shape.reads_side_blocks = ReadsSideBlocks(call.descriptors);
      if (call.descriptors.size() != 1 || ArgWidth(call.descriptors[0].type) != 0) continue;
      std::string text = std::string(call.name) + "(";
      if (!call.descriptors[0].label.empty()) text.append(call.descriptors[0].label).push_back('=');
      // A text too long for the fixed move keeps to the general walk.
      if (text.size() > built.texts[ordinal].size()) continue;
      std::memcpy(built.texts[ordinal].data(), text.data(), text.size());
      shape.text_size = static_cast<uint8_t>(text.size());
      shape.one_raw_dump = true;
    }
    return built;
  }();
  return tables;
}

char* PutFrameWord(char* out, uint32_t word) {
  out[0] = '0';
  out[1] = 'x';
  PutHex32(out + 2, word);
  out[10] = ' ';
  return out + kFrameWordSize;
}

// The line up to its argument list: the two header words, the leading word
// when the payload holds one, the name and "(".
void AppendFrame(ReportLine& line, uint32_t header_word1, uint32_t header_word2,
                 std::span<const uint8_t> payload, std::string_view name) {
  if (!line.emit_enabled) return;
  char* out = line.Reserve(3 * kFrameWordSize + name.size() + 1);
  out = PutFrameWord(out, header_word1);
  out = PutFrameWord(out, header_word2);
  if (payload.size() >= 4) out = PutFrameWord(out, LoadLe32(payload.data()));
  out = PutText(out, name);
  *out++ = '(';
  line.CommitTo(out);
}

// The length of the line of a call whose list is one raw dump.
constexpr size_t RawDumpLineSize(const CallShape& shape, size_t payload_size) {
  return 3 * kFrameWordSize + shape.text_size + RawTextSize(payload_size - 4) + 3;
}

// Writes the whole line of a call whose list is one raw dump, in one piece:
// the three words, the name and label, the dump, and the closing ");" and
// line feed. Gives the end. Needs room for RawDumpLineSize characters and
// kScribbleRoom more; when the dump is short, kShortDump argument bytes are
// read whatever their count.
[[gnu::always_inline]] inline char* PutRawDumpLine(char* out, uint32_t header_word1,
                                                   uint32_t header_word2, const CallShape& shape,
                                                   const CallText& text, const uint8_t* payload,
                                                   size_t payload_size) {
  const size_t raw_size = payload_size - 4;
  // The prefixes and blanks of the three words in one move, then their digits.
  static constexpr char kFrame[] = "0x________ 0x________ 0x________ ";
  std::memcpy(out, kFrame, 3 * kFrameWordSize);
  PutHex32(out + 2, header_word1);
  PutHex32(out + kFrameWordSize + 2, header_word2);
  PutHex32(out + 2 * kFrameWordSize + 2, LoadLe32(payload));
  out += 3 * kFrameWordSize;
  std::memcpy(out, text.data(), text.size());  // the padding is overwritten below
  out += shape.text_size;
  const uint8_t* args = payload + 4;
  if (raw_size <= kShortDump) {
    // The usual few argument words: always six groups, with no branch on the
    // count. What lies past the dump's end (read from the run's slack) is
    // overwritten by ");" and the line feed, or by the next line.
    for (size_t group = 0; group < kShortDump / 4; ++group) {
      PutHexQuad(out + 9 * group, args[4 * group], args[4 * group + 1], args[4 * group + 2],
                 args[4 * group + 3]);
      out[9 * group + 8] = ' ';
    }
    out += RawTextSize(raw_size);
  } else {
    out = PutRawText(out, args, raw_size);
  }
  out[0] = ')';
  out[1] = ';';
  out[2] = '\n';
  return out + 3;
}

// The longest line of a short-dump record.
constexpr size_t kShortDumpLineSize =
    3 * kFrameWordSize + sizeof(CallText) + RawTextSize(kShortDump) + 3;
static_assert(kShortDumpLineSize + ReportLine::kScribbleRoom <= ReportLine::kLineStartCapacity);

// Writes the lines of the records ahead, in normal mode, as long as each is a
// call whose list is one raw dump of at most kShortDump argument bytes (the
// bulk of a log) and the log's buffer holds it whole. State stays in locals
// across records instead of going through the reader and the line for each.
// Gives false when the sink failed.
bool WriteShortDumpLines(LogReader& log, ReportLine& line, const CallTables& calls) {
  const std::span<const uint8_t> held = log.Held();
  const uint8_t* in = held.data();
  const uint8_t* const in_end = in + held.size();
  char* const first = line.StartLines();
  char* out = first;
  const char* const flush_point = line.FlushPoint();
  // The four record words and at least the leading word.
  while (in_end - in >= 20 && out < flush_point) {
    const uint32_t ordinal = LoadLe32(in + 8);
    const uint32_t payload_length = LoadLe32(in + 12);
    if (!IsKnownOrdinal(ordinal)) break;
    const CallShape& shape = calls.shapes[ordinal];
    if (!shape.one_raw_dump || payload_length < 4 || payload_length > 4 + kShortDump ||
        payload_length > static_cast<size_t>(in_end - in) - 16) {
      break;
    }
    out = PutRawDumpLine(out, LoadLe32(in), LoadLe32(in + 4), shape, calls.texts[ordinal], in + 16,
                         payload_length);
    in += 16 + payload_length;
  }
  if (out == first) return true;
  log.PassHeld(static_cast<size_t>(in - held.data()));
  return line.KeepLinesTo(out);
}

enum class RecordStatus { kDone, kLineEnded, kSkipped, kLogEnded, kUnknownOrdinal, kCut };

// Builds the line of the record at the reader's position. The line is
// complete only when kDone is returned, and complete with its line feed for
// kLineEnded (normal mode only); kSkipped means the record was read and has
// no line in this mode.
RecordStatus BuildRecordLine(WalkContext& ctx, const CallTables& calls,
                             std::vector<uint8_t>& payload) {
  ReportLine& line = ctx.line;
  LogReader& log = ctx.log;
  // The two header words, the ordinal and the payload length.
  uint32_t header[4];
  if (!log.ReadHeldWords(header, 4)) {
    if (!log.ReadLogWord(header[0])) return RecordStatus::kLogEnded;
    if (!log.ReadLogWord(header[1]) || !log.ReadLogWord(header[2])) return RecordStatus::kCut;
    if (!IsKnownOrdinal(header[2])) return RecordStatus::kUnknownOrdinal;
    if (!log.ReadLogWord(header[3])) return RecordStatus::kCut;
  }
  const uint32_t header_word1 = header[0];
  const uint32_t header_word2 = header[1];
  const uint32_t ordinal = header[2];
  const uint32_t payload_length = header[3];
  if (!IsKnownOrdinal(ordinal)) return RecordStatus::kUnknownOrdinal;

  const CallShape& shape = calls.shapes[ordinal];
  std::span<const uint8_t> bytes;
  // Room for the payload of a call with side blocks (its words are a few
  // dozen bytes), so that it is copied in one move.
  uint8_t short_payload[64];
  if (shape.reads_side_blocks) {
    // The side blocks are read while the arguments are walked, which may
    // refill the log's buffer: the payload is copied out of it first.
    if (!log.ReadLogCopy(payload_length, short_payload, payload, bytes)) return RecordStatus::kCut;
  } else {
    // No side blocks: nothing is read from the log while the arguments are
    // walked, so they can be walked where they lie in the log's buffer; and
    // there is no string for strings-only mode to show.
    if (ctx.strings_only) {
      return log.SkipLogBytes(payload_length) ? RecordStatus::kSkipped : RecordStatus::kCut;
    }
    if (!log.ReadLogRun(payload_length, payload, bytes)) return RecordStatus::kCut;
    if (shape.one_raw_dump && bytes.size() >= 4 && line.emit_enabled) {
      line.ResetLine();
      char* out = line.Reserve(RawDumpLineSize(shape, bytes.size()));
      line.CommitTo(PutRawDumpLine(out, header_word1, header_word2, shape, calls.texts[ordinal],
                                   bytes.data(), bytes.size()));
      return RecordStatus::kLineEnded;
    }
  }

  line.ResetLine();
  const CallEntry& call = LookUpCall(ordinal);
  AppendFrame(line, header_word1, header_word2, bytes, call.name);
  if (bytes.size() >= 4) {
    WalkArguments(ctx, call.descriptors, bytes.subspan(4));
  } else {
    // A payload too short to hold its leading word: the third word is left
    // out rather than made up, and the bytes that are there are shown as
    // "UnknownArgs".
    WalkArguments(ctx, {}, bytes);
  }
  if (ctx.log_ended) return RecordStatus::kCut;
  line.AppendChar(')');
  line.AppendChar(';');
  if (shape.reads_side_blocks) ctx.blocks.ReleaseLarge();
  return RecordStatus::kDone;
}

}  // namespace

LoopResult RunRecordLoop(LogReader& log, ReportLine& line, bool strings_only) {
  BlockBuffers blocks;
  std::vector<uint8_t> payload;
  LoopResult result;
  const CallTables& calls = Calls();
  NameTextCache names;
  WalkContext ctx{line, log, blocks, strings_only};
  ctx.names = &names;
  for (;;) {
    if (!strings_only && !WriteShortDumpLines(log, line, calls)) return {LoopEnd::kWriteError, 0};
    const uint64_t record_offset = log.offset();
    const RecordStatus status = BuildRecordLine(ctx, calls, payload);
    if (status == RecordStatus::kSkipped) continue;
    if (status == RecordStatus::kLineEnded) {
      if (!line.KeepLine()) return {LoopEnd::kWriteError, 0};
      if (payload.capacity() > kKeptPayloadCapacity) std::vector<uint8_t>().swap(payload);
      continue;
    }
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
  }
  if (!line.Flush()) result = {LoopEnd::kWriteError, 0};
  return result;
}

}  // namespace callsift
