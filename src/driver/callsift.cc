#include "driver/callsift.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "decode/call_log.h"
#include "driver/command_line.h"
#include "driver/run_report.h"
#include "host/host_io.h"
#include "output/summary_output.h"

namespace callsift {

namespace {

void WriteMessage(OutputSink& err, const std::string& message) {
  const std::string text = "callsift: " + message + "\n";
  err.Write(text.data(), text.size());
}

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

std::string Hex32(uint64_t value) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%08" PRIX64, value);
  return text;
}

// The note on a run that stopped at a word that is not a call ordinal.
std::string UnknownOrdinalNote(const RunEnd& end) {
  const std::string where = "stopped at offset " + Hex32(end.loop.record_offset) + ": ";
  const std::string rest = GroupedNumber(end.bytes_unread);
  if (end.unread_all_zero) {
    return where + "the last " + rest + " bytes of the log are all zero and are not reported";
  }
  return where + Hex32(end.loop.ordinal) + " is not a kernel call ordinal (1 to " +
         std::to_string(kCallCount) + "); the last " + rest + " bytes of the log are not reported";
}

ReportSettings SettingsOf(const RunOptions& options) {
  ReportSettings settings;
  if (options.summary) {
    settings.kind =
        options.format == ReportFormat::kJson ? OutputKind::kSummaryJson : OutputKind::kSummaryText;
  } else {
    settings.kind = options.format == ReportFormat::kJson ? OutputKind::kJson : OutputKind::kText;
  }
  settings.strings_only = options.strings_only;
  settings.calls = options.calls;
  settings.text.offsets = options.offsets;
  return settings;
}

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
  const bool from_standard_input = options.log_path == "-";
  const std::unique_ptr<ByteSource> file =
      from_standard_input ? OpenStandardInput() : OpenLogFile(options.log_path, open_error);
  if (!file) {
    WriteMessage(err, "cannot open " + Quoted(options.log_path) + ": " + std::strerror(open_error));
    return 1;
  }
  LogReader log(*file);
  // A negative offset cannot be applied: the log is read from its first byte.
  if (options.start_offset > 0) log.SkipTo(static_cast<uint64_t>(options.start_offset));

  ReportSettings settings = SettingsOf(options);
  settings.text.line_end = kTextLineEnd;
  // On a terminal, control bytes in strings could drive the terminal itself.
  settings.text.escape_controls = &out == &StandardOutput() && IsTerminal(HostStream::kOutput);
  const RunEnd end = RunReport(log, out, settings);
  switch (end.loop.end) {
    case LoopEnd::kEndOfLog:
      return 0;
    case LoopEnd::kUnknownOrdinal:
      if (!options.quiet) WriteMessage(err, UnknownOrdinalNote(end));
      return 0;
    case LoopEnd::kRecordCut:
      if (!options.quiet) {
        WriteMessage(err, "the log ends inside the record at offset " +
                              Hex32(end.loop.record_offset) + "; that record is not reported");
      }
      return 0;
    case LoopEnd::kReadError:
      WriteMessage(err, "cannot read " +
                            (from_standard_input ? std::string("standard input")
                                                 : Quoted(options.log_path)) +
                            ": " + std::strerror(log.error()));
      return 1;
    case LoopEnd::kWriteError:
      break;
  }
  WriteMessage(err, std::string("cannot write the report: ") +
                        (out.error() != 0 ? std::strerror(out.error()) : "write failed"));
  return 1;
}

}  // namespace callsift
