#include "driver/callsift.h"

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "decode/call_log.h"
#include "decode/decompressing_source.h"
#include "decode/grouped_number.h"
#include "decode/run_end.h"
#include "driver/command_line.h"
#include "driver/compressed_log_messages.h"
#include "driver/progress_source.h"
#include "driver/run_report.h"
#include "host/host_io.h"
#include "output/call_list_output.h"
#include "output/threaded_sink.h"

namespace callsift {

namespace {

void WriteMessage(OutputSink& err, const std::string& message) {
  const std::string text = "callsift: " + message + "\n";
  err.Write(text.data(), text.size());
}

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// Shows the report written so far when the log's input falls idle: at once
// when the last showing is kEvery ago, and otherwise once the input has
// stayed idle that long, so that a fast producer's records cost no write of
// their own and a slow one's show within moments.
class LiveFlush : public InputWaitHook {
 public:
  static constexpr std::chrono::milliseconds kEvery{50};

  int MillisecondsUntilFlush() override {
    if (line == nullptr || !line->HasUnwritten()) return -1;
    const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - last_flush_);
    return since >= kEvery ? 0 : static_cast<int>((kEvery - since).count());
  }
  void Flush() override {
    if (line != nullptr) line->WriteFinished();
    last_flush_ = std::chrono::steady_clock::now();
  }

  ReportLine* line = nullptr;  // set while a text or JSON report runs

 private:
  std::chrono::steady_clock::time_point last_flush_ = std::chrono::steady_clock::now();
};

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

// The note on an --offset at or beyond the end of the log, or none.
std::string OffsetBeyondEndNote(const RunOptions& options, const RunEnd& end,
                                std::optional<uint64_t> size, uint64_t offset_reached) {
  if (!options.offset_option || options.start_offset <= 0 || end.loop.records != 0 ||
      end.loop.end != LoopEnd::kEndOfLog) {
    return {};
  }
  // Without a size, a stream that ended before the offset ended where the
  // skip stopped.
  const uint64_t length = size.value_or(offset_reached);
  if (length > static_cast<uint64_t>(options.start_offset)) return {};
  return "the log is " + GroupedNumber(length) + (length == 1 ? " byte" : " bytes") +
         " long; nothing to report";
}

// The report goes where a person will read it later or nowhere: a file, or
// the null device. The progress line is for such runs; beside a report that
// a terminal shows or another program reads, it would only be in the way.
bool ReportGoesToAFile(const OutputSink& out, bool into_output_file) {
  if (into_output_file) return true;
  if (&out != &StandardOutput()) return false;
  const StreamTarget target = TargetOf(HostStream::kOutput);
  return target == StreamTarget::kFile || target == StreamTarget::kNullDevice;
}

// Whether the report's lines are built on one thread while another writes
// them: only where a write costs time of its own, into a file or a pipe, and
// for the reports that write much. Writes to the null device cost nothing,
// and a terminal shows no more than its reader reads. A summary is written
// once, at the end.
bool WritesOnAThread(OutputKind kind, const OutputSink& out, bool into_output_file) {
  if (kind != OutputKind::kText && kind != OutputKind::kJson) return false;
  if (into_output_file) return true;
  if (&out != &StandardOutput()) return false;
  const StreamTarget target = TargetOf(HostStream::kOutput);
  return target == StreamTarget::kFile || target == StreamTarget::kOther;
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
  settings.summary_tables.calls = options.summary_parts != SummaryParts::kStrings;
  settings.summary_tables.strings = options.summary_parts != SummaryParts::kCalls;
  settings.text.verbose = options.verbose;
  return settings;
}

// The log's input as opened: standard input, a followed log or a file.
struct OpenedLog {
  std::unique_ptr<ByteSource> file;
  FollowedLog* followed = nullptr;  // set for --follow
};

OpenedLog OpenLog(const RunOptions& options, InputWaitHook& live, int& error) {
  OpenedLog opened;
  if (options.log_path == "-") {
    opened.file = OpenStandardInput(&live);
  } else if (options.follow) {
    std::unique_ptr<FollowedLog> log = OpenFollowedLog(options.log_path, error, &live);
    opened.followed = log.get();
    opened.file = std::move(log);
  } else {
    opened.file = OpenLogFile(options.log_path, error, &live);
  }
  return opened;
}

// Whether -o names the log itself, by whatever name.
bool ReportWouldOverwriteLog(const RunOptions& options) {
  if (options.output_path.empty()) return false;
  const FileIdentity log =
      options.log_path == "-" ? IdentityOfStandardInput() : IdentityOfPath(options.log_path);
  return log.SameAs(IdentityOfPath(options.output_path));
}

}  // namespace

