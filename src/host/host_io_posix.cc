// The host layer on Linux and other POSIX systems: file descriptors.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "host/host_io.h"

namespace callsift {

namespace {

static_assert(sizeof(off_t) >= 8, "logs over 4 GiB need 64-bit file offsets");

// Reads an open file descriptor, which it closes when it owns it.
class FdSource : public ByteSource {
 public:
  FdSource(int fd, bool owned) : fd_(fd), owned_(owned) {}
  ~FdSource() override {
    if (owned_) ::close(fd_);
  }
  FdSource(const FdSource&) = delete;
  FdSource& operator=(const FdSource&) = delete;

  ptrdiff_t Read(uint8_t* buffer, size_t size) override {
    if (size > SSIZE_MAX) size = SSIZE_MAX;
    for (;;) {
      const ssize_t got = ::read(fd_, buffer, size);
      if (got >= 0) return got;
      if (errno == EINTR) continue;
      error_ = errno;
      return -1;
    }
  }
  bool Seek(uint64_t offset) override {
    return offset <= static_cast<uint64_t>(INT64_MAX) &&
           ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) >= 0;
  }
  int error() const override { return error_; }
  std::optional<uint64_t> size() const override {
    struct stat info {};
    if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return static_cast<uint64_t>(info.st_size);
  }

 private:
  int fd_;
  bool owned_;
  int error_ = 0;
};

// Writes to an open file descriptor, retrying short writes.
class FdSink : public OutputSink {
 public:
  explicit FdSink(int fd) : fd_(fd) {}
  bool Write(const char* data, size_t size) override {
    if (error_ != 0) return false;
    while (size > 0) {
      const ssize_t written = ::write(fd_, data, size > SSIZE_MAX ? SSIZE_MAX : size);
      if (written < 0) {
        if (errno == EINTR) continue;
        error_ = errno;
        return false;
      }
      data += written;
      size -= static_cast<size_t>(written);
    }
    return true;
  }
  int error() const override { return error_; }

 private:
  int fd_;
  int error_ = 0;
};

}  // namespace

std::unique_ptr<ByteSource> OpenLogFile(const std::string& utf8_path, int& error) {
  const int fd = ::open(utf8_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = errno;
    return nullptr;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    error = S_ISDIR(info.st_mode) ? EISDIR : errno;
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<FdSource>(fd, true);
}

std::unique_ptr<ByteSource> OpenStandardInput() {
  return std::make_unique<FdSource>(STDIN_FILENO, false);
}

OutputSink& StandardOutput() {
  static FdSink sink(STDOUT_FILENO);
  return sink;
}

OutputSink& StandardError() {
  static FdSink sink(STDERR_FILENO);
  return sink;
}

bool IsTerminal(HostStream stream) {
  switch (stream) {
    case HostStream::kInput:
      return ::isatty(STDIN_FILENO) == 1;
    case HostStream::kOutput:
      return ::isatty(STDOUT_FILENO) == 1;
    case HostStream::kError:
      return ::isatty(STDERR_FILENO) == 1;
  }
  return false;
}

}  // namespace callsift
