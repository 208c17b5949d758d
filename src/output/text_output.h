// The text report: one line per record, "0x" words, the call's name and its
// arguments as label=value, names in parentheses, side blocks in braces,
// strings in double quotes, raw dumps in groups of four bytes.
//
// TextOutput<false> writes every record; TextOutput<true> is strings-only
// mode: a record's words and name, and its strings alone, for the records
// that carry one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "decode/verbose_walk.h"
#include "decode/walk_output.h"
#include "output/hex_text.h"
#include "output/name_text_cache.h"
#include "output/report_line.h"
#include "output/short_dump_lines.h"
#include "output/text_names.h"
#include "output/verbose_string.h"
#include "tables/call_prototypes.h"

namespace callsift {

struct TextOptions {
  // Each line starts with the record's offset in the log and a blank.
  bool offsets = false;
  std::string_view line_end = "\n";
  // Control bytes in strings are shown as \xHH, for a terminal.
  bool escape_controls = false;
  // Every call decoded by its prototype, and strings in the verbose form
  // (verbose_string.h), terminal or not.
  bool verbose = false;
};

// The -v line as `callsift -v` writes it, ended by a bare line feed: for
// outputs that keep each record's line themselves (the page, the database).
inline TextOptions VerboseLineOptions() {
  TextOptions options;
  options.verbose = true;
  options.line_end = "\n";
  return options;
}

// Writes a string's bytes with control bytes (0x00 to 0x1F, 0x7F and 0x80 to
// 0x9F) shown as \xHH. Needs room for four characters a byte; gives the end.
char* PutEscapedText(char* out, std::string_view text);

template <bool kStringsOnly>
class TextOutput {
 public:
  // Strings-only mode writes no raw dump: the bytes of a long one are
  // passed over.
  static constexpr bool kWritesRawBytes = !kStringsOnly;

  explicit TextOutput(ReportLine& line, const TextOptions& options = {})
      : line_(line),
        options_(options),
        close_(LineCloseFor(options.line_end)),
        dump_texts_(DumpCallTexts()) {}

  // Inlined into every walk, whatever else the walk grows to hold.
  [[gnu::always_inline]] void BeginRecord(const RecordFrame& frame) {
    line_.ResetLine();
    char* out = line_.Reserve(17 + 3 * kFrameWordSize + frame.name.size() + 1);
    if (options_.offsets) out = PutOffset(out, frame.offset);
    // The three words are written in one piece; without a leading word the
    // name is written over the third.
    static constexpr char kFrame[] = "0x________ 0x________ 0x________ ";
    std::memcpy(out, kFrame, 3 * kFrameWordSize);
    PutThreeHex32(out + 2, frame.word1, frame.word2, frame.leading);
    out += (frame.has_leading ? 3 : 2) * kFrameWordSize;
    out = PutText(out, frame.name);
    *out++ = '(';
    line_.CommitTo(out);
  }

  [[gnu::always_inline]] void Number(const ArgDescriptor& descriptor, uint32_t value,
                                     size_t width) {
    if constexpr (kStringsOnly) return;
    char* out = line_.Reserve(descriptor.label.size() + 11);
    out = PutLabel(out, descriptor.label);
    out[0] = '0';
    out[1] = 'x';
    if (width == 1) {
      PutHexPair(out + 2, static_cast<uint8_t>(value));
    } else if (width == 2) {
      PutHexPair(out + 2, static_cast<uint8_t>(value >> 8));
      PutHexPair(out + 4, static_cast<uint8_t>(value));
    } else {
      PutHex32(out + 2, value);
    }
    line_.CommitTo(out + 2 + 2 * width);
  }

  void Names(const NameTable& table, uint32_t value) {
    if constexpr (kStringsOnly) return;
    RenderNames(line_, table, value, &names_);
  }

  void BeginBlock() {
    if constexpr (!kStringsOnly) line_.AppendChar('{');
  }
  void EndBlock() {
    if constexpr (!kStringsOnly) line_.AppendChar('}');
  }

  // The verbose decoding: "Name=0x%08X", or sixteen digits for a 64-bit
  // value, then its names or a pool tag's characters.
  void Param(const ParamPrototype& param, uint64_t value) {
    if constexpr (kStringsOnly) return;
    PutParam(param, value, false);
  }

