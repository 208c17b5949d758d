/*
 * POSIX file helpers for writing a database beside its final path. CreateFileBeside makes a
 * uniquely named file next to the target, MoveFileIntoPlace flushes it to disk and renames it over
 * the target, and RemoveFile discards it. IsFile compares a path's device and inode with a log's
 * identity. Failures report errno values.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "host/database_file.h"

namespace callsift {

std::string CreateFileBeside(const std::string& utf8_path, int& error) {
  std::vector<char> name(utf8_path.begin(), utf8_path.end());
  // mkstemp replaces these six X's in place, so "db" becomes "db." followed by six generated
  // characters.
  for (const char c : std::string_view(".XXXXXX")) name.push_back(c);
  name.push_back('\0');
  const int fd = ::mkstemp(name.data());
  if (fd < 0) {
    error = errno;
    return {};
  }
  // mkstemp makes the file for its owner alone: a database gets what any
  // new file gets.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  ::close(fd);
  return std::string(name.data());
}

bool IsFile(const std::string& utf8_path, const FileIdentity& log) {
  struct stat info {};
  if (::stat(utf8_path.c_str(), &info) != 0) return false;
  FileIdentity identity;
  identity.known = true;
  identity.device = static_cast<uint64_t>(info.st_dev);
  identity.file = static_cast<uint64_t>(info.st_ino);
  // SameAs is false when `log.known` is false, so an unknown log never matches.
  return identity.SameAs(log);
}

bool MoveFileIntoPlace(const std::string& from, const std::string& to, int& error) {
  const int fd = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  // The bytes are forced to disk before the rename, so the name never leads to a file whose
  // content is not yet written.
  if (fd < 0 || ::fsync(fd) != 0) {
    error = errno;
    if (fd >= 0) ::close(fd);
    return false;
  }
  ::close(fd);
  if (::rename(from.c_str(), to.c_str()) != 0) {
    error = errno;
    return false;
  }
  return true;
}

void RemoveFile(const std::string& utf8_path) { ::unlink(utf8_path.c_str()); }

}  // namespace callsift
