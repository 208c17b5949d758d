// The record filters on what a call says (--match, on the record's -v line)
// and on paths (-P, see path_filter.h), standing between the walk and any
// output. A record's pieces are held until the record is whole and the
// filters have spoken; a record kept is then told to the output as the walk
// told it, and a record left out is not told at all.
//
// The -v line is built beside the output's own work, whatever the output:
// the walk's classic pieces are named as the verbose decoding names them
// (ClassicSlotNaming), and the argument bytes of a call without a list of
// its own decoded by its prototype.
//
// When -P is given the walk tells every record read (LoopOptions::
// tell_every_record), so that the handle table sees each open and close;
// the calls (-e), strings-only mode and the record ranges are then applied
// here. A record too long to be held (long_runs.h) is decided on what was
// told of it before its first piece: its pieces are passed on or not as they
// come, never held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "decode/call_filter.h"
#include "decode/file_calls.h"
#include "decode/file_facts_output.h"
#include "decode/le_words.h"
#include "decode/path_filter.h"
#include "decode/record_header.h"
#include "decode/record_ranges.h"
#include "decode/text_patterns.h"
#include "decode/verbose_walk.h"
#include "decode/walk_output.h"
#include "output/output_sink.h"
#include "output/report_line.h"
#include "output/text_output.h"
#include "tables/call_catalogue.h"
#include "tables/call_prototypes.h"

namespace callsift {

// What the filters keep. Empty patterns keep everything.
struct RecordFilters {
  LinePatterns lines;               // --match: any of them
  std::optional<PathFilter> paths;  // -P: any of them
  bool tell_every_record() const { return paths.has_value(); }
};

// What the walk does not apply when it tells every record: applied by the
// filter instead.
struct WalkFilters {
  CallFilter calls;
  bool strings_only = false;
  const RecordRanges* ranges = nullptr;  // null, or one that limits
};

// Takes the -v line of a record as the verbose text output hands it over.
class VerboseLineSink : public OutputSink {
 public:
  bool Write(const char* data, size_t size) override {
    line_ = std::string_view(data, size);
    return true;
  }
  // The line last written, without its line feed.
  std::string_view Line() const {
    return line_.ends_with('\n') ? line_.substr(0, line_.size() - 1) : line_;
  }
  void Clear() { line_ = {}; }

 private:
  std::string_view line_;
};

template <RecordOutput Inner>
class FilteredOutput {
 public:
  // `verbose_walk`: the walk runs the verbose decoding (LoopOptions::verbose).
  // `walk`: what the walk left to the filter, when it tells every record.
  FilteredOutput(Inner& inner, RecordFilters& filters, bool verbose_walk, WalkFilters walk = {})
      : inner_(inner),
        filters_(filters),
        walk_(walk),
        verbose_walk_(verbose_walk),
        line_(line_sink_),
        text_(line_, VerboseLineOptions()) {}

  static constexpr bool kWritesRawBytes = true;

  void BeginRecord(const RecordFrame& frame) {
    ++records_;
    frame_ = frame;
    steps_.clear();
    if (bytes_.capacity() > kKeptBytes) std::vector<uint8_t>().swap(bytes_);
    bytes_.clear();
    depth_ = 0;
    naming_.reset();
    by_prototype_ = false;
    path_noted_ = false;
    const bool paths = filters_.paths.has_value();
    if (paths) facts_.Begin(frame);
    mode_ = Mode::kDeciding;
    if (filters_.tell_every_record() && !WalkWouldShow(frame.ordinal)) {
      mode_ = paths ? Mode::kFactsOnly : Mode::kHidden;
      return;
    }
    // A record that names no path is known by its arguments alone: one
    // that uses no handle of a matching path is left out at once. The table
    // is fed here only where the record can no longer be cut short (it reads
    // no side block), as a record cut short is not fed to it.
    if (paths && PathKnownAtStart(frame.ordinal) && NotePath() == PathMatch::kNone) {
      mode_ = Mode::kHiding;
      return;
    }
    if (!filters_.lines.empty()) {
      text_.BeginRecord(frame);
      if (!verbose_walk_ && frame.has_leading) {
        if (ShapeOfCall(frame.ordinal).one_raw_dump) {
          by_prototype_ = true;
        } else {
          naming_.emplace(text_, PrototypeOf(frame.ordinal), frame.payload.size() - 4);
        }
      }
    }
  }
  void RecordEndsAt(uint64_t offset) {
    if constexpr (requires { inner_.RecordEndsAt(offset); }) {
      if (mode_ == Mode::kPassing) {
        inner_.RecordEndsAt(offset);
      } else if (mode_ == Mode::kDeciding) {
        Step step{Op::kEndsAt};
        step.value = offset;
        steps_.push_back(step);
      }
    }
  }

