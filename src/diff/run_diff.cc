#include "diff/run_diff.h"

#include <algorithm>
#include <chrono>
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
#include "decode/decompressing_source.h"
#include "diff/diff_command_line.h"
#include "diff/diff_text.h"
#include "diff/html_writer.h"
#include "diff/json_writer.h"
#include "diff/log_comparison.h"
#include "diff/record_source.h"
#include "diff/side_by_side_writer.h"
#include "diff/stat_writer.h"
#include "diff/text_writer.h"
#include "host/host_io.h"
#include "output/run_messages.h"
#include "output/summary_output.h"

namespace callsift::diff {

namespace {

void WriteMessage(OutputSink& err, const std::string& message) {
  const std::string text = "callsift-diff: " + message + "\n";
  err.Write(text.data(), text.size());
}

std::string LogName(const char* side, const std::string& path) {
  std::string name = side;
  if (path == "-") return name.append(" (standard input)");
  return name.append(" ").append(QuotedPath(path));
}

// The note on a log that ended other than at its end, if any.
std::optional<std::string> EndNote(const SourceEnd& end) {
  if (end.end == LoopEnd::kRecordCut) return CutRecordNote(end.record_offset, "compared");
  if (end.end != LoopEnd::kUnknownOrdinal) return std::nullopt;
  return UnknownOrdinalNote(end.record_offset, end.ordinal, end.bytes_unread, end.unread_all_zero,
                            "compared");
}

// Where the reading of a log failed, for the message that says so: the
// records before that place were compared, and nothing past it.
std::string FailedAt(const SourceEnd& end) {
  if (end.record_offset == 0) return "; nothing of it was compared";
  return "; it was compared up to the record at offset " + Hex32(end.record_offset) +
         ", where its reading failed";
}

// Why a log that stopped at its first record is no call log.
std::string FirstRecordProblem(const SourceEnd& end) {
  if (end.end == LoopEnd::kRecordCut) {
    return "it ends inside its first record, so there is nothing to compare";
  }
  return "its first record has " + Hex32(end.ordinal) + " where a kernel call ordinal (1 to " +
         std::to_string(kCallCount) + ") belongs";
}

// How the messages on a compressed OLD (side 0) or NEW name it; the
// decompressed log is then read from standard input in its place.
CompressedLogWords CompressedWords(const DiffOptions& options, int side) {
  const std::string& path = side == 0 ? options.old_path : options.new_path;
  const std::string pipe_into = side == 0 ? "callsift-diff - " + options.new_path
                                          : "callsift-diff " + options.old_path + " -";
  return {LogName(side == 0 ? "OLD" : "NEW", path), path, "callsift-diff", pipe_into, "compared"};
}

// The width of a side-by-side row when none is given: on a terminal, what
// COLUMNS says, else the terminal's own; 160 elsewhere.
size_t SideBySideWidth(bool on_terminal) {
  constexpr size_t kWidthElsewhere = 160;
  if (!on_terminal) return kWidthElsewhere;
  size_t width = 0;
  if (const char* columns = std::getenv("COLUMNS"); columns != nullptr) {
    const std::string_view text = columns;
    if (!text.empty() && text.size() <= 6 &&
        std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      width = std::stoul(std::string(text));
    }
  }
  if (width == 0) width = TerminalColumns(HostStream::kOutput);
  if (width == 0) return kWidthElsewhere;
  return std::clamp(width, SideBySideWriter::kMinWidth, SideBySideWriter::kMaxWidth);
}

bool UseColor(ColorWhen when, bool out_on_terminal) {
  if (when != ColorWhen::kAuto) return when == ColorWhen::kAlways;
  const char* no_color = std::getenv("NO_COLOR");
  return out_on_terminal && (no_color == nullptr || *no_color == '\0');
}

}  // namespace

int RunCallsiftDiff(std::span<const char* const> args, OutputSink& standard_out, OutputSink& err) {
  const DiffCommandLine command_line = ParseDiffCommandLine(args);
  if (!command_line.error.empty()) {
    WriteCommandLineError(err, "callsift-diff", command_line.error);
    return 2;
  }
  const DiffOptions& options = command_line.options;
  if (options.show_help || options.show_version) {
    const std::string text = options.show_help ? DiffHelpText() : DiffVersionText();
    if (standard_out.Write(text.data(), text.size())) return 0;
    WriteMessage(
        err,
        std::string("cannot write the ") + (options.show_help ? "help" : "version") + ": " +
            (standard_out.error() != 0 ? std::strerror(standard_out.error()) : "write failed"));
    return 2;
  }

#ifndef CALLSIFT_HAVE_ZLIB
  if (options.format == DiffFormat::kHtml) {
    WriteMessage(err,
                 "--format=html needs zlib, which this callsift-diff was built without; build it "
                 "with zlib (Debian package zlib1g-dev)");
    return 2;
  }
#endif
  std::unique_ptr<ByteSource> files[2];
  const std::string* paths[2] = {&options.old_path, &options.new_path};
  const char* sides[2] = {"OLD", "NEW"};
  FileIdentity identities[2];
  for (int side = 0; side < 2; ++side) {
    int open_error = 0;
    if (*paths[side] == "-") {
      files[side] = OpenStandardInput();
      identities[side] = IdentityOfStandardInput();
    } else {
      files[side] = OpenLogFile(*paths[side], open_error, nullptr, &identities[side]);
    }
    if (!files[side]) {
      WriteMessage(err,
                   "cannot open " + QuotedPath(*paths[side]) + ": " + std::strerror(open_error));
      return 2;
    }
  }
  // A gzip or zstd log is compared as the log it holds, as callsift reports it.
  std::optional<LogInput> inputs[2];
  for (int side = 0; side < 2; ++side) {
    inputs[side].emplace(*files[side], options.decompress);
    if (!inputs[side]->readable()) {
      WriteMessage(
          err, NoDecompressorMessage(CompressedWords(options, side), inputs[side]->compression()));
      return 2;
    }
  }

  // The file of -o is opened once both logs are, as callsift opens its
  // report's: written in place (it may be a pipe or a terminal), and never
  // over either log, whatever name leads to it.
  ReportFile output_file;
  if (!options.output_path.empty()) {
    int create_error = 0;
    output_file = OpenReportFile(options.output_path, identities, create_error);
    if (output_file.is_log) {
      WriteMessage(err, "the output cannot go to " + QuotedPath(options.output_path) +
                            ": it is one of the logs");
      constexpr std::string_view kTryHelp = "Try 'callsift-diff --help'.\n";
      err.Write(kTryHelp.data(), kTryHelp.size());
      return 2;
    }
    if (!output_file.sink) {
      WriteMessage(err, "cannot write " + QuotedPath(options.output_path) + ": " +
                            std::strerror(create_error));
      return 2;
    }
  }
  OutputSink& out = output_file.sink ? *output_file.sink : standard_out;

  // An interrupt ends the run as it would by default, once the writes under
  // way are done, so that the output ends on a whole line.
  SetInterruptText({});
  const bool out_on_terminal = output_file.sink
                                   ? output_file.target == StreamTarget::kTerminal
                                   : &out == &StandardOutput() && IsTerminal(HostStream::kOutput);
  SourceOptions source_options;
  source_options.calls = options.calls;
  source_options.strings_only = options.strings_only;
  source_options.match = options.match;
  source_options.paths = options.paths;
  // The call alone needs no names.
  if (options.rules.mode != CompareMode::kCalls) {
    source_options.handles = options.rules.handles;
    source_options.pointers = options.rules.pointers;
  }

  // Output to a file or a pipe shows how far into OLD the reading is on the
  // terminal of standard error, when there is one.
  uint64_t records_so_far = 0;
  std::optional<ProgressSource> progress;
  if (options.progress && !out_on_terminal && &err == &StandardError() &&
      IsTerminal(HostStream::kError)) {
    progress.emplace(inputs[0]->log(), err, records_so_far, ProgressDelay(), "callsift-diff");
    // An interrupt erases the line.
    progress->WatchErase(SetInterruptText);
    if (const DecompressingSource* decompressor = inputs[0]->decompressor()) {
      progress->ShowFileRead(decompressor->compressed_bytes_read(), files[0]->size());
    }
  }
  RecordSource old_log(progress ? static_cast<ByteSource&>(*progress) : inputs[0]->log(),
                       source_options);
  RecordSource new_log(inputs[1]->log(), source_options);
  old_log.CountRecordsInto(&records_so_far);
  // Log files are read ahead; OLD not under the progress line, which is
  // drawn as its blocks are read.
  if (!progress && files[0]->size().has_value()) old_log.ReadAhead();
  if (files[1]->size().has_value()) new_log.ReadAhead();

  Colors colors;
  colors.on = UseColor(options.color, out_on_terminal);
  const AlignBounds bounds;
  std::unique_ptr<DiffWriter> writer;
  if (options.stat) {
    writer = std::make_unique<StatWriter>(out, colors, kTextLineEnd);
  } else if (options.side_by_side) {
    SideBySideStyle style;
    style.width =
        options.width != 0 ? options.width : SideBySideWidth(out_on_terminal && !output_file.sink);
    style.context = options.context;
    style.colors = colors;
    style.first_only = options.first_only;
    style.line_end = kTextLineEnd;
    style.window_records = bounds.window_records;
    writer = std::make_unique<SideBySideWriter>(out, style);
  } else if (options.format == DiffFormat::kHtml) {
    DiffPageSettings page;
    page.old_name = options.old_path;
    page.new_name = options.new_path;
    page.old_size = files[0]->size();
    page.new_size = files[1]->size();
    page.options = options.options_given;
    page.records = options.html_records;
    page.context = options.context;
    page.window_records = bounds.window_records;
    writer = std::make_unique<HtmlWriter>(out, page);
  } else if (options.format == DiffFormat::kJson) {
    writer = std::make_unique<JsonWriter>(out, options.first_only);
  } else {
    TextStyle style;
    style.context = options.context;
    style.colors = colors;
    style.escape_controls = out_on_terminal;
    style.first_only = options.first_only;
    style.line_end = kTextLineEnd;
    style.window_records = bounds.window_records;
    writer = std::make_unique<TextWriter>(out, style);
  }

  const ComparisonResult result =
      CompareLogs(old_log, new_log, options.rules, *writer, bounds, options.align);
  // What a decompressor met is asked below: no thread reads on meanwhile.
  old_log.StopReadingAhead();
  new_log.StopReadingAhead();
  const bool written = writer->Finish();
  if (progress) progress->Clear();

  int status = result.differ ? 1 : 0;
  const RecordSource* logs[2] = {&old_log, &new_log};
  for (int side = 0; side < 2; ++side) {
    if (!logs[side]->ended()) continue;
    const SourceEnd& end = logs[side]->end();
    const std::string name = LogName(sides[side], *paths[side]);
    if (end.end == LoopEnd::kReadError) {
      const DecompressingSource* const decompressor = inputs[side]->decompressor();
      if (decompressor && decompressor->damage().kind != StreamDamage::Kind::kNone) {
        WriteMessage(err, DamageMessage(CompressedWords(options, side), inputs[side]->compression(),
                                        decompressor->damage()));
      } else {
        WriteMessage(err, "cannot read " + name + ": " + std::strerror(end.error) + FailedAt(end));
      }
      status = 2;
    } else if (logs[side]->StoppedAtFirstRecord()) {
      WriteMessage(err, name + " is not a call log: " + FirstRecordProblem(end));
      status = 2;
    } else if (const std::optional<std::string> note = EndNote(end); note && !options.quiet) {
      WriteMessage(err, name + ": " + *note);
    }
  }
  if (!written) {
    const std::string why = out.error() != 0 ? std::strerror(out.error()) : "write failed";
    WriteMessage(err, options.output_path.empty()
                          ? "cannot write the output: " + why
                          : "cannot write " + QuotedPath(options.output_path) + ": " + why +
                                "; the output in it is incomplete");
    return 2;
  }
  return status;
}

}  // namespace callsift::diff
