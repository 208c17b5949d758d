/*
 * Reads one log's records through WalkNextRecord, building each into the caller's DiffRecord, and
 * decides which to hand on for comparison. The walk's call and strings-only choices are lifted
 * when the value namer or the path filter must see every record, and Next then applies those
 * choices itself. With --match or -P, BothOutputs tells each walked piece both to the builder and
 * to a FilteredOutput over KeptMark, whose `kept` says whether the filters passed the record. Next
 * loops until it has a record to return or the walk stops, then stores how the log ended.
 */
#include "diff/record_source.h"

#include "decode/record_walk.h"
#include "output/filtered_output.h"

namespace callsift::diff {

namespace {

// Takes of a record nothing but whether the filters kept it.
struct KeptMark {
  static constexpr bool kTakesStringsOnly = true;
  // kept is cleared here and set only when EndRecord reaches the mark. A record the filters drop
  // therefore leaves it false.
  void BeginRecord(const RecordFrame&) { kept = false; }
  void Number(const ArgDescriptor&, uint32_t, size_t) {}
  void Names(const NameTable&, uint32_t) {}
  void BeginBlock() {}
  void EndBlock() {}
  void String(std::string_view) {}
  void Raw(const ArgDescriptor&, std::span<const uint8_t>) {}
  void Separator() {}
  void BeginRaw(const ArgDescriptor&, uint64_t) {}
  void RawPiece(std::span<const uint8_t>) {}
  void EndRaw() {}
  void BeginString() {}
  void StringPiece(std::string_view) {}
  void EndString() {}
  bool EndRecord() {
    kept = true;
    return true;
  }
  void DropRecord() {}
  bool Finish() { return true; }

