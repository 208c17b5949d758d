// The file of a database (callsift --format=sqlite), which is written whole
// under a new name beside its place and renamed into place at the end, so
// that a run that fails or is stopped leaves no half-written database under
// the name given, and a file already there as it was. POSIX hosts only.
#pragma once

#include <string>

#include "host/host_io.h"

namespace callsift {

// A new empty file beside `utf8_path`, in the same folder ("NAME.XXXXXX"),
// made with the permissions a new file gets. Gives its name, or an empty
// name with `error` set to an errno value.
std::string CreateFileBeside(const std::string& utf8_path, int& error);

// Whether `utf8_path` names the file `log`.
bool IsFile(const std::string& utf8_path, const FileIdentity& log);

// Writes the file at `from` to its disk and renames it to `to`, in place
// of any file there. False with `error` set to an errno value.
bool MoveFileIntoPlace(const std::string& from, const std::string& to, int& error);

// Removes the file; nothing when there is none.
void RemoveFile(const std::string& utf8_path);

// The file an interrupt removes before callsift ends (see
// SetInterruptText); an empty path removes none. At most 4095 bytes.
void RemoveAtInterrupt(const std::string& utf8_path);

}  // namespace callsift
