// Feeds arbitrary bytes to callsift-diff as two call logs: the first two
// bytes say where OLD ends and NEW begins, the third picks the comparison
// mode and how tight the window bounds are. Besides the sanitizers' findings
// it stops when the walk over the operations does not meet every compared
// record of both logs once and in order, or does not rebuild NEW's keys;
// the text and JSON writers take the same operations, and every JSON line
// must parse.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#ifdef CALLSIFT_FUZZ_PARSE_JSON
#include <nlohmann/json.hpp>
#endif

#include "diff/json_writer.h"
#include "diff/log_comparison.h"
#include "diff/text_writer.h"
#include "diff_walk_check.h"
#include "output/output_sink.h"

namespace callsift::diff {
namespace {

// Hands each operation to every writer in turn.
class FanOut : public DiffWriter {
 public:
  FanOut(DiffWriter& a, DiffWriter& b, DiffWriter& c) : writers_{&a, &b, &c} {}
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
  DiffWriter* writers_[3];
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
  const CompareMode mode = static_cast<CompareMode>(data[2] % 3);
  AlignBounds bounds;
  if (data[2] & 0x80) {
    bounds.window_records = 2 + (data[2] >> 2 & 7);
    bounds.max_cost = 1 + (data[2] >> 5 & 3);
    bounds.step_run = 1 + (data[2] >> 2 & 1);
  }
  SourceOptions options;
  options.strings_only = (data[2] & 0x40) != 0;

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
  FanOut all(check, json, text);

  MemorySource old_source(old_bytes);
  MemorySource new_source(new_bytes);
  RecordSource old_log(old_source, options, kBlockSize);
  RecordSource new_log(new_source, options, kBlockSize);
  const ComparisonResult result = CompareLogs(old_log, new_log, mode, all, bounds);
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
