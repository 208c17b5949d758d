// Feeds arbitrary bytes to the whole decoding path as a call log: the record
// loop, the argument walk and the side blocks, in normal and in strings-only
// mode. Besides the sanitizers' findings it stops on a broken invariant:
// report text that is not whole lines, or the two modes consuming the log
// differently.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "decode/call_log.h"
#include "driver/output_sink.h"
#include "driver/record_loop.h"
#include "driver/report_line.h"

namespace callsift {
namespace {

// Discards the report, checking that it only ever arrives as whole lines.
class LineCheckingSink : public OutputSink {
 public:
  bool Write(const char* data, size_t size) override {
    if (size == 0 || data[size - 1] != '\n') std::abort();
    return true;
  }
};

// One report line per mode lives across inputs, as it lives across a whole
// log in a run: a fresh megabyte buffer per input would leave the fuzzer
// timing the sanitizer's allocator. Each input must find its line as the
// previous run left it, empty, or the inputs would not be independent.
LoopResult Report(std::span<const uint8_t> bytes, bool strings_only, size_t block_size) {
  static LineCheckingSink sink;
  static ReportLine lines[2] = {ReportLine(sink), ReportLine(sink)};
  ReportLine& line = lines[strings_only];
  if (!line.Line().empty() || !line.emit_enabled || line.string_seen) std::abort();
  MemorySource source(bytes);
  LogReader log(source, block_size);
  return RunRecordLoop(log, line, strings_only);
}

}  // namespace
}  // namespace callsift

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using callsift::LoopResult;
  const std::span<const uint8_t> bytes(data, size);
  // Small, unequal blocks put words and byte runs across block boundaries at
  // different places in the two runs.
  const LoopResult normal = callsift::Report(bytes, false, 7);
  const LoopResult strings_only = callsift::Report(bytes, true, 64);
  if (normal.end != strings_only.end || normal.record_offset != strings_only.record_offset) {
    std::abort();
  }
  return 0;
}
