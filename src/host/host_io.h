// What callsift needs from the system it runs on: the log file, the standard
// streams, and the line end of a text report. One implementation per host
// (host_io_posix.cc, host_io_windows.cc); the build picks one. Paths are
// UTF-8 everywhere inside callsift.
#pragma once

#include <cstdint>
#include <memory>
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

// Opens the log at `utf8_path` for binary reading. On failure returns null
// and sets `error` to an errno value; a directory is refused with EISDIR.
// `wait_hook`, when given, is told before a read that would wait.
std::unique_ptr<ByteSource> OpenLogFile(const std::string& utf8_path, int& error,
                                        InputWaitHook* wait_hook = nullptr);

// Standard input in binary mode. It seeks when it is a file on disk.
std::unique_ptr<ByteSource> OpenStandardInput(InputWaitHook* wait_hook = nullptr);

// A log file that is still being written. At its end a read waits for it
// to grow, polling a few times a second (and woken at once by the system's
// file change notices where it has them), and gives end-of-file only once
// an interrupt was requested (see CatchInterrupts) or StopFollowing was
// called. When the file shrinks or another file takes its name, a read gives
// end-of-file once and TakeRestart then says so; reads go on from the start
// of the new content.
class FollowedLog : public ByteSource {
 public:
  // Whether the file was truncated or replaced since the last call.
  virtual bool TakeRestart() = 0;
  // From now on reads end at the file's current end.
  virtual void StopFollowing() = 0;
};
std::unique_ptr<FollowedLog> OpenFollowedLog(const std::string& utf8_path, int& error,
                                             InputWaitHook* wait_hook = nullptr);

// From now on Ctrl-C and a termination request (SIGINT and SIGTERM, or the
// console's Ctrl-C and Ctrl-Break) do not end the program but are noted, for
// InterruptRequested. A followed log then ends its reads.
void CatchInterrupts();
bool InterruptRequested();

// Which file a path or standard input is, to tell whether two names are one
// file. `known` is false when the file does not exist or cannot be looked at.
struct FileIdentity {
  bool known = false;
  uint64_t device = 0;
  uint64_t file = 0;
  bool SameAs(const FileIdentity& other) const {
    return known && other.known && device == other.device && file == other.file;
  }
};
FileIdentity IdentityOfPath(const std::string& utf8_path);
FileIdentity IdentityOfStandardInput();

// Creates the file at `utf8_path`, or empties it, for the report. On failure
// returns null and sets `error` to an errno value.
std::unique_ptr<OutputSink> CreateOutputFile(const std::string& utf8_path, int& error);

// Standard output and standard error in binary mode, retrying short writes:
// the bytes arrive as written, line ends included.
OutputSink& StandardOutput();
OutputSink& StandardError();

enum class HostStream { kInput, kOutput, kError };
// Whether the stream is a terminal (on Windows, a console).
bool IsTerminal(HostStream stream);

// Where a stream leads: a terminal (a console), a regular file, the null
// device (/dev/null, NUL), or anything else, such as a pipe or a socket.
enum class StreamTarget { kTerminal, kFile, kNullDevice, kOther };
StreamTarget TargetOf(HostStream stream);

// What an interrupt writes to standard error before callsift ends as that
// interrupt ends a program by default: SIGINT and SIGTERM on POSIX systems
// (callsift is then killed by that signal), Ctrl-C and Ctrl-Break at a
// Windows console. At most 64 bytes; empty writes nothing. The first call
// takes the interrupts over, except one that callsift was started to ignore.
// On POSIX systems an interrupt then waits for the writes of the standard
// streams and of output files under way, and a write that it catches in
// the middle of a line writes the rest of that line, so that the output ends
// on a whole line; a second interrupt does not wait.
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
