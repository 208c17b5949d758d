// The host layer on Linux and other POSIX systems: file descriptors.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>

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

// The text an interrupt writes; the handler reads it only while `armed` is
// set, and it is changed only while `armed` is clear.
char interrupt_text[64];
volatile std::sig_atomic_t interrupt_text_size = 0;
volatile std::sig_atomic_t interrupt_armed = 0;

// Writes the text, then ends callsift as the signal's default would.
extern "C" void OnInterrupt(int signal_number) {
  if (interrupt_armed != 0) {
    const char* text = interrupt_text;
    size_t left = static_cast<size_t>(interrupt_text_size);
    while (left > 0) {
      const ssize_t written = ::write(STDERR_FILENO, text, left);
      if (written <= 0 && errno != EINTR) break;
      if (written > 0) {
        text += written;
        left -= static_cast<size_t>(written);
      }
    }
  }
  // The signal is blocked while its handler runs; it arrives again, with its
  // default action, once the handler returns.
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

void TakeOverInterrupts() {
  for (const int signal_number : {SIGINT, SIGTERM}) {
    struct sigaction old {};
    if (::sigaction(signal_number, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(signal_number, &action, nullptr);
  }
}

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

StreamTarget TargetOf(HostStream stream) {
  const int fd = stream == HostStream::kInput    ? STDIN_FILENO
                 : stream == HostStream::kOutput ? STDOUT_FILENO
                                                 : STDERR_FILENO;
  if (::isatty(fd) == 1) return StreamTarget::kTerminal;
  struct stat info {};
  if (::fstat(fd, &info) != 0) return StreamTarget::kOther;
  if (S_ISREG(info.st_mode)) return StreamTarget::kFile;
  struct stat null_device {};
  if (S_ISCHR(info.st_mode) && ::stat("/dev/null", &null_device) == 0 &&
      S_ISCHR(null_device.st_mode) && info.st_rdev == null_device.st_rdev) {
    return StreamTarget::kNullDevice;
  }
  return StreamTarget::kOther;
}

void SetInterruptText(std::string_view text) {
  static const bool taken_over = (TakeOverInterrupts(), true);
  (void)taken_over;
  interrupt_armed = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  const size_t size = std::min(text.size(), sizeof interrupt_text);
  std::copy_n(text.data(), size, interrupt_text);
  interrupt_text_size = static_cast<std::sig_atomic_t>(size);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  interrupt_armed = size > 0 ? 1 : 0;
}

}  // namespace callsift
