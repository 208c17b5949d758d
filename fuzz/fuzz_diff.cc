// Feeds arbitrary bytes to callsift-diff as two call logs: the first two
// bytes say where OLD ends and NEW begins (and the top bits of the second
// whether every other call is compared alone), the third picks the
// comparison mode and how tight the window bounds are. Besides the
// sanitizers' findings it stops when the walk over the operations does not
// meet every compared record of both logs once and in order, or does not
// rebuild NEW's keys, or an operation carries a call that the call list
// leaves out; the text and JSON writers take the same operations, and every
// JSON line must parse.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#ifdef CALLSIFT_FUZZ_PARSE_JSON
#include <nlohmann/json.hpp>
#endif

#include "decode/call_filter.h"
#include "diff/json_writer.h"
#include "diff/log_comparison.h"
#include "diff/text_writer.h"
#include "diff_walk_check.h"
#include "output/output_sink.h"
#include "tables/call_catalogue.h"

namespace callsift::diff {
namespace {

// Stops on an operation whose records include a call that is not compared.
class ComparedCallsCheck : public DiffWriter {
 public:
  explicit ComparedCallsCheck(const CallFilter& calls) : calls_(calls) {}
  bool Take(DiffOp& op) override {
    if ((op.old_record != nullptr && !calls_.Shows(op.old_record->ordinal)) ||
        (op.new_record != nullptr && !calls_.Shows(op.new_record->ordinal))) {
      std::abort();
    }
    return true;
  }
  bool Finish() override { return true; }

 private:
  const CallFilter& calls_;
};

// Every other call: the odd ordinals, or the even ones.
CallFilter EveryOtherCall(bool odd) {
  std::vector<uint32_t> odd_ordinals;
  for (uint32_t ordinal = 1; ordinal <= kCallCount; ordinal += 2) odd_ordinals.push_back(ordinal);
  return odd ? CallFilter::Only(odd_ordinals) : CallFilter::AllBut(odd_ordinals);
}

// Hands each operation to every writer in turn.
class FanOut : public DiffWriter {
 public:
  FanOut(DiffWriter& a, DiffWriter& b, DiffWriter& c, DiffWriter& d) : writers_{&a, &b, &c, &d} {}
  bool Take(DiffOp& op) override {
    // The text writer may take the records' contents: it goes last.
    bool more = true;
    for (DiffWriter* writer : writers_) more = writer->Take(op) && more;
    return more;
  }
  bool Finish() override {
    bool done = true;
    for (DiffWriter* writer : writers_) done = writer->Finish() && done;
    return done;
  }

 private:
  DiffWriter* writers_[4];
};

}  // namespace
}  // namespace callsift::diff

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace callsift;
  using namespace callsift::diff;
  // Small read blocks, so that records fall across their boundaries.
  constexpr size_t kBlockSize = 64;
  if (size < 3) return 0;
  const std::span<const uint8_t> rest(data + 3, size - 3);
  const size_t split = (size_t{data[0]} | size_t{data[1]} << 8) % (rest.size() + 1);
  const std::span<const uint8_t> old_bytes = rest.first(split);
  const std::span<const uint8_t> new_bytes = rest.subspan(split);
  // Handles and pointers named by order or by their files, or compared by
  // value or not at all.
  const CompareRules mode(static_cast<CompareMode>(data[2] % 3),
                          static_cast<ValueRule>(data[0] & 3),
                          static_cast<ValueRule>(data[0] >> 2 & 3));
  AlignBounds bounds;
  if (data[2] & 0x80) {
    bounds.window_records = 2 + (data[2] >> 2 & 7);
    bounds.max_cost = 1 + (data[2] >> 5 & 3);
    bounds.step_run = 1 + (data[2] >> 2 & 1);
  }
  SourceOptions options;
  options.handles = mode.handles;
  options.pointers = mode.pointers;
  options.strings_only = (data[2] & 0x40) != 0;
  if (data[1] & 0x80) {
    static const CallFilter halves[2] = {EveryOtherCall(false), EveryOtherCall(true)};
    options.calls = halves[data[1] >> 6 & 1];
  }

  WalkCheck check(KeysOfLog(old_bytes, options, mode, kBlockSize),
                  KeysOfLog(new_bytes, options, mode, kBlockSize), mode);
  // One printer across inputs: a fresh megabyte line buffer per input
  // would leave the fuzzer timing the sanitizer's allocator.
  static RecordPrinter printer;
  StringSink json_sink;
  JsonWriter json(json_sink, false, &printer);
  StringSink text_sink;
  TextStyle style;
  style.context = data[2] & 3;
  TextWriter text(text_sink, style, &printer);
  ComparedCallsCheck compared(options.calls);
  FanOut all(check, compared, json, text);

  MemorySource old_source(old_bytes);
  MemorySource new_source(new_bytes);
  RecordSource old_log(old_source, options, kBlockSize);
  RecordSource new_log(new_source, options, kBlockSize);
  // Repeated blocks folded, and the alignment anchored on unique records.
  AlignChoices choices;
  choices.fold = (data[1] & 0x20) != 0;
  choices.anchor = (data[1] & 0x10) != 0 ? Anchor::kUnique : Anchor::kNone;
  const ComparisonResult result = CompareLogs(old_log, new_log, mode, all, bounds, choices);
  if (result.ended_at_failure) check.EndedAtFailure(old_log.Failed(), new_log.Failed());
  all.Finish();
  if (!check.problem().empty()) std::abort();
  if (result.differ != (check.deleted() + check.inserted() > 0)) std::abort();
  if (result.differ == text_sink.text.empty()) std::abort();
#ifdef CALLSIFT_FUZZ_PARSE_JSON
  std::string_view lines = json_sink.text;
  while (!lines.empty()) {
    const size_t end = lines.find('\n');
    if (end == std::string_view::npos) std::abort();
    if (nlohmann::json::parse(lines.substr(0, end), nullptr, false).is_discarded()) std::abort();
    lines.remove_prefix(end + 1);
  }
#endif
  return 0;
}
