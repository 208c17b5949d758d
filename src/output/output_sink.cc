/*
 * Writes whole buffers to a file descriptor, and the first failure's errno sticks and fails every
 * later write.
 */
#include "output/output_sink.h"

#include <unistd.h>

#include <cerrno>

namespace callsift {

bool FdSink::Write(const char* data, size_t size) {
  if (error_ != 0) return false;
  while (size > 0) {
    const ssize_t written = ::write(fd_, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      error_ = errno;
      return false;
    }
    // A partial write goes on from there.
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

}  // namespace callsift