int RunCallsift(std::span<const char* const> args, OutputSink& standard_out, OutputSink& err) {
  const CommandLine command_line = ParseCommandLine(args);
  if (!command_line.error.empty()) {
    WriteMessage(err, command_line.error);
    constexpr std::string_view kTryHelp = "Try 'callsift --help'.\n";
    err.Write(kTryHelp.data(), kTryHelp.size());
    return 2;
  }
  const RunOptions& options = command_line.options;
  if (options.show_usage) {
    return standard_out.Write(kUsageText.data(), kUsageText.size()) ? 0 : 1;
  }
  if (options.show_help || options.show_version) {
    const std::string text = options.show_help ? HelpText() : VersionText();
    return standard_out.Write(text.data(), text.size()) ? 0 : 1;
  }
  if (options.list_calls) {
    const std::string text = options.format == ReportFormat::kJson
                                 ? CallListJson(options.calls)
                                 : CallListText(options.calls, kTextLineEnd);
    if (standard_out.Write(text.data(), text.size())) return 0;
    WriteMessage(err, std::string("cannot write the list: ") +
                          (standard_out.error() != 0 ? std::strerror(standard_out.error())
                                                     : "write failed"));
    return 1;
  }
  if (!command_line.note.empty() && !options.quiet) WriteMessage(err, command_line.note);

  const std::string log_name =
      options.log_path == "-" ? std::string("standard input") : Quoted(options.log_path);
  // The log is opened first: a report file is created only for a log that
  // opens, and never over the log itself.
  LiveFlush live;
  int open_error = 0;
  const OpenedLog opened = OpenLog(options, live, open_error);
  if (!opened.file) {
    WriteMessage(err, "cannot open " + Quoted(options.log_path) + ": " + std::strerror(open_error));
    return 1;
  }
  const std::unique_ptr<ByteSource>& file = opened.file;
  FollowedLog* const followed = opened.followed;
  if (ReportWouldOverwriteLog(options)) {
    WriteMessage(
        err, "the report cannot go to " + Quoted(options.output_path) + ": it is the log itself");
    constexpr std::string_view kTryHelp = "Try 'callsift --help'.\n";
    err.Write(kTryHelp.data(), kTryHelp.size());
    return 2;
  }
  if (followed != nullptr) CatchInterrupts();

  // What the log is, from its first bytes.
  LogInput input(*file, options.decompress);
  const Compression compression = input.compression();
  const CompressedLogWords words{log_name, options.log_path, "callsift", "callsift -", "reported"};
  if (!input.readable()) {
    WriteMessage(err, NoDecompressorMessage(words, compression));
    return 1;
  }
  DecompressingSource* const decompressor = input.decompressor();
  if (decompressor != nullptr && followed != nullptr) {
    followed->StopFollowing();
    if (!options.quiet) {
      WriteMessage(err, log_name + " is " + std::string(CompressionName(compression)) +
                            "-compressed: it is read to its current end and not followed");
    }
  }
  ByteSource& source = input.log();

  std::unique_ptr<OutputSink> output_file;
  if (!options.output_path.empty()) {
    int create_error = 0;
    output_file = CreateOutputFile(options.output_path, create_error);
    if (!output_file) {
      WriteMessage(
          err, "cannot write " + Quoted(options.output_path) + ": " + std::strerror(create_error));
      return 1;
    }
  }
  OutputSink& out = output_file ? *output_file : standard_out;

  ReportSettings settings = SettingsOf(options);
  std::optional<ThreadedSink> threaded;
  if (WritesOnAThread(settings.kind, out, output_file != nullptr)) threaded.emplace(out);
  OutputSink& report_out = threaded ? static_cast<OutputSink&>(*threaded) : out;
  settings.text.line_end = kTextLineEnd;
  // On a terminal, control bytes in strings could drive the terminal itself.
  const bool out_on_terminal = &out == &StandardOutput() && IsTerminal(HostStream::kOutput);
  settings.text.escape_controls = out_on_terminal;
  settings.log_has_size = source.size().has_value();
  settings.live_line = &live.line;

  // A report that goes to a file shows its progress on the terminal of
  // standard error, when there is one; an interrupt then erases the line.
  uint64_t records_so_far = 0;
  std::optional<ProgressSource> progress;
  if (options.progress && ReportGoesToAFile(out, output_file != nullptr) &&
      &err == &StandardError() && IsTerminal(HostStream::kError)) {
    progress.emplace(source, err, records_so_far, ProgressDelay());
    // A followed log ends cleanly at an interrupt, and erases the line then.
    if (followed == nullptr) progress->WatchErase(SetInterruptText);
    if (decompressor) progress->ShowFileRead(decompressor->compressed_bytes_read(), file->size());
    settings.records_so_far = &records_so_far;
  }
  ByteSource& read_from = progress ? static_cast<ByteSource&>(*progress) : source;
  LogReader log(read_from);
  // A log file's next blocks are read while this one is reported. Not for
  // pipes and terminals, whose reads wait and then show the report so far,
  // nor under the progress line, which is drawn as the blocks are read.
  if (followed == nullptr && !progress && file->size().has_value()) log.ReadAhead();
  // A negative offset cannot be applied: the log is read from its first byte.
  if (options.start_offset > 0) log.SkipTo(static_cast<uint64_t>(options.start_offset));
  const uint64_t offset_reached = log.offset();

  // A followed log that is truncated or replaced is read again from the
  // start of its new content, with offsets from there.
  std::unique_ptr<LogReader> restarted;
  if (followed != nullptr) {
    settings.interrupted = &InterruptRequested;
    settings.next_content = [&]() -> LogReader* {
      if (!followed->TakeRestart()) return nullptr;
      if (!options.quiet) {
        if (progress) progress->Clear();
        WriteMessage(err, log_name + " was truncated or replaced; reading it again from its start");
      }
      restarted = std::make_unique<LogReader>(read_from);
      return restarted.get();
    };
  }

  const RunEnd end = RunReport(log, report_out, settings);
  log.StopReadingAhead();
  if (progress) progress->Clear();
  // Ctrl-C ends a followed log as its end would, with everything complete
  // reported.
  if (end.interrupted && end.loop.end != LoopEnd::kWriteError) return 0;
  switch (end.loop.end) {
    case LoopEnd::kEndOfLog:
      if (const std::string note = OffsetBeyondEndNote(options, end, source.size(), offset_reached);
          !note.empty() && !options.quiet) {
        WriteMessage(err, note);
      }
      return 0;
    case LoopEnd::kUnknownOrdinal:
    case LoopEnd::kRecordCut:
      if (!options.quiet) WriteMessage(err, RunEndNote(end));
      return 0;
    case LoopEnd::kReadError:
      if (decompressor && decompressor->damage().kind != StreamDamage::Kind::kNone) {
        WriteMessage(err, DamageMessage(words, compression, decompressor->damage()));
        return 1;
      }
      if (end.loop.spool_error != 0) {
        char offset[32];
        std::snprintf(offset, sizeof offset, "0x%08" PRIX64, end.loop.record_offset);
        WriteMessage(err, "cannot set aside the long record at offset " + std::string(offset) +
                              " of " + log_name +
                              " in a temporary file: " + std::strerror(end.loop.spool_error));
        return 1;
      }
      WriteMessage(err, "cannot read " + log_name + ": " + std::strerror(source.error()));
      return 1;
    case LoopEnd::kWriteError:
      break;
  }
  const std::string what =
      options.output_path.empty() ? std::string("the report") : Quoted(options.output_path);
  WriteMessage(err,
               "cannot write " + what + ": " +
                   (report_out.error() != 0 ? std::strerror(report_out.error()) : "write failed"));
  return 1;
}

}  // namespace callsift
