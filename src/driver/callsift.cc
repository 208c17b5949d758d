#include "driver/callsift.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "decode/call_log.h"
#include "decode/run_end.h"
#include "driver/command_line.h"
#include "driver/progress_source.h"
#include "driver/run_report.h"
#include "host/host_io.h"

namespace callsift {

namespace {

void WriteMessage(OutputSink& err, const std::string& message) {
  const std::string text = "callsift: " + message + "\n";
  err.Write(text.data(), text.size());
}

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// How long a run lasts before its progress line appears, so that short runs
// never show one. The environment variable CALLSIFT_PROGRESS_AFTER_MS sets
// another wait in milliseconds; the tests use it to see the line without a
// long run. It changes nothing else.
std::chrono::milliseconds ProgressDelay() {
  const char* text = std::getenv("CALLSIFT_PROGRESS_AFTER_MS");
  char* end = nullptr;
  const unsigned long ms = text != nullptr ? std::strtoul(text, &end, 10) : 0;
  if (text == nullptr || *text == '\0' || *end != '\0' || ms > 3'600'000) {
    return std::chrono::seconds(1);
  }
  return std::chrono::milliseconds(ms);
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
  settings.text.verbose = options.verbose;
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
  ReportSettings settings = SettingsOf(options);
  settings.text.line_end = kTextLineEnd;
  // On a terminal, control bytes in strings could drive the terminal itself.
  const bool out_on_terminal = &out == &StandardOutput() && IsTerminal(HostStream::kOutput);
  settings.text.escape_controls = out_on_terminal;

  // A report that goes to a file or a pipe shows its progress on the
  // terminal of standard error, when there is one.
  uint64_t records_so_far = 0;
  std::optional<ProgressSource> progress;
  if (options.progress && !out_on_terminal && &err == &StandardError() &&
      IsTerminal(HostStream::kError)) {
    progress.emplace(*file, err, records_so_far, ProgressDelay());
    settings.records_so_far = &records_so_far;
  }
  LogReader log(progress ? static_cast<ByteSource&>(*progress) : *file);
  // A negative offset cannot be applied: the log is read from its first byte.
  if (options.start_offset > 0) log.SkipTo(static_cast<uint64_t>(options.start_offset));

  const RunEnd end = RunReport(log, out, settings);
  if (progress) progress->Clear();
  switch (end.loop.end) {
    case LoopEnd::kEndOfLog:
      return 0;
    case LoopEnd::kUnknownOrdinal:
    case LoopEnd::kRecordCut:
      if (!options.quiet) WriteMessage(err, RunEndNote(end));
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