  bool kept = false;
};

// Tells each piece of a record to the record's builder and to the filters.
template <typename First, typename Second>
struct BothOutputs {
  First& first;
  Second& second;
  void BeginRecord(const RecordFrame& frame) {
    first.BeginRecord(frame);
    second.BeginRecord(frame);
  }
  void Number(const ArgDescriptor& descriptor, uint32_t value, size_t width) {
    first.Number(descriptor, value, width);
    second.Number(descriptor, value, width);
  }
  void Names(const NameTable& table, uint32_t value) {
    first.Names(table, value);
    second.Names(table, value);
  }
  void Param(const ParamPrototype& param, uint64_t value) {
    first.Param(param, value);
    second.Param(param, value);
  }
  void VerboseNames(const VerboseNameTable& table, uint64_t value) {
    first.VerboseNames(table, value);
    second.VerboseNames(table, value);
  }
  void BeginBlock() {
    first.BeginBlock();
    second.BeginBlock();
  }
  void EndBlock() {
    first.EndBlock();
    second.EndBlock();
  }
  void String(std::string_view text) {
    first.String(text);
    second.String(text);
  }
  void Raw(const ArgDescriptor& descriptor, std::span<const uint8_t> bytes) {
    first.Raw(descriptor, bytes);
    second.Raw(descriptor, bytes);
  }
  void Separator() {
    first.Separator();
    second.Separator();
  }
  void BeginRaw(const ArgDescriptor& descriptor, uint64_t size) {
    first.BeginRaw(descriptor, size);
    second.BeginRaw(descriptor, size);
  }
  void RawPiece(std::span<const uint8_t> bytes) {
    first.RawPiece(bytes);
    second.RawPiece(bytes);
  }
  void EndRaw() {
    first.EndRaw();
    second.EndRaw();
  }
  void BeginString() {
    first.BeginString();
    second.BeginString();
  }
  void StringPiece(std::string_view text) {
    first.StringPiece(text);
    second.StringPiece(text);
  }
  void EndString() {
    first.EndString();
    second.EndString();
  }
  // With &&, `second` is not told EndRecord (nor, below, Finish) when `first` returns false.
  bool EndRecord() { return first.EndRecord() && second.EndRecord(); }
  void DropRecord() {
    first.DropRecord();
    second.DropRecord();
  }
  bool Finish() { return first.Finish() && second.Finish(); }
};

}  // namespace

// filters and mark are declared before filtered, which is built holding references to both.
struct SourceFilters {
  explicit SourceFilters(const SourceOptions& options) {
    filters.lines = options.match;
    // The path filter is set only when there are patterns; empty patterns leave it unset.
    if (!options.paths.empty()) filters.paths.emplace(options.paths);
  }
  RecordFilters filters;
  KeptMark mark;
  FilteredOutput<KeptMark> filtered{mark, filters, true};
};

RecordSource::~RecordSource() = default;

// state_ is built on log_ and blocks_, which the header declares before it. The builder gets
// facts_ only when the namer names values.
RecordSource::RecordSource(ByteSource& bytes, const SourceOptions& options, size_t block_size)
    : log_(bytes, block_size),
      state_{log_, blocks_},
      compared_(options.calls),
      strings_only_(options.strings_only),
      namer_(options.handles, options.pointers),
      builder_(unused_, namer_.names_values() ? &facts_ : nullptr),
      log_has_size_(bytes.size().has_value()) {
  // The handle table, and the names by order that NtClose ends, must see
  // every record, compared or not: the walk then tells them all, and the
  // records not compared are passed over here.
  if (!namer_.names_values()) {
    // When nothing is named, the walk itself can skip the calls not compared and the records
    // without strings. Otherwise options_ keeps its defaults and Next applies compared_ and
    // strings_only_.
    options_.calls = options.calls;
    options_.strings_only = options.strings_only;
  }
  // Records are compared as the verbose report decodes them.
  options_.verbose = true;
  if (!options.match.empty() || !options.paths.empty()) {
    filters_ = std::make_unique<SourceFilters>(options);
    // The handle table of -P must see every record too.
    if (!options.paths.empty()) {
      // Restores the default call filter and turns strings-only off, so the walk tells every
      // record.
      options_.calls = CallFilter();
      options_.strings_only = false;
    }
  }
}

bool RecordSource::Next(DiffRecord& record) {
  while (!ended_) {
    // Taken before the walk, so it is where this record begins; it becomes end_.record_offset if
    // the walk stops here.
    const uint64_t record_offset = log_.offset();
    // The builder writes straight into the caller's record.
    builder_.Retarget(record);
    LoopResult result;
    WalkStep step;
    if (filters_ != nullptr) {
      filters_->mark.kept = false;
      BothOutputs<RecordBuilder, FilteredOutput<KeptMark>> both{builder_, filters_->filtered};
      step = WalkNextRecord(state_, both, options_, result);
    } else {
      step = WalkNextRecord(state_, builder_, options_, result);
    }
    if (step != WalkStep::kStopped) {
      // Counts every record the walk tells, hidden or skipped ones included.
      ++records_read_;
      if (counter_ != nullptr) *counter_ = records_read_;
      if (step == WalkStep::kHidden || !builder_.complete()) continue;
      // Naming comes before the compared_ check, so names by order count records that are not
      // compared as well.
      if (namer_.names_values()) namer_.Name(record, facts_);
      if (!compared_.Shows(record.ordinal)) continue;
      if (strings_only_ && !record.carries_string) continue;
      // The filters' verdict is checked last, after the call and string checks.
      if (filters_ != nullptr && !filters_->mark.kept) continue;
      return true;
    }
    // Once ended_ is set, later calls return false at once.
    ended_ = true;
    end_.end = result.end;
    end_.record_offset = record_offset;
    if (result.end == LoopEnd::kReadError) {
      // A spool error, when set, comes before the reader's own.
      end_.error = result.spool_error != 0 ? result.spool_error : log_.error();
    } else if (result.end == LoopEnd::kUnknownOrdinal && log_has_size_) {
      end_.ordinal = result.ordinal;
      bool all_zero = false;
      log_.DrainRest(all_zero);
      end_.bytes_unread = log_.offset() - record_offset;
      end_.unread_all_zero = all_zero && result.zero_words;
      // A failure while draining turns the end into a read error.
      if (log_.error() != 0) {
        end_.end = LoopEnd::kReadError;
        end_.error = log_.error();
      }
    } else if (result.end == LoopEnd::kUnknownOrdinal) {
      // A stream is not read on: only the ordinal is kept, and bytes_unread stays empty.
      end_.ordinal = result.ordinal;
    }
  }
  return false;
}

}  // namespace callsift::diff
