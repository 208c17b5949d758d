#include "driver/callsift.h"

#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "cli/compressed_log_messages.h"
#include "cli/progress_source.h"
#include "cli/quoted_path.h"
#include "cli/shared_options.h"
#include "decode/call_log.h"
#include "decode/decompressing_source.h"
#include "decode/run_end.h"
#include "driver/command_line.h"
#include "driver/run_report.h"
#include "host/host_io.h"
#include "output/call_list_output.h"
#include "output/run_messages.h"
#include "output/text_output.h"
#include "output/threaded_sink.h"

#ifdef CALLSIFT_HAVE_SQLITE
#include "host/database_file.h"
#include "output/sqlite_database.h"
#endif

namespace callsift {

namespace {

void WriteMessage(OutputSink& err, const std::string& message) {
  const std::string text = "callsift: " + message + "\n";
  err.Write(text.data(), text.size());
}

// The sentence on a failed write: what could not be written, and why.
std::string CannotWrite(std::string_view what, const OutputSink& out) {
  return "cannot write " + std::string(what) + ": " +
         (out.error() != 0 ? std::strerror(out.error()) : "write failed");
}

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

// Where the report goes: the file of -o, standard output, or a sink of the
// caller's (a test's string), which is none of these.
std::optional<StreamTarget> ReportTarget(const OutputSink& out, const ReportFile& report_file) {
  if (report_file.sink) return report_file.target;
  if (&out != &StandardOutput()) return std::nullopt;
  return TargetOf(HostStream::kOutput);
}

// The report goes where a person will read it later or nowhere: a file, or
// the null device. The progress line is for such runs; beside a report that
// a terminal shows or another program reads, it would only be in the way.
bool ReportGoesToAFile(std::optional<StreamTarget> target) {
  return target == StreamTarget::kFile || target == StreamTarget::kNullDevice;
}

// Whether the report's lines are built on one thread while another writes
// them: only where a write costs time of its own, into a file or a pipe, and
// for the reports that write much. Writes to the null device cost nothing,
// and a terminal shows no more than its reader reads. A summary is written
// once, at the end.
bool WritesOnAThread(OutputKind kind, std::optional<StreamTarget> target) {
  // The page's chunks are compressed and written on a thread of their own.
  if (kind != OutputKind::kText && kind != OutputKind::kJson) return false;
  return target == StreamTarget::kFile || target == StreamTarget::kOther;
}

ReportSettings SettingsOf(const RunOptions& options) {
  ReportSettings settings;
  if (options.format == ReportFormat::kSqlite) {
    settings.kind = OutputKind::kDatabase;
  } else if (options.summary) {
    settings.kind =
        options.format == ReportFormat::kJson ? OutputKind::kSummaryJson : OutputKind::kSummaryText;
  } else if (options.format == ReportFormat::kHtml) {
    settings.kind = OutputKind::kHtml;
  } else {
    settings.kind = options.format == ReportFormat::kJson ? OutputKind::kJson : OutputKind::kText;
  }
  settings.strings_only = options.strings_only;
  settings.calls = options.calls;
  settings.ranges = options.record_ranges;
  settings.match = options.match;
  settings.paths = options.paths;
  settings.text.offsets = options.offsets;
  settings.summary_tables.calls = options.summary_parts != SummaryParts::kStrings;
  settings.summary_tables.strings = options.summary_parts != SummaryParts::kCalls;
  settings.text.verbose = options.verbose;
  settings.page.log_name =
      options.log_path == "-" ? std::string("standard input") : options.log_path;
  settings.page.options = options.options_given;
  settings.page.list_records = options.html_records;
  return settings;
}

// The log's input as opened: standard input, a followed log or a file.
struct OpenedLog {
  std::unique_ptr<ByteSource> file;
  FollowedLog* followed = nullptr;  // set for --follow
  FileIdentity identity;            // of the file opened
};

OpenedLog OpenLog(const RunOptions& options, InputWaitHook& live, int& error) {
  OpenedLog opened;
  if (options.log_path == "-") {
    opened.file = OpenStandardInput(&live);
    opened.identity = IdentityOfStandardInput();
  } else if (options.follow) {
    std::unique_ptr<FollowedLog> log =
        OpenFollowedLog(options.log_path, error, &live, &opened.identity);
    opened.followed = log.get();
    opened.file = std::move(log);
  } else {
    opened.file = OpenLogFile(options.log_path, error, &live, &opened.identity);
  }
  return opened;
}

}  // namespace

int RunCallsift(std::span<const char* const> args, OutputSink& standard_out, OutputSink& err) {
  const CommandLine command_line = ParseCommandLine(args);
  if (!command_line.error.empty()) {
    WriteCommandLineError(err, "callsift", command_line.error);
    return 2;
  }
  const RunOptions& options = command_line.options;
  if (options.show_usage) {
    if (standard_out.Write(kUsageText.data(), kUsageText.size())) return 0;
    WriteMessage(err, CannotWrite("the usage text", standard_out));
    return 1;
  }
  if (options.show_help || options.show_version) {
    const std::string text = options.show_help ? HelpText() : VersionText();
    if (standard_out.Write(text.data(), text.size())) return 0;
    WriteMessage(err, CannotWrite(options.show_help ? "the help" : "the version", standard_out));
    return 1;
  }
  if (options.list_calls) {
    const std::string text = options.format == ReportFormat::kJson
                                 ? CallListJson(options.calls, options.verbose)
                                 : CallListText(options.calls, kTextLineEnd, options.verbose);
    if (standard_out.Write(text.data(), text.size())) return 0;
    WriteMessage(err, CannotWrite("the list", standard_out));
    return 1;
  }
  if (!command_line.note.empty() && !options.quiet) WriteMessage(err, command_line.note);
#ifndef CALLSIFT_HAVE_ZLIB
  if (options.format == ReportFormat::kHtml) {
    WriteMessage(err,
                 "--format=html needs zlib, which this callsift was built without; build it "
                 "with zlib (Debian package zlib1g-dev)");
    return 2;
  }
#endif
#ifndef CALLSIFT_HAVE_SQLITE
  if (options.format == ReportFormat::kSqlite) {
    WriteMessage(err,
                 "--format=sqlite needs SQLite, which this callsift was built without; build it "
                 "with SQLite (Debian package libsqlite3-dev)");
    return 2;
  }
#endif

  const std::string log_name =
      options.log_path == "-" ? std::string("standard input") : QuotedPath(options.log_path);
  // The log is opened first: a report file is created only for a log that
  // opens, and never over the log itself, whatever name leads to it later.
  LiveFlush live;
  int open_error = 0;
  const OpenedLog opened = OpenLog(options, live, open_error);
  if (!opened.file) {
    WriteMessage(err,
                 "cannot open " + QuotedPath(options.log_path) + ": " + std::strerror(open_error));
    return 1;
  }
  const std::unique_ptr<ByteSource>& file = opened.file;
  FollowedLog* const followed = opened.followed;
  ReportFile report_file;
  const bool database = options.format == ReportFormat::kSqlite;
  if (database) {
#ifdef CALLSIFT_HAVE_SQLITE
    if (IsFile(options.output_path, opened.identity)) {
      WriteCommandLineError(err, "callsift",
                            "the database cannot go to " + QuotedPath(options.output_path) +
                                ": it is the log itself");
      return 2;
    }
#endif
  } else if (!options.output_path.empty()) {
    int create_error = 0;
    report_file = OpenReportFile(options.output_path, opened.identity, create_error);
    if (report_file.is_log) {
      WriteCommandLineError(
          err, "callsift",
          "the report cannot go to " + QuotedPath(options.output_path) + ": it is the log itself");
      return 2;
    }
    if (!report_file.sink) {
      WriteMessage(err, "cannot write " + QuotedPath(options.output_path) + ": " +
                            std::strerror(create_error));
      return 1;
    }
  }
  OutputSink& out = report_file.sink ? *report_file.sink : standard_out;
  const std::optional<StreamTarget> out_target =
      database ? std::optional(StreamTarget::kFile) : ReportTarget(out, report_file);
  if (followed != nullptr) {
    CatchInterrupts();
    followed->WatchOutput(out);
  }
  // A followed log ends at an interrupt as at its end. Any other run ends as
  // the interrupt would end it, once the writes under way are done, so that
  // its output ends on a whole line.
  if (followed == nullptr) SetInterruptText({});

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

  ReportSettings settings = SettingsOf(options);
#ifdef CALLSIFT_HAVE_SQLITE
  // The database is written under a new name beside its place, and renamed
  // into place once it is whole; a run that fails or is stopped removes it.
  std::string database_path;
  SqliteDatabase sqlite;
  if (database) {
    int create_error = 0;
    database_path = CreateFileBeside(options.output_path, create_error);
    if (database_path.empty()) {
      WriteMessage(err, "cannot write " + QuotedPath(options.output_path) + ": " +
                            std::strerror(create_error));
      return 1;
    }
    RemoveAtInterrupt(database_path);
    if (!sqlite.Open(database_path)) {
      RemoveFile(database_path);
      RemoveAtInterrupt({});
      WriteMessage(err, "cannot write " + QuotedPath(options.output_path) + ": " + sqlite.error());
      return 1;
    }
    settings.database = &sqlite;
  }
#endif
  std::optional<ThreadedSink> threaded;
  if (WritesOnAThread(settings.kind, out_target)) threaded.emplace(out);
  OutputSink& report_out = threaded ? static_cast<OutputSink&>(*threaded) : out;
  settings.text.line_end = kTextLineEnd;
  // On a terminal, by whatever name it was opened, control bytes in strings
  // could drive the terminal itself.
  settings.text.escape_controls = out_target == StreamTarget::kTerminal;
  settings.log_has_size = source.size().has_value();
  settings.page.log_size = file->size();
  settings.live_line = &live.line;

  // A report that goes to a file shows its progress on the terminal of
  // standard error, when there is one; an interrupt then erases the line.
  uint64_t records_so_far = 0;
  std::optional<ProgressSource> progress;
  if (options.progress && ReportGoesToAFile(out_target) && &err == &StandardError() &&
      IsTerminal(HostStream::kError)) {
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
    bool writer_closed_said = false;
    settings.next_content = [&, writer_closed_said]() mutable -> LogReader* {
      const FollowedLog::Restart why = followed->TakeRestart();
      if (why == FollowedLog::Restart::kNone) return nullptr;
      // A FIFO's writers may come and go often: that is said once.
      if (!options.quiet && (why == FollowedLog::Restart::kNewContent || !writer_closed_said)) {
        if (progress) progress->Clear();
        WriteMessage(err, why == FollowedLog::Restart::kNewContent
                              ? log_name +
                                    " was truncated or replaced; reading it again from "
                                    "its start"
                              : "the writer of " + log_name +
                                    " closed it; waiting for the next writer, whose records "
                                    "are read as a log of their own");
      }
      writer_closed_said = writer_closed_said || why == FollowedLog::Restart::kNextWriter;
      restarted = std::make_unique<LogReader>(read_from);
      return restarted.get();
    };
    // A log whose file was made at its full size, its tail still zero, is
    // read again at its first all-zero record once that may be written.
    if (decompressor == nullptr) {
      settings.written_over = [&](uint64_t record_offset) -> LogReader* {
        if (!followed->WaitForWrite()) return nullptr;
        restarted = std::make_unique<LogReader>(read_from);
        restarted->SkipTo(record_offset);
        return restarted.get();
      };
    }
  }

  const RunEnd end = RunReport(log, report_out, settings);
  log.StopReadingAhead();
  if (progress) progress->Clear();
#ifdef CALLSIFT_HAVE_SQLITE
  if (database) {
    DatabaseRun run;
    run.log_name = settings.page.log_name;
    run.log_size = file->size();
    run.options = options.options_given;
    int move_error = 0;
    std::string problem;
    if (end.loop.end == LoopEnd::kReadError) {
      problem = "-";  // said below
    } else if (end.loop.end == LoopEnd::kWriteError || !sqlite.Finish(run, end)) {
      problem = sqlite.error();
    } else if (!MoveFileIntoPlace(database_path, options.output_path, move_error)) {
      problem = std::strerror(move_error);
    }
    if (!problem.empty()) RemoveFile(database_path);
    RemoveAtInterrupt({});
    if (!problem.empty() && end.loop.end != LoopEnd::kReadError) {
      WriteMessage(err, "cannot write " + QuotedPath(options.output_path) + ": " + problem +
                            "; no database was written");
      return 1;
    }
  }
#endif
  // Ctrl-C ends a followed log as its end would, with everything complete
  // reported.
  if (end.interrupted && end.loop.end != LoopEnd::kWriteError) return 0;
  switch (end.loop.end) {
    case LoopEnd::kEndOfLog:
      if (const std::string note = OffsetBeyondEndNote(options, end, source.size(), offset_reached);
          !note.empty() && !options.quiet) {
        WriteMessage(err, note);
      }
      // Bytes after the last record, too few to make one.
      if (const std::string note = RunEndNote(end); !note.empty() && !options.quiet) {
        WriteMessage(err, note);
      }
      return 0;
    case LoopEnd::kUnknownOrdinal:
    case LoopEnd::kRecordCut:
    case LoopEnd::kRecordsDone:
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
  // The report may end in the middle of a line: it is no report to trust.
  const std::string report = options.output_path.empty()
                                 ? std::string("the report")
                                 : "the report in " + QuotedPath(options.output_path);
  if (report_out.error() == EINTR && InterruptRequested()) {
    WriteMessage(err, report + " is incomplete: its reader took no more of it after the interrupt");
    return 1;
  }
  WriteMessage(err, options.output_path.empty()
                        ? CannotWrite("the report", report_out) + "; it is incomplete"
                        : CannotWrite(QuotedPath(options.output_path), report_out) +
                              "; the report in it is incomplete");
  return 1;
}

}  // namespace callsift
