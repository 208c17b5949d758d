// JSON Lines: one object per record, one line each, ending in a line feed.
//
//   {"offset":N,"word1":N,"word2":N,"leading":N,"ordinal":N,"call":"Name","args":[...]}
//
// Each argument is {"label":..,"type":..} with "value" for a fixed-width
// argument, "names" for a named one, "fields" for the structure block a
// pointer led to, "string" for a string block, "hex" for a raw dump.
//
// The verbose decoding writes a parameter as {"label":..,"type":..,"ctype":..,
// "value":N} with "value_hex" (sixteen digits) for a 64-bit value, "names"
// where a table names it, "remainder" for the bits no flag covers, and "tag"
// for a pool tag's printable characters; its "type" is the ValueKind's name.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "decode/verbose_walk.h"
#include "decode/walk_output.h"
#include "output/hex_text.h"
#include "output/json_text.h"
#include "output/report_line.h"
#include "tables/call_catalogue.h"
#include "tables/call_prototypes.h"
#include "tables/control_code.h"
#include "tables/verbose_names.h"

namespace callsift {

// The "type" of an argument in JSON; "raw" for codes outside the known ones.
std::string_view JsonTypeName(ArgType type);

inline char* PutLiteral(char* out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

// A record's line up to its ordinal: where it lies, its header words and its
// leading word (none when the payload is too short to hold one).
[[gnu::always_inline]] inline char* PutRecordStart(char* out, const RecordFrame& frame) {
  out = PutLiteral(out, "{\"offset\":");
  out = PutJsonNumber(out, frame.offset);
  constexpr uint32_t kEightDigits = 100000000;
  if (frame.word1 < kEightDigits && frame.word2 < kEightDigits) {
    // As a rule: both header words' digits at once.
    const json_digits::DigitWordPair words =
        json_digits::EightDigitValuesOfTwo(frame.word1, frame.word2);
    out = PutLiteral(out, ",\"word1\":");
    out = json_digits::PutDigitWord(out, words.first);
    out = PutLiteral(out, ",\"word2\":");
    out = json_digits::PutDigitWord(out, words.second);
  } else {
    out = PutLiteral(out, ",\"word1\":");
    out = PutJsonNumber(out, frame.word1);
    out = PutLiteral(out, ",\"word2\":");
    out = PutJsonNumber(out, frame.word2);
  }
  if (frame.has_leading) {
    out = PutLiteral(out, ",\"leading\":");
    out = PutMostlySmallNumber(out, frame.leading);
  }
  return out;
}

// A piece of a record's line made once for each call, padded so that it is
// copied in one fixed move; the padding lands where the line goes on, and is
// overwritten by what follows.
struct JsonCallText {
  std::array<char, 128> text{};
  uint8_t size = 0;  // 0: none, or too long to keep
};

// Copies a call's text in one fixed move and gives the end of its
// characters. Needs room for the whole padded text.
inline char* PutCallText(char* out, const JsonCallText& call) {
  std::memcpy(out, call.text.data(), call.text.size());
  return out + call.size;
}

// Of each call: its line from the ordinal to the opening of its list.
const std::array<JsonCallText, kCallCount + 1>& RecordCallJson();

// Of each call whose list is one raw dump: its line from the ordinal to the
// opening quote of the dump's digits. Empty for the other calls.
const std::array<JsonCallText, kCallCount + 1>& DumpCallJson();

// Of each parameter of the prototypes: its object's opening, label, type and
// ctype, up to its value. The texts lie in the order of the parameters,
// from the first parameter of the table on.
struct ParamJsonTexts {
  const ParamPrototype* first = nullptr;
  std::vector<JsonCallText> texts;
  // Of each ordinal: whether its prototype's name is the catalogue's.
  std::array<bool, kCallCount + 1> catalogue_names{};
};
const ParamJsonTexts& ParamJson();

// The most a record's line takes up to its ordinal: the keys and four
// numbers of 20 characters.
inline constexpr size_t kRecordStartRoom = 40 + 4 * 20;

// Argument bytes of a record whose line is written in one piece.
inline constexpr size_t kShortJsonDump = 32;
static_assert(kShortJsonDump % 16 == 0 && kShortJsonDump <= kReadSlack);
static_assert(2 * kShortJsonDump <= ReportLine::kScribbleRoom);
// The longest line written in one piece fits in the room beyond the flush
// point.
static_assert(kRecordStartRoom + sizeof(JsonCallText::text) + 2 * kShortJsonDump + 5 +
                  ReportLine::kScribbleRoom <=
              ReportLine::kLineStartCapacity);

class JsonOutput {
 public:
  // In strings-only mode only records that carry a string are written.
  JsonOutput(ReportLine& line, bool strings_only) : line_(line), strings_only_(strings_only) {}

  void BeginRecord(const RecordFrame& frame);
  void Number(const ArgDescriptor& descriptor, uint32_t value, size_t /*width*/) {
    char* out = StartArgument(descriptor, 30);
    out = PutLiteral(out, ",\"value\":");
    line_.CommitTo(PutJsonNumber(out, value));
    argument_open_ = true;
  }
  void Param(const ParamPrototype& param, uint64_t value) {
    CloseArgument();
    char* out = line_.Reserve(kParamRoom);
    if (!first_in_list_) *out++ = ',';
    first_in_list_ = false;
    PutParam(out, param, value);
  }
  // A run of parameters, their values taken in order from `bytes`, which
  // holds them all: each as Param writes it.
  void Params(std::span<const ParamPrototype> params, const uint8_t* bytes) {
    for (const ParamPrototype& param : params) {
      const uint64_t value = LoadParamValue(bytes, param.width);
      bytes += param.width;
      char* out = line_.Reserve(kParamRoom);
      // The close of the argument before and the comma after the first,
      // each kept or overwritten with no branch.
      *out = '}';
      out += argument_open_ ? 1 : 0;
      *out = ',';
      out += first_in_list_ ? 0 : 1;
      first_in_list_ = false;
      PutParam(out, param, value);
    }
  }
  void VerboseNames(const VerboseNameTable& table, uint64_t value) {
    // The names of the same value by the same table, kept from before: one
    // fixed copy.
    KeptVerboseNames& kept = KeptVerboseNamesSlot(table, value);
    if (KeepsVerboseNames(kept, table, value)) {
      line_.CommitTo(CopyKept(line_.Reserve(kept.text.size()), kept));
      return;
    }
    PutAndKeepVerboseNames(kept, table, value);
  }
  void Names(const NameTable& table, uint32_t value);
  void BeginBlock() {
    ++depth_;
    line_.AppendText(",\"fields\":[");
    argument_open_ = false;
    first_in_list_ = true;
  }
  void EndBlock() {
    --depth_;
    CloseArgument();
    line_.AppendText("]}");
    first_in_list_ = false;
  }
  void String(std::string_view text) {
    char* out = line_.Reserve(10 + JsonStringRoom(text.size()));
    std::memcpy(out, ",\"string\":", 10);
    line_.CommitTo(PutJsonString(out + 10, text));
    line_.string_seen = true;
  }
  void Raw(const ArgDescriptor& descriptor, std::span<const uint8_t> bytes);
  void Separator() {}

  // A run too long to be held, told in pieces: each piece's text is kept
  // for output as soon as it is written, so that the line is never held
  // whole. In strings-only mode a record whose dump begins before any
  // string is not written (it can carry none after it), and its pieces
  // are passed over.
  void BeginRaw(const ArgDescriptor& descriptor, uint64_t /*size*/) {
    passing_over_ = strings_only_ && !line_.string_seen;
    if (passing_over_) return;
    line_.CommitTo(PutLiteral(StartArgument(descriptor, 10), ",\"hex\":\""));
    open_run_ = OpenRun::kHex;
  }
  void RawPiece(std::span<const uint8_t> bytes) {
    if (passing_over_) return;
    line_.CommitTo(PutHexDigits(line_.Reserve(2 * bytes.size()), bytes.data(), bytes.size()));
    KeepPart();
  }
  void EndRaw() {
    if (passing_over_) return;
    line_.AppendText("\"}");
    open_run_ = OpenRun::kNone;
  }
  void BeginString() {
    line_.AppendText(",\"string\":\"");
    line_.string_seen = true;
    open_run_ = OpenRun::kString;
  }
  void StringPiece(std::string_view text) {
    char* out = line_.Reserve(JsonStringRoom(text.size()));
    line_.CommitTo(PutJsonStringContent(out, text));
    KeepPart();
  }
  void EndString() {
    line_.AppendChar('"');
    open_run_ = OpenRun::kNone;
  }

  bool EndRecord();
  void DropRecord();
  bool CutRecordShownInPart() const { return cut_record_shown_in_part_; }
  // The record being told is kept only as a user of a handle bound to a
  // path that -P asked for: it carries "path_inferred": true.
  void MarkPathInferred() { path_inferred_ = true; }
  bool Finish() {
    line_.ResetLine();
    return line_.Flush();
  }

  // Records whose argument list is one short raw dump, the bulk of a log,
  // handed over whole: their lines are written one after another. In
  // strings-only mode none is offered (they carry no string).
  void BeginRun() {
    run_start_ = line_.StartLines();
    run_out_ = run_start_;
  }

  bool RawDumpRecord(const RecordFrame& frame, std::span<const uint8_t> args) {
    const JsonCallText& call = dump_texts_[frame.ordinal];
    if (run_out_ >= line_.FlushPoint() || call.size == 0 || args.size() > kShortJsonDump) {
      return false;
    }
    char* out = PutRecordStart(run_out_, frame);
    out = PutCallText(out, call);
#if defined(__SSE2__)
    // Always the digits of kShortJsonDump bytes, read on into the run's
    // slack; the close and the next line overwrite what lies past the dump.
    for (size_t i = 0; i < kShortJsonDump; i += 16) {
      const sse2_hex::Digits32 digits =
          sse2_hex::DigitsOf16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(args.data() + i)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), digits.first);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i + 16), digits.second);
    }
    out += 2 * args.size();
