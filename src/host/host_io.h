// What callsift needs from the system it runs on: the log file, the standard
// streams, and the line end of a text report. One implementation per host
// (host_io_posix.cc, host_io_windows.cc); the build picks one. Paths are
// UTF-8 everywhere inside callsift.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "decode/byte_source.h"
#include "output/output_sink.h"

namespace callsift {

// Told when a read of a pipe, FIFO or growing log is about to wait for
// bytes, so that the report written so far can be shown before the wait.
class InputWaitHook {
 public:
  virtual ~InputWaitHook() = default;
  // Milliseconds until the output held back is due to be shown, 0 when it
  // is due now; negative when none is held back.
  virtual int MillisecondsUntilFlush() = 0;
  virtual void Flush() = 0;
};

// Which file an open handle or a path is, to tell whether two names are one
// file. `known` is false when the file does not exist or cannot be looked at.
struct FileIdentity {
  bool known = false;
  uint64_t device = 0;  // on Windows, the volume's serial number
  uint64_t file = 0;    // on Windows, the file index
  bool SameAs(const FileIdentity& other) const {
    return known && other.known && device == other.device && file == other.file;
  }
};

// Opens the log at `utf8_path` for binary reading. On failure returns null
// and sets `error` to an errno value; a directory is refused with EISDIR.
// `wait_hook`, when given, is told before a read that would wait. `identity`,
// when given, is set to the identity of the file opened.
std::unique_ptr<ByteSource> OpenLogFile(const std::string& utf8_path, int& error,
                                        InputWaitHook* wait_hook = nullptr,
                                        FileIdentity* identity = nullptr);

// Standard input in binary mode. It seeks when it is a file on disk.
std::unique_ptr<ByteSource> OpenStandardInput(InputWaitHook* wait_hook = nullptr);

// A log file that is still being written. At its end a read waits for it
// to grow, polling a few times a second (and woken at once by the system's
// file change notices where it has them), and gives end-of-file only once
// an interrupt was requested (see CatchInterrupts), StopFollowing was called
// or the reader of the watched output is gone. When the file shrinks or
// another file takes its name, a read gives end-of-file once and TakeRestart
// then says so; reads go on from the start of the new content. A FIFO is
// read writer after writer: when one closes it, a read gives end-of-file
// once, and the next writer's bytes are new content. No open waits, not
// even that of a FIFO without a writer, and a name that turns into a
// directory ends the reading with EISDIR, as the first open would.
class FollowedLog : public ByteSource {
 public:
  enum class Restart {
    kNone,
    kNewContent,  // the file was truncated, or another file took its name
    kNextWriter,  // the writer of a FIFO closed it; the next one's bytes follow
  };
  // Whether reading started again since the last call, and why.
  virtual Restart TakeRestart() = 0;
  // From now on reads end at the file's current end.
  virtual void StopFollowing() = 0;
  // Waits until the file may have been written to (a change notice or the
  // next poll). False, at once, when reads are to end instead.
  virtual bool WaitForWrite() = 0;
  // While it waits, watches `report` too: once its reader is gone (a pipe
  // whose reader closed it, a terminal that hung up), the reads end.
  virtual void WatchOutput(const OutputSink& report) = 0;
};
std::unique_ptr<FollowedLog> OpenFollowedLog(const std::string& utf8_path, int& error,
                                             InputWaitHook* wait_hook = nullptr,
                                             FileIdentity* identity = nullptr);

// From now on Ctrl-C and a termination request (SIGINT and SIGTERM, or the
// console's Ctrl-C and Ctrl-Break) do not end the program but are noted, for
// InterruptRequested. A followed log then ends its reads, and a write to the
// report that its reader does not take within a second fails with EINTR, so
// that a report whose reader stopped reading cannot hold the program.
void CatchInterrupts();
bool InterruptRequested();

// The identity of what standard input has open.
FileIdentity IdentityOfStandardInput();

// Where a stream leads: a terminal (a console), a regular file, the null
// device (/dev/null, NUL), or anything else, such as a pipe or a socket.
enum class StreamTarget { kTerminal, kFile, kNullDevice, kOther };

// The file a report is written to, and where it leads.
struct ReportFile {
  std::unique_ptr<OutputSink> sink;
  StreamTarget target = StreamTarget::kOther;
  bool is_log = false;  // it was the log: nothing was opened
};
// Opens the file at `utf8_path` for the report, creating it when it does not
// exist. An existing file is emptied only once the handle opened is known
// not to be the file `log` (the log's own open handle), and through that
// handle, so that no name changed meanwhile can make the report overwrite
// the log. On failure the sink is null and `error` is set to an errno value.
// Several logs: the report is none of them.
ReportFile OpenReportFile(const std::string& utf8_path, std::span<const FileIdentity> logs,
                          int& error);
inline ReportFile OpenReportFile(const std::string& utf8_path, const FileIdentity& log,
                                 int& error) {
  return OpenReportFile(utf8_path, std::span<const FileIdentity>(&log, 1), error);
}

// Standard output and standard error in binary mode, retrying short writes:
// the bytes arrive as written, line ends included.
OutputSink& StandardOutput();
OutputSink& StandardError();

enum class HostStream { kInput, kOutput, kError };
// Whether the stream is a terminal (on Windows, a console).
bool IsTerminal(HostStream stream);
StreamTarget TargetOf(HostStream stream);
// The width in columns of the terminal (console window) that the stream
// shows on; 0 when it is no terminal or does not say.
size_t TerminalColumns(HostStream stream);

// Opens the null device on each of the standard streams that is closed, so
// that no file the program opens later takes its place and receives what was
// meant for it. Called first thing at start.
void OpenClosedStandardStreams();

// What an interrupt writes to standard error before callsift ends as that
// interrupt ends a program by default: SIGINT and SIGTERM on POSIX systems
// (callsift is then killed by that signal), Ctrl-C and Ctrl-Break at a
// Windows console. At most 64 bytes; empty writes nothing. The first call
// takes the interrupts over, except one that callsift was started to ignore.
// An interrupt then waits for the writes of the standard streams and of
// output files under way, and a write that it catches in the middle of a
// line writes the rest of that line, so that the output ends on a whole
// line; a second interrupt does not wait (nor, on Windows, a reader that
// takes nothing for two seconds).
void SetInterruptText(std::string_view text);

// The line end of a text report on this host.
#ifdef _WIN32
inline constexpr std::string_view kTextLineEnd = "\r\n";
#else
inline constexpr std::string_view kTextLineEnd = "\n";
#endif

#ifdef _WIN32
// Windows hands out command lines and takes paths in UTF-16.
std::string Utf8FromWide(std::wstring_view wide);
std::wstring WideFromUtf8(std::string_view utf8);
#endif

}  // namespace callsift
