#include "driver/callsift.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "decode/call_log.h"
#include "driver/command_line.h"
#include "driver/record_loop.h"
#include "driver/report_line.h"

namespace callsift {

namespace {

void WriteMessage(OutputSink& err, const std::string& message) {
  const std::string text = "callsift: " + message + "\n";
  err.Write(text.data(), text.size());
}

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

}  // namespace

int RunCallsift(std::span<const char* const> args, OutputSink& out, OutputSink& err) {
  const CommandLine command_line = ParseCommandLine(args);
  if (!command_line.error.empty()) {
    WriteMessage(err, command_line.error);
    constexpr std::string_view kTryHelp = "Try 'callsift --help'.\n";
    err.Write(kTryHelp.data(), kTryHelp.size());
    return 2;
  }
  const RunOptions& options = command_line.options;
  if (options.show_usage) return out.Write(kUsageText.data(), kUsageText.size()) ? 0 : 1;
  if (options.show_help || options.show_version) {
    const std::string text = options.show_help ? HelpText() : VersionText();
    return out.Write(text.data(), text.size()) ? 0 : 1;
  }

  int open_error = 0;
  const std::unique_ptr<FileSource> file = FileSource::Open(options.log_path, open_error);
  if (!file) {
    WriteMessage(err, "cannot open " + Quoted(options.log_path) + ": " + std::strerror(open_error));
    return 1;
  }
  LogReader log(*file);
  // A negative offset cannot be applied: the log is read from its first byte.
  if (options.start_offset > 0) log.SkipTo(static_cast<uint64_t>(options.start_offset));

  ReportLine line(out);
  const LoopResult result = RunRecordLoop(log, line, options.strings_only);
  switch (result.end) {
    case LoopEnd::kEndOfLog:
    case LoopEnd::kUnknownOrdinal:
      return 0;
    case LoopEnd::kRecordCut: {
      char offset[32];
      std::snprintf(offset, sizeof offset, "0x%08" PRIX64, result.record_offset);
      WriteMessage(err, std::string("the log ends inside the record at offset ") + offset +
                            "; that record is not reported");
      return 0;
    }
    case LoopEnd::kReadError:
      WriteMessage(err,
                   "cannot read " + Quoted(options.log_path) + ": " + std::strerror(log.error()));
      return 1;
    case LoopEnd::kWriteError:
      break;
  }
  WriteMessage(err, std::string("cannot write the report: ") +
                        (out.error() != 0 ? std::strerror(out.error()) : "write failed"));
  return 1;
}

}  // namespace callsift