#else
    out = PutHexDigits(out, args.data(), args.size());
#endif
    run_out_ = PutLiteral(out, "\"}]}\n");
    return true;
  }

  bool EndRun() { return run_out_ == run_start_ || line_.KeepLinesTo(run_out_); }

  // A record of a call without a list of its own whose argument bytes fill
  // its prototype's parameters exactly, decoded by the prototype: its line
  // written whole, as BeginRecord, Params and EndRecord write it. Gives
  // false when the output could not be written.
  bool PrototypeRecord(const RecordFrame& frame, const CallPrototype& call,
                       std::span<const uint8_t> args) {
    const JsonCallText& call_text = call_texts_[frame.ordinal];
    if (strings_only_ || path_inferred_ || call_text.size == 0 || args.size() != call.param_bytes ||
        call.name.data() != frame.name.data() || !param_texts_.catalogue_names[frame.ordinal])
        [[unlikely]] {
      BeginRecord(frame);
      DecodeByPrototype(*this, call, args);
      return EndRecord();
    }
    line_.ResetLine();
    const size_t room =
        kRecordStartRoom + sizeof(JsonCallText::text) + kParamRoom * call.params.size() + 4;
    char* out = PutCallText(PutRecordStart(line_.Reserve(room), frame), call_text);
    const uint8_t* bytes = args.data();
    for (size_t i = 0; i < call.params.size(); ++i) {
      const ParamPrototype& param = call.params[i];
      const uint64_t value = LoadParamValue(bytes, param.width);
      bytes += param.width;
      // The close of the parameter before and its comma, kept or
      // overwritten with no branch.
      std::memcpy(out, "},", 2);
      out += i == 0 ? 0 : 2;
      out = PutParamText(out, param, value, kParamRoom * (call.params.size() - 1 - i) + 4);
    }
    std::memcpy(out, "}]}\n", 4);
    out += call.params.empty() ? 0 : 1;
    std::memcpy(out, "]}\n", 3);
    line_.CommitTo(out + 3);
    argument_open_ = false;
    first_in_list_ = true;
    return line_.KeepLine();
  }

 private:
  // ,"device_type":N[,"device":NAME],"function":N,"method":M,"access":A: the
  // fields of an I/O control code behind its "names".
  void PutControlCodeFields(const ControlCodeFields& fields);

  void KeepPart() {
    line_.KeepPart();
    part_kept_ = true;
  }

  // Ends the argument object left open for names, fields or a string.
  void CloseArgument() {
    if (argument_open_) line_.AppendChar('}');
    argument_open_ = false;
  }
  // An argument's opening, label and type, kept with the label and type it
  // was made from; size 0 when not kept.
  struct ArgumentKeys {
    std::array<char, 40> label;
    const char* label_place = nullptr;
    uint8_t label_size = 0;
    ArgType type{};
    uint8_t size = 0;
    std::array<char, 112> text;
  };

  // The kept opening of `descriptor`, made when missing (size 0 when it is
  // too long to keep). Labels are looked up by where they lie and their
  // type; a slot that holds another label is made again.
  ArgumentKeys& KeysOf(const ArgDescriptor& descriptor) {
    const uint64_t place = reinterpret_cast<uintptr_t>(descriptor.label.data()) ^ descriptor.type;
    ArgumentKeys& keys = argument_keys_[(place * 0x9E3779B97F4A7C15u) >> 56];
    if (keys.label_place == descriptor.label.data() && keys.size != 0 &&
        keys.label_size == descriptor.label.size() && keys.type == descriptor.type) {
      return keys;
    }
    return MakeKeys(keys, descriptor);
  }
  ArgumentKeys& MakeKeys(ArgumentKeys& keys, const ArgDescriptor& descriptor);

  // Closes the argument before and writes the comma and the new one's
  // label and type; gives where the argument goes on, with room for `more`
  // characters.
  [[gnu::always_inline]] char* StartArgument(const ArgDescriptor& descriptor, size_t more) {
    const ArgumentKeys& keys = KeysOf(descriptor);
    if (keys.size == 0) return StartArgumentSpelt(descriptor, more);
    char* out = line_.Reserve(2 + keys.text.size() + more);
    // The close of an argument left open and the comma after the first
    // argument, each kept or overwritten with no branch; then the kept
    // opening in fixed moves, most of them in the first 64 bytes.
    *out = '}';
    out += argument_open_ ? 1 : 0;
    *out = ',';
    out += first_in_list_ ? 0 : 1;
    argument_open_ = false;
    first_in_list_ = false;
    std::memcpy(out, keys.text.data(), 64);
    if (keys.size > 64) std::memcpy(out + 64, keys.text.data() + 64, keys.text.size() - 64);
    return out + keys.size;
  }
  // The same, for a label or type too long to keep.
  char* StartArgumentSpelt(const ArgDescriptor& descriptor, size_t more);

  // The names of a value by a verbose table as written, with the remainder
  // and a control code's fields, kept with the table and value they were
  // written for; size 0 when none is kept.
  struct KeptVerboseNames {
    const NameRow* rows = nullptr;
    size_t row_count = 0;
    VerboseRule rule{};
    uint64_t value = 0;
    uint8_t size = 0;
    std::array<char, 128> text;
  };

  // Room for a parameter written whole: its opening, the value with its
  // hexadecimal digits or tag, and kept names.
  static constexpr size_t kParamRoom =
      2 + sizeof(JsonCallText::text) + 20 + 34 + sizeof(KeptVerboseNames::text);

  // Copies a kept text in fixed moves, most of them in the first 64 bytes;
  // writes up to the whole padded text. Gives the end of its characters.
  template <typename Kept>
  [[gnu::always_inline]] static char* CopyKept(char* out, const Kept& kept) {
    std::memcpy(out, kept.text.data(), 64);
    if (kept.size > 64) std::memcpy(out + 64, kept.text.data() + 64, kept.text.size() - 64);
    return out + kept.size;
  }

  KeptVerboseNames& KeptVerboseNamesSlot(const VerboseNameTable& table, uint64_t value) {
    const uint64_t key =
        reinterpret_cast<uintptr_t>(table.rows.data()) ^ (value * 0xFF51AFD7ED558CCDu);
    return kept_verbose_names_[(key * 0x9E3779B97F4A7C15u) >> 56];
  }
  static bool KeepsVerboseNames(const KeptVerboseNames& kept, const VerboseNameTable& table,
                                uint64_t value) {
    return kept.size != 0 && kept.value == value && kept.rows == table.rows.data() &&
           kept.row_count == table.rows.size() && kept.rule == table.rule;
  }
  // Writes the names of a value, and keeps their text in `kept` when it
  // fits.
  void PutAndKeepVerboseNames(KeptVerboseNames& kept, const VerboseNameTable& table,
                              uint64_t value);

  // Writes a parameter from its opening on, at `out`, which has kParamRoom
  // and `more` beyond, its object left open; gives the end, with room for
  // `more` beyond what is left of kParamRoom.
  [[gnu::always_inline]] char* PutParamText(char* out, const ParamPrototype& param, uint64_t value,
                                            size_t more) {
    // A parameter of the prototypes has its opening made; any other is
    // spelt out.
    const uintptr_t place =
        reinterpret_cast<uintptr_t>(&param) - reinterpret_cast<uintptr_t>(param_texts_.first);
    const size_t index = place / sizeof(ParamPrototype);
    const JsonCallText* opening =
        place % sizeof(ParamPrototype) == 0 && index < param_texts_.texts.size()
            ? &param_texts_.texts[index]
            : nullptr;
    if (opening == nullptr || opening->size == 0) [[unlikely]] {
      line_.CommitTo(out);
      PutParamSpelt(param, value);
      out = line_.Reserve(kParamRoom + more);
    } else {
      out = CopyKept(out, *opening);
      out = PutJsonNumber(out, value);
      if (param.width == 8) out = PutValueHex(out, value);
      if (param.kind == ValueKind::kPoolTag) out = PutPoolTag(out, static_cast<uint32_t>(value));
    }
    if (param.names != NameTableId::kNone && param.kind != ValueKind::kPoolTag) {
      const VerboseNameTable& table = VerboseTableOf(param.names);
      KeptVerboseNames& kept = KeptVerboseNamesSlot(table, value);
      if (KeepsVerboseNames(kept, table, value)) {
        out = CopyKept(out, kept);
      } else {
        line_.CommitTo(out);
        PutAndKeepVerboseNames(kept, table, value);
        out = line_.Reserve(kParamRoom + more);
      }
    }
    return out;
  }

  // Writes a parameter from its opening on, at `out`, which has
  // kParamRoom; leaves its object open.
  [[gnu::always_inline]] void PutParam(char* out, const ParamPrototype& param, uint64_t value) {
    line_.CommitTo(PutParamText(out, param, value, 0));
    argument_open_ = true;
  }
  // The same, for a parameter whose opening is too long to keep; writes on
  // at the end of the line.
  void PutParamSpelt(const ParamPrototype& param, uint64_t value);
  static char* PutValueHex(char* out, uint64_t value);
  static char* PutPoolTag(char* out, uint32_t tag);

  // The names of a value in a table as written, with the table and value
  // they were written for; size 0 when none is kept. Name tables are
  // constant for as long as an output lives.
  struct KeptNames {
    const NameRow* rows = nullptr;
    size_t row_count = 0;
    NameRule rule{};
    uint32_t value = 0;
    uint8_t size = 0;
    std::array<char, 112> text;
  };

  ReportLine& line_;
  const std::array<JsonCallText, kCallCount + 1>& dump_texts_ = DumpCallJson();
  const std::array<JsonCallText, kCallCount + 1>& call_texts_ = RecordCallJson();
  const ParamJsonTexts& param_texts_ = ParamJson();
  std::array<ArgumentKeys, 256> argument_keys_{};
  std::array<KeptNames, 256> kept_names_{};
  std::array<KeptVerboseNames, 256> kept_verbose_names_{};
  char* run_start_ = nullptr;
  char* run_out_ = nullptr;
  bool strings_only_;
  bool path_inferred_ = false;  // see MarkPathInferred
  // Part of the record's line was kept for output (KeepPart).
  bool part_kept_ = false;
  // The last record dropped was dropped after a part of its line was kept.
  bool cut_record_shown_in_part_ = false;
  // The pieces of a dump are not written (see BeginRaw).
  bool passing_over_ = false;
  // Blocks open around the argument being written.
  size_t depth_ = 0;
  // The run being told in pieces.
  enum class OpenRun : uint8_t { kNone, kHex, kString };
  OpenRun open_run_ = OpenRun::kNone;
  bool argument_open_ = false;
  bool first_in_list_ = true;
};

static_assert(RecordOutput<JsonOutput> && RawDumpOutput<JsonOutput>);
static_assert(VerboseOutput<JsonOutput>);

}  // namespace callsift