  // A run of parameters, their values taken in order from `bytes`, which
  // holds them all: each as Param writes it, its "," in the same reservation.
  void Params(std::span<const ParamPrototype> params, const uint8_t* bytes) {
    if constexpr (kStringsOnly) return;
    for (size_t i = 0; i < params.size(); ++i) {
      PutParam(params[i], LoadParamValue(bytes, params[i].width), i > 0);
      bytes += params[i].width;
    }
  }

  void VerboseNames(const VerboseNameTable& table, uint64_t value) {
    if constexpr (kStringsOnly) return;
    RenderVerboseNames(line_, table, value, &names_);
  }

  // Written in every mode.
  void String(std::string_view text) {
    if (options_.verbose) {
      char* out = line_.Reserve(VerboseStringMaxSize(text.size()) + 4);
      *out++ = '{';
      *out++ = '"';
      out = PutVerboseString(out, text);
      *out++ = '"';
      *out++ = '}';
      line_.CommitTo(out);
      line_.string_seen = true;
      return;
    }
    if (options_.escape_controls) {
      char* out = line_.Reserve(4 * text.size() + 4);
      *out++ = '{';
      *out++ = '"';
      out = PutEscapedText(out, text);
      *out++ = '"';
      *out++ = '}';
      line_.CommitTo(out);
      line_.string_seen = true;
      return;
    }
    line_.AppendChar('{');
    line_.AppendQuoted(text);
    line_.AppendChar('}');
  }

  void Raw(const ArgDescriptor& descriptor, std::span<const uint8_t> bytes) {
    if constexpr (kStringsOnly) return;
    line_.CommitTo(PutLabel(line_.Reserve(descriptor.label.size() + 1), descriptor.label));
    if (!bytes.empty())
      PutRawText(line_.Extend(RawTextSize(bytes.size())), bytes.data(), bytes.size());
  }

  void Separator() {
    if constexpr (!kStringsOnly) line_.AppendChar(',');
  }

  // A run too long to be held, told in pieces: each piece's text is kept
  // for output as soon as it is written, so that the line is never held
  // whole. The pieces of a dump are a multiple of four bytes but the last,
  // so their groups of four fall as in one dump.
  void BeginRaw(const ArgDescriptor& descriptor, uint64_t /*size*/) {
    if constexpr (kStringsOnly) return;
    line_.CommitTo(PutLabel(line_.Reserve(descriptor.label.size() + 1), descriptor.label));
  }
  void RawPiece(std::span<const uint8_t> bytes) {
    if constexpr (kStringsOnly) return;
    PutRawText(line_.Extend(RawTextSize(bytes.size())), bytes.data(), bytes.size());
    KeepPart();
  }
  void EndRaw() {}
  void BeginString() {
    line_.AppendText("{\"");
    line_.string_seen = true;
    backslash_held_ = false;
  }
  void StringPiece(std::string_view text) {
    char* out = line_.Reserve(VerboseStringMaxSize(text.size()) + 2);
    if (options_.verbose) {
      out = PutVerboseStringPiece(out, text, backslash_held_);
    } else if (options_.escape_controls) {
      out = PutEscapedText(out, text);
    } else {
      out = PutText(out, text);
    }
    line_.CommitTo(out);
    KeepPart();
  }
  void EndString() {
    char* out = line_.Reserve(4);
    if (options_.verbose) out = PutHeldBackslash(out, backslash_held_);
    *out++ = '"';
    *out++ = '}';
    line_.CommitTo(out);
  }

  bool EndRecord() {
    if (kStringsOnly && !line_.string_seen) {
      line_.ResetLine();
      return true;
    }
    char* out = line_.Reserve(4);
    std::memcpy(out, close_.text, 4);
    line_.CommitTo(out + close_.size);
    part_kept_ = false;
    return line_.KeepLine();
  }

  // A record of which a part was kept for output already (a run told in
  // pieces, from a log that cannot tell its size) is ended where it
  // stopped, so that the report ends on a whole line.
  void DropRecord() {
    cut_record_shown_in_part_ = part_kept_;
    if (part_kept_) {
      char* out = line_.Reserve(4);
      std::memcpy(out, close_.text + 2, 2);
      line_.CommitTo(out + close_.size - 2);
      line_.KeepLine();
      part_kept_ = false;
    }
    line_.ResetLine();
  }
  bool CutRecordShownInPart() const { return cut_record_shown_in_part_; }

