// What callsift needs from the system it runs on: the log file, the standard
// streams, and the line end of a text report. One implementation per host
// (host_io_posix.cc, host_io_windows.cc); the build picks one. Paths are
// UTF-8 everywhere inside callsift.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "decode/byte_source.h"
#include "output/output_sink.h"

namespace callsift {

// Opens the log at `utf8_path` for binary reading. On failure returns null
// and sets `error` to an errno value; a directory is refused with EISDIR.
std::unique_ptr<ByteSource> OpenLogFile(const std::string& utf8_path, int& error);

// Standard input in binary mode. It seeks when it is a file on disk.
std::unique_ptr<ByteSource> OpenStandardInput();

// Standard output and standard error in binary mode, retrying short writes:
// the bytes arrive as written, line ends included.
OutputSink& StandardOutput();
OutputSink& StandardError();

enum class HostStream { kInput, kOutput, kError };
// Whether the stream is a terminal (on Windows, a console).
bool IsTerminal(HostStream stream);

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