  void Number(const ArgDescriptor& descriptor, uint32_t value, size_t width) {
    if (mode_ == Mode::kPassing) {
      if constexpr (!kStringsOnly) inner_.Number(descriptor, value, width);
      return;
    }
    if (mode_ != Mode::kDeciding) return;
    if constexpr (!kStringsOnly) {
      Step step{Op::kNumber};
      step.descriptor = descriptor;
      step.value = value;
      step.width = static_cast<uint32_t>(width);
      steps_.push_back(step);
    }
    if (Lines()) {
      if (naming_) {
        naming_->Number(descriptor, value, width);
      } else {
        text_.Number(descriptor, value, width);
      }
    }
  }
  void Names(const NameTable& table, uint32_t value) {
    if (mode_ == Mode::kPassing) {
      if constexpr (!kStringsOnly) inner_.Names(table, value);
      return;
    }
    if (mode_ != Mode::kDeciding) return;
    if constexpr (!kStringsOnly) {
      Step step{Op::kNames};
      step.table = &table;
      step.value = value;
      steps_.push_back(step);
    }
    if (Lines() && !naming_) text_.Names(table, value);
  }
  void BeginBlock() {
    ++depth_;
    Simple(Op::kBeginBlock);
  }
  void EndBlock() {
    --depth_;
    Simple(Op::kEndBlock);
  }
  void Separator() { Simple(Op::kSeparator); }
  void String(std::string_view text) {
    if (mode_ == Mode::kPassing) {
      inner_.String(text);
      return;
    }
    if (filters_.paths) facts_.String(text);
    if (mode_ != Mode::kDeciding) return;
    Step step{Op::kString};
    Keep(step, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
    steps_.push_back(step);
    if (Lines()) {
      if (naming_) {
        naming_->String(text);
      } else {
        text_.String(text);
      }
    }
  }
  void Raw(const ArgDescriptor& descriptor, std::span<const uint8_t> bytes) {
    if (mode_ == Mode::kPassing) {
      if constexpr (!kStringsOnly) inner_.Raw(descriptor, bytes);
      return;
    }
    if (mode_ != Mode::kDeciding) return;
    if constexpr (!kStringsOnly) {
      Step step{Op::kRaw};
      step.descriptor = descriptor;
      Keep(step, bytes);
      steps_.push_back(step);
    }
    if (Lines()) {
      if (by_prototype_ && depth_ == 0) {
        DecodeByPrototype(text_, PrototypeOf(frame_.ordinal), bytes);
      } else if (naming_) {
        naming_->Raw(descriptor, bytes);
      } else {
        text_.Raw(descriptor, bytes);
      }
    }
  }
  // The verbose decoding's pieces.
  void Param(const ParamPrototype& param, uint64_t value) {
    if (mode_ == Mode::kPassing) {
      if constexpr (kInnerVerbose) inner_.Param(param, value);
      return;
    }
    if (mode_ != Mode::kDeciding) return;
    if constexpr (kInnerVerbose) {
      Step step{Op::kParam};
      step.param = &param;
      step.value = value;
      steps_.push_back(step);
    }
    if (Lines()) text_.Param(param, value);
  }
  // A run of parameters at once (see DecodeParams).
  void Params(std::span<const ParamPrototype> params, const uint8_t* bytes) {
    if (mode_ == Mode::kPassing) {
      if constexpr (kInnerVerbose) TellParams(inner_, params, bytes);
      return;
    }
    if (mode_ != Mode::kDeciding) return;
    if constexpr (kInnerVerbose) {
      size_t size = 0;
      for (const ParamPrototype& param : params) size += param.width;
      Step step{Op::kParams};
      step.param = params.data();
      step.value = params.size();
      Keep(step, {bytes, size});
      steps_.push_back(step);
    }
    if (Lines()) text_.Params(params, bytes);
  }
  void VerboseNames(const VerboseNameTable& table, uint64_t value) {
    if (mode_ == Mode::kPassing) {
      if constexpr (kInnerVerbose) inner_.VerboseNames(table, value);
      return;
    }
    if (mode_ != Mode::kDeciding) return;
    if constexpr (kInnerVerbose) {
      Step step{Op::kVerboseNames};
      step.table = &table;
      step.value = value;
      steps_.push_back(step);
    }
    if (Lines()) text_.VerboseNames(table, value);
  }

  // Pieces of a run too long to be held: the record is decided at the
  // first of them.
  void BeginRaw(const ArgDescriptor& descriptor, uint64_t size) {
    DecideNow();
    if constexpr (!kStringsOnly) {
      if (mode_ == Mode::kPassing) inner_.BeginRaw(descriptor, size);
    }
  }
  void RawPiece(std::span<const uint8_t> bytes) {
    if constexpr (!kStringsOnly) {
      if (mode_ == Mode::kPassing) inner_.RawPiece(bytes);
    }
  }
  void EndRaw() {
    if constexpr (!kStringsOnly) {
      if (mode_ == Mode::kPassing) inner_.EndRaw();
    }
  }
  void BeginString() {
    if (filters_.paths) facts_.BeginString();
    DecideNow();
    if (mode_ == Mode::kPassing) inner_.BeginString();
  }
  void StringPiece(std::string_view text) {
    if (filters_.paths) facts_.StringPiece(text);
    if (mode_ == Mode::kPassing) inner_.StringPiece(text);
  }
  void EndString() {
    if (filters_.paths) facts_.EndString();
    if (mode_ == Mode::kPassing) inner_.EndString();
  }

  bool EndRecord() {
    switch (mode_) {
      case Mode::kHidden:
        return true;
      case Mode::kFactsOnly:
        NotePath();
        return true;
      case Mode::kHiding:
        NotePath();
        return true;
      case Mode::kPassing:
        NotePath();
        return inner_.EndRecord();
      case Mode::kDeciding:
        break;
    }
    bool keep = true;
    if (Lines()) {
      // The line as TextOutput::EndRecord would end it, without its line
      // feed, looked at where it is built.
      line_.AppendText(");");
      keep = filters_.lines.MatchesLine(line_.Line());
      text_.DropRecord();
    }
    const PathMatch path = NotePath();
    if (filters_.paths && path == PathMatch::kNone) keep = false;
    if (!keep) return true;
    Replay();
    if (path == PathMatch::kInferred) {
      if constexpr (requires { inner_.MarkPathInferred(); }) inner_.MarkPathInferred();
    }
    return inner_.EndRecord();
  }
  void DropRecord() {
    if (mode_ == Mode::kPassing) inner_.DropRecord();
    if (Lines()) text_.DropRecord();
    mode_ = Mode::kHidden;
  }
  bool CutRecordShownInPart() const {
    if constexpr (requires { inner_.CutRecordShownInPart(); }) {
      return inner_.CutRecordShownInPart();
    }
    return false;
  }
  bool Finish() { return inner_.Finish(); }

  // Records of one raw dump, handed over whole from the log's buffer: the
  // -v line is built and matched with no tape, and a record kept is told to
  // the output as the walk would tell it. Every record offered is taken.
  void BeginRun() {}
  bool RawDumpRecord(const RecordFrame& frame, std::span<const uint8_t> args) {
    ++records_;
    if (write_failed_) return true;
    const bool paths = filters_.paths.has_value();
    if (filters_.tell_every_record() && !WalkWouldShow(frame.ordinal)) {
      if (paths) NoteWholeRecordPath(frame);
      return true;
    }
    const PathMatch path = paths ? NoteWholeRecordPath(frame) : PathMatch::kNone;
    if (paths && path == PathMatch::kNone) return true;
    // The walk tells the verbose decoding's dump (the bytes fit no
    // prototype, or the record would not be here), or the call's own.
    const ArgDescriptor& descriptor =
        verbose_walk_ ? kDefaultArgs[0] : LookUpCall(frame.ordinal).descriptors[0];
    if (Lines()) {
      text_.BeginRecord(frame);
      if (verbose_walk_) {
        text_.Raw(descriptor, args);
      } else {
        DecodeByPrototype(text_, PrototypeOf(frame.ordinal), args);
      }
      line_.AppendText(");");
      const bool keep = filters_.lines.MatchesLine(line_.Line());
      text_.DropRecord();
      if (!keep) return true;
    }
    inner_.BeginRecord(frame);
    if constexpr (!kStringsOnly) inner_.Raw(descriptor, args);
    if constexpr (requires { inner_.RecordEndsAt(uint64_t{0}); }) {
      inner_.RecordEndsAt(frame.offset + kRecordHeaderSize + frame.payload.size());
    }
    if (path == PathMatch::kInferred) {
      if constexpr (requires { inner_.MarkPathInferred(); }) inner_.MarkPathInferred();
    }
    if (!inner_.EndRecord()) write_failed_ = true;
    return true;
  }
  bool EndRun() { return !write_failed_; }

 private:
  static constexpr bool kStringsOnly = StringsOnlyOutput<Inner>;
  static constexpr bool kInnerVerbose = VerboseOutput<Inner>;

  enum class Mode : uint8_t {
    kDeciding,   // the record's pieces are held until it ends
    kPassing,    // decided: kept, its pieces go straight on
    kHiding,     // decided: left out
    kFactsOnly,  // hidden by what the walk would have hidden; read for -P
    kHidden,     // hidden, and nothing to read
  };
  enum class Op : uint8_t {
    kNumber,
    kNames,
    kBeginBlock,
    kEndBlock,
    kString,
    kRaw,
    kSeparator,
    kParam,
    kVerboseNames,
    kParams,
    kEndsAt,
  };
  struct Step {
    Op op;
    uint32_t width = 0;
    uint64_t value = 0;
    ArgDescriptor descriptor{};
    const void* table = nullptr;
    const ParamPrototype* param = nullptr;
    // Bytes: a view of the record's payload, or a copy at `at` in bytes_.
    const uint8_t* data = nullptr;
    size_t at = 0;
    size_t size = 0;
  };

  bool Lines() const { return !filters_.lines.empty(); }

  template <typename Output>
  static void TellParams(Output& out, std::span<const ParamPrototype> params,
                         const uint8_t* bytes) {
    if constexpr (requires { out.Params(params, bytes); }) {
      out.Params(params, bytes);
    } else {
      size_t size = 0;
      for (const ParamPrototype& param : params) size += param.width;
      DecodeParams(out, params, std::span<const uint8_t>(bytes, size));
    }
  }

  // Whether the walk, given the calls, strings-only mode and the ranges,
  // would have told this record.
  bool WalkWouldShow(uint32_t ordinal) const {
    if (!walk_.calls.ShowsEveryCall() && !walk_.calls.Shows(ordinal)) return false;
    if (walk_.strings_only && !ShapeOfCall(ordinal).reads_side_blocks) return false;
    return walk_.ranges == nullptr || walk_.ranges->At(records_).inside;
  }

  void Simple(Op op) {
    if (mode_ == Mode::kPassing) {
      if constexpr (!kStringsOnly) Tell(inner_, op);
      return;
    }
    if (mode_ != Mode::kDeciding) return;
    if constexpr (!kStringsOnly) steps_.push_back(Step{op});
    if (Lines()) {
      if (naming_) {
        Tell(*naming_, op);
      } else {
        Tell(text_, op);
      }
    }
  }
  template <typename Output>
  static void Tell(Output& out, Op op) {
    if (op == Op::kBeginBlock) out.BeginBlock();
    if (op == Op::kEndBlock) out.EndBlock();
    if (op == Op::kSeparator) out.Separator();
  }

  // Bytes of a step: the payload lasts until the record ends; any other
  // bytes (side blocks, which the next block may overwrite) are copied,
  // with the readable slack behind them that the outputs may read.
  void Keep(Step& step, std::span<const uint8_t> bytes) {
    step.size = bytes.size();
    const uint8_t* begin = frame_.payload.data();
    if (begin != nullptr && bytes.data() >= begin &&
        bytes.data() + bytes.size() <= begin + frame_.payload.size()) {
      step.data = bytes.data();
      return;
    }
    step.at = bytes_.size();
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    bytes_.resize(bytes_.size() + kReadSlack, 0);
  }
  std::span<const uint8_t> BytesOf(const Step& step) const {
    return {step.data != nullptr ? step.data : bytes_.data() + step.at, step.size};
  }

  // Whether the record's part in the paths is known from its call and
  // arguments alone: no file call has none, and a use or close of a handle
  // that reads no side block is whole once it begins. An open, or a call
  // naming a path, is known only once its string is read.
  static bool PathKnownAtStart(uint32_t ordinal) {
    const FileCallRole role = FileCallFactsOf(ordinal).role;
    if (role == FileCallRole::kNone) return true;
    if (role == FileCallRole::kOpen || role == FileCallRole::kNamesPath) return false;
    return !ShapeOfCall(ordinal).reads_side_blocks;
  }

  // The path of a record handed over whole, which carries no string.
  PathMatch NoteWholeRecordPath(const RecordFrame& frame) {
    facts_.Begin(frame);
    return filters_.paths->Note(facts_.ordinal(), facts_.args(), facts_.first_string());
  }

  PathMatch NotePath() {
    if (!filters_.paths || path_noted_) return path_;
    path_noted_ = true;
    path_ = filters_.paths->Note(facts_.ordinal(), facts_.args(), facts_.first_string());
    return path_;
  }

  // Decides a record before it ends, on what was told of it so far.
  void DecideNow() {
    if (mode_ != Mode::kDeciding) return;
    bool keep = true;
    if (Lines()) {
      keep = filters_.lines.MatchesLine(line_.Line());
      text_.DropRecord();
    }
    const PathMatch path = NotePath();
    if (filters_.paths && path == PathMatch::kNone) keep = false;
    if (!keep) {
      mode_ = Mode::kHiding;
      return;
    }
    Replay();
    if (path == PathMatch::kInferred) {
      if constexpr (requires { inner_.MarkPathInferred(); }) inner_.MarkPathInferred();
    }
    mode_ = Mode::kPassing;
  }

  // The record's pieces held so far, to the output.
  void Replay() {
    inner_.BeginRecord(frame_);
    for (const Step& step : steps_) {
      switch (step.op) {
        case Op::kString: {
          const std::span<const uint8_t> bytes = BytesOf(step);
          inner_.String({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
          break;
        }
        case Op::kEndsAt:
          if constexpr (requires { inner_.RecordEndsAt(step.value); }) {
            inner_.RecordEndsAt(step.value);
          }
          break;
        default:
          if constexpr (!kStringsOnly) ReplayArgument(step);
          break;
      }
    }
    steps_.clear();
    if (bytes_.capacity() > kKeptBytes) std::vector<uint8_t>().swap(bytes_);
  }
  void ReplayArgument(const Step& step) {
    switch (step.op) {
      case Op::kNumber:
        inner_.Number(step.descriptor, static_cast<uint32_t>(step.value), step.width);
        break;
      case Op::kNames:
        inner_.Names(*static_cast<const NameTable*>(step.table), static_cast<uint32_t>(step.value));
        break;
      case Op::kBeginBlock:
        inner_.BeginBlock();
        break;
      case Op::kEndBlock:
        inner_.EndBlock();
        break;
      case Op::kSeparator:
        inner_.Separator();
        break;
      case Op::kRaw:
        inner_.Raw(step.descriptor, BytesOf(step));
        break;
      case Op::kParam:
        if constexpr (kInnerVerbose) inner_.Param(*step.param, step.value);
        break;
      case Op::kParams:
        if constexpr (kInnerVerbose) {
          TellParams(inner_, {step.param, static_cast<size_t>(step.value)}, BytesOf(step).data());
        }
        break;
      case Op::kVerboseNames:
        if constexpr (kInnerVerbose) {
          inner_.VerboseNames(*static_cast<const VerboseNameTable*>(step.table), step.value);
        }
        break;
      default:
        break;
    }
  }

  static constexpr size_t kKeptBytes = size_t{1} << 20;

  Inner& inner_;
  RecordFilters& filters_;
  WalkFilters walk_;
  bool verbose_walk_;
  // The record's -v line.
  VerboseLineSink line_sink_;
  ReportLine line_;
  TextOutput<false> text_;
  std::optional<ClassicSlotNaming<TextOutput<false>>> naming_;
  bool by_prototype_ = false;  // a call without a list: its bytes decoded by prototype
  // The record.
  uint64_t records_ = 0;  // told so far, this one included
  Mode mode_ = Mode::kHidden;
  RecordFrame frame_;
  std::vector<Step> steps_;
  std::vector<uint8_t> bytes_;
  size_t depth_ = 0;
  RecordFileFacts facts_;
  bool path_noted_ = false;
  PathMatch path_ = PathMatch::kNone;
  bool write_failed_ = false;  // a record handed over whole could not be written
};

}  // namespace callsift