  bool Finish() {
    line_.ResetLine();
    return line_.Flush();
  }

  // Records handed over whole: each line is written in one piece, one after
  // another. Strings-only mode is never offered one (they carry no string).
  void BeginRun() {
    run_start_ = line_.StartLines();
    run_out_ = run_start_;
  }

  bool RawDumpRecord(const RecordFrame& frame, std::span<const uint8_t> args) {
    const DumpCallText& call = dump_texts_[frame.ordinal];
    if (kStringsOnly || run_out_ >= line_.FlushPoint() || call.size == 0 ||
        args.size() > kLongestFastPayload - 4) {
      return false;
    }
    char* out = run_out_;
    if (options_.offsets) out = PutOffset(out, frame.offset);
    run_out_ = PutRawDumpLine(out, frame.word1, frame.word2, frame.leading, call, args.data(),
                              args.size(), close_);
    return true;
  }

  bool EndRun() { return run_out_ == run_start_ || line_.KeepLinesTo(run_out_); }

 private:
  void KeepPart() {
    line_.KeepPart();
    part_kept_ = true;
  }

  // At least eight digits, then a blank; needs room for 17 characters.
  static char* PutOffset(char* out, uint64_t offset) {
    if (offset >> 32 != 0) {
      int digits = 8;
      while (digits < 16 && offset >> (4 * digits) != 0) ++digits;
      for (int i = digits - 1; i >= 0; --i) *out++ = kHexDigits[offset >> (4 * i) & 0xF];
    } else {
      PutHex32(out, static_cast<uint32_t>(offset));
      out += 8;
    }
    *out++ = ' ';
    return out;
  }

  // A parameter as Param writes it, after a "," when `separated`.
  void PutParam(const ParamPrototype& param, uint64_t value, bool separated) {
    char* out = line_.Reserve(param.name.size() + 27);
    if (separated) *out++ = ',';
    out = PutLabel(out, param.name);
    *out++ = '0';
    *out++ = 'x';
    if (param.width == 8) {
      PutHex32(out, static_cast<uint32_t>(value >> 32));
      out += 8;
    }
    PutHex32(out, static_cast<uint32_t>(value));
    out += 8;
    if (param.kind == ValueKind::kBoolean && value <= 1) {
      // The commonest name, without a look in its table.
      std::memcpy(out, value != 0 ? "(TRUE)" : "(FALSE)", 7);
      line_.CommitTo(out + (value != 0 ? 6 : 7));
      return;
    }
    line_.CommitTo(out);
    if (param.kind == ValueKind::kPoolTag) {
      RenderPoolTag(line_, static_cast<uint32_t>(value));
    } else if (param.names != NameTableId::kNone) {
      RenderVerboseNames(line_, VerboseTableOf(param.names), value, &names_);
    }
  }

  // "label=", or nothing for an empty label.
  [[gnu::always_inline]] static char* PutLabel(char* out, std::string_view label) {
    if (label.empty()) return out;
    out = PutText(out, label);
    *out++ = '=';
    return out;
  }

  ReportLine& line_;
  TextOptions options_;
  LineClose close_;
  const std::array<DumpCallText, kCallCount + 1>& dump_texts_;
  // Where the lines of records handed over whole start, and where the next
  // one goes.
  char* run_start_ = nullptr;
  char* run_out_ = nullptr;
  // Name texts met earlier in the log.
  NameTextCache names_;
  // Part of the record's line was kept for output (KeepPart).
  bool part_kept_ = false;
  // The last record dropped was dropped after a part of its line was kept.
  bool cut_record_shown_in_part_ = false;
  // A string told in pieces ended its last piece with a backslash, whose
  // verbose form is not yet written.
  bool backslash_held_ = false;
};

static_assert(RecordOutput<TextOutput<false>> && RawDumpOutput<TextOutput<false>>);
static_assert(RecordOutput<TextOutput<true>> && RawDumpOutput<TextOutput<true>>);
static_assert(VerboseOutput<TextOutput<false>> && VerboseOutput<TextOutput<true>>);

}  // namespace callsift
