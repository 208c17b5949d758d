// Feeds arbitrary bytes to the whole decoding path as a call log: the record
// loop, the argument walk and the side blocks, in normal and in strings-only
// mode. Besides the sanitizers' findings it stops on a broken invariant:
// report text that is not whole lines, a report that depends on the size of
// the read blocks, or the two modes consuming the log differently.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "decode/call_log.h"
#include "output/output_sink.h"
#include "output/report_line.h"
#include "output/text_output.h"

namespace callsift {
namespace {

// Keeps the report, checking that it only ever arrives as whole lines.
class LineCheckingSink : public OutputSink {
 public:
  bool Write(const char* data, size_t size) override {
    if (size == 0 || data[size - 1] != '\n') std::abort();
    text.append(data, size);
    return true;
  }
  std::string text;
};

// The ways an input is reported: normal mode through two read block sizes,
// and strings-only mode.
enum Run { kNormalSmallBlocks, kNormalLargerBlocks, kStringsOnly, kRunCount };

// One report line per run lives across inputs, as it lives across a whole
// log in a run: a fresh megabyte buffer per input would leave the fuzzer
// timing the sanitizer's allocator. Each input must find its line as the
// previous run left it, empty, or the inputs would not be independent.
struct RunState {
  LineCheckingSink sink;
  ReportLine line{sink};
};

RunState& StateOf(Run run) {
  static RunState states[kRunCount];
  return states[run];
}

LoopResult Report(std::span<const uint8_t> bytes, Run run, size_t block_size) {
  RunState& state = StateOf(run);
  ReportLine& line = state.line;
  if (!line.Line().empty() || line.string_seen) std::abort();
  state.sink.text.clear();
  MemorySource source(bytes);
  LogReader log(source, block_size);
  return RunTextReport(log, line, run == kStringsOnly);
}

}  // namespace
}  // namespace callsift

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace callsift;
  const std::span<const uint8_t> bytes(data, size);
  // Small, unequal blocks put words and byte runs across block boundaries at
  // different places in each run; blocks of 64 bytes also let runs of short
  // records be written straight from the block.
  const LoopResult normal = Report(bytes, kNormalSmallBlocks, 7);
  const LoopResult larger = Report(bytes, kNormalLargerBlocks, 64);
  const LoopResult strings_only = Report(bytes, kStringsOnly, 13);
  if (StateOf(kNormalSmallBlocks).sink.text != StateOf(kNormalLargerBlocks).sink.text ||
      normal.end != larger.end || normal.record_offset != larger.record_offset) {
    std::abort();
  }
  if (normal.end != strings_only.end || normal.record_offset != strings_only.record_offset) {
    std::abort();
  }
  return 0;
}
