// The host layer on Linux and other POSIX systems: file descriptors.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/inotify.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <string>
#include <utility>

#include "host/host_io.h"

namespace callsift {

namespace {

static_assert(sizeof(off_t) >= 8, "logs over 4 GiB need 64-bit file offsets");

// Set by the handler of SIGINT and SIGTERM once CatchInterrupts has run.
volatile std::sig_atomic_t interrupt_requested = 0;

extern "C" void NoteInterrupt(int) { interrupt_requested = 1; }

// Before a read of `fd` that would wait, lets `hook` show the output it
// holds: at once when it is due, or once the input has stayed idle until it
// is due.
void BeforeWait(int fd, InputWaitHook& hook) {
  pollfd ready{fd, POLLIN, 0};
  if (::poll(&ready, 1, 0) != 0) return;  // bytes (or the end) are there
  const int due_in = hook.MillisecondsUntilFlush();
  if (due_in < 0) return;
  if (due_in > 0 && ::poll(&ready, 1, due_in) != 0) return;
  hook.Flush();
}

// Reads an open file descriptor, which it closes when it owns it.
class FdSource : public ByteSource {
 public:
  FdSource(int fd, bool owned, InputWaitHook* wait_hook = nullptr) : fd_(fd), owned_(owned) {
    struct stat info {};
    // A regular file never waits.
    if (wait_hook != nullptr && ::fstat(fd, &info) == 0 && !S_ISREG(info.st_mode)) {
      wait_hook_ = wait_hook;
    }
  }
  ~FdSource() override {
    if (owned_) ::close(fd_);
  }
  FdSource(const FdSource&) = delete;
  FdSource& operator=(const FdSource&) = delete;

  ptrdiff_t Read(uint8_t* buffer, size_t size) override {
    if (size > SSIZE_MAX) size = SSIZE_MAX;
    if (wait_hook_ != nullptr) BeforeWait(fd_, *wait_hook_);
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
  InputWaitHook* wait_hook_ = nullptr;
  int error_ = 0;
};

FileIdentity IdentityOf(const struct stat& info) {
  return {true, static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
}

// A growing log file, read to its end again and again. See FollowedLog.
class FollowedFile : public FollowedLog {
 public:
  static constexpr int kPollMilliseconds = 200;

  FollowedFile(std::string path, int fd, InputWaitHook* wait_hook)
      : path_(std::move(path)), fd_(fd), wait_hook_(wait_hook) {
    struct stat info {};
    if (::fstat(fd_, &info) == 0) {
      identity_ = IdentityOf(info);
      last_size_ = static_cast<uint64_t>(info.st_size);
    }
#ifdef __linux__
    // Change notices wake the wait at once; the polling stays, for a file
    // replaced under the same name and for file systems without notices.
    notices_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (notices_ >= 0 &&
        ::inotify_add_watch(notices_, path_.c_str(), IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE) < 0) {
      ::close(notices_);
      notices_ = -1;
    }
#endif
  }
  ~FollowedFile() override {
    ::close(fd_);
    if (notices_ >= 0) ::close(notices_);
  }
  FollowedFile(const FollowedFile&) = delete;
  FollowedFile& operator=(const FollowedFile&) = delete;

  ptrdiff_t Read(uint8_t* buffer, size_t size) override {
    if (size > SSIZE_MAX) size = SSIZE_MAX;
    for (;;) {
      const ssize_t got = ::read(fd_, buffer, size);
      if (got > 0) {
        offset_ += static_cast<uint64_t>(got);
        read_to_ = offset_;
        return got;
      }
      if (got < 0 && errno != EINTR) {
        error_ = errno;
        return -1;
      }
      if (got < 0) continue;
      if (!following_ || interrupt_requested != 0) return 0;
      if (StartedAgain()) return 0;
      if (wait_hook_ != nullptr && wait_hook_->MillisecondsUntilFlush() >= 0) wait_hook_->Flush();
      WaitForChange();
    }
  }
  bool Seek(uint64_t offset) override {
    if (offset > static_cast<uint64_t>(INT64_MAX) ||
        ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) {
      return false;
    }
    offset_ = offset;
    return true;
  }
  int error() const override { return error_; }
  // The size keeps changing: the rest of a followed log is never counted.
  std::optional<uint64_t> size() const override { return std::nullopt; }
  bool TakeRestart() override {
    const bool restarted = restarted_;
    restarted_ = false;
    return restarted;
  }
  void StopFollowing() override { following_ = false; }

 private:
  // At the end of the file: whether it shrank or another file took its
  // name, in which case reading starts again at the start of the content.
  bool StartedAgain() {
    struct stat info {};
    if (::fstat(fd_, &info) == 0) {
      // Smaller than it was, or than what was read of it; a start offset
      // past the end is not a shrink.
      const uint64_t size = static_cast<uint64_t>(info.st_size);
      const bool shrank = size < last_size_ || size < read_to_;
      last_size_ = size;
      if (shrank) {
        ::lseek(fd_, 0, SEEK_SET);
        offset_ = 0;
        read_to_ = 0;
        restarted_ = true;
        return true;
      }
    }
    // A name that is gone for now may come back: keep waiting.
    if (::stat(path_.c_str(), &info) != 0 || IdentityOf(info).SameAs(identity_)) return false;
    const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    ::close(fd_);
    fd_ = fd;
    if (::fstat(fd_, &info) == 0) {
      identity_ = IdentityOf(info);
      last_size_ = static_cast<uint64_t>(info.st_size);
    }
#ifdef __linux__
    if (notices_ >= 0) {
      ::inotify_add_watch(notices_, path_.c_str(), IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE);
    }
#endif
    offset_ = 0;
    read_to_ = 0;
    restarted_ = true;
    return true;
  }

  // Waits for a change notice or the next poll. A signal ends the wait early.
  void WaitForChange() {
    if (notices_ < 0) {
      ::poll(nullptr, 0, kPollMilliseconds);
      return;
    }
    pollfd notice{notices_, POLLIN, 0};
    if (::poll(&notice, 1, kPollMilliseconds) > 0) {
      alignas(inotify_event) char events[4096];
      while (::read(notices_, events, sizeof events) > 0) {
      }
    }
  }

  std::string path_;
  int fd_;
  InputWaitHook* wait_hook_;
  FileIdentity identity_;
  uint64_t offset_ = 0;     // of the next read in the current content
  uint64_t read_to_ = 0;    // the end of what reads gave
  uint64_t last_size_ = 0;  // the file's size when last looked at
  int notices_ = -1;
  bool following_ = true;
  bool restarted_ = false;
  int error_ = 0;
};

// The text an interrupt writes; the handler reads it only while `armed` is
// set, and it is changed only while `armed` is clear.
char interrupt_text[64];
volatile std::sig_atomic_t interrupt_text_size = 0;
volatile std::sig_atomic_t interrupt_armed = 0;

// An interrupt that came while output was being written waits for the
// writes under way, so that the output ends where a write of whole lines
// ends, not in the middle of one: the signal that came, and the writes under
// way.
std::atomic<int> interrupt_waiting{0};
std::atomic<int> writes_under_way{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler uses them");

// Writes the text, then ends callsift as the signal's default would. Safe in
// a signal handler.
void EndByInterrupt(int signal_number) {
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
  // In the handler the signal is blocked; it arrives again, with its default
  // action, once the handler returns. Elsewhere it arrives at once.
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

// Ends callsift at once, or once the writes under way are done. A second
// interrupt does not wait.
extern "C" void OnInterrupt(int signal_number) {
  if (interrupt_waiting.exchange(signal_number) == 0 && writes_under_way.load() > 0) return;
  EndByInterrupt(signal_number);
}

// Counts one write under way for as long as it lives; the last one to end
// after an interrupt ends callsift.
class WriteUnderWay {
 public:
  WriteUnderWay() { writes_under_way.fetch_add(1); }
  ~WriteUnderWay() {
    if (writes_under_way.fetch_sub(1) == 1) {
      if (const int signal_number = interrupt_waiting.load(); signal_number != 0) {
        EndByInterrupt(signal_number);
      }
    }
  }
  WriteUnderWay(const WriteUnderWay&) = delete;
  WriteUnderWay& operator=(const WriteUnderWay&) = delete;
};

// What is left to write of `size` bytes at `data` once an interrupt is
// waiting: the rest of the line that the bytes before them began, nothing
// at the start of a line.
size_t RestOfLine(const char* data, size_t size, bool at_line_start) {
  if (at_line_start) return 0;
  const void* line_end = std::memchr(data, '\n', size);
  return line_end == nullptr ? size
                             : static_cast<size_t>(static_cast<const char*>(line_end) - data) + 1;
}

// Writes to an open file descriptor, retrying short writes.
class FdSink : public OutputSink {
 public:
  explicit FdSink(int fd, bool owned = false) : fd_(fd), owned_(owned) {}
  ~FdSink() override {
    if (owned_) ::close(fd_);
  }
  FdSink(const FdSink&) = delete;
  FdSink& operator=(const FdSink&) = delete;
  // Every write starts at the start of a line, or goes on with the line
  // that the last one left open. Once an interrupt is waiting, only the rest
  // of that line is written, and callsift then ends.
  bool Write(const char* data, size_t size) override {
    if (error_ != 0) return false;
    const WriteUnderWay under_way;
    while (size > 0) {
      if (interrupt_waiting.load() != 0 && (size = RestOfLine(data, size, at_line_start_)) == 0) {
        break;
      }
      const ssize_t written = ::write(fd_, data, size > SSIZE_MAX ? SSIZE_MAX : size);
      if (written < 0) {
        if (errno == EINTR) continue;
        error_ = errno;
        return false;
      }
      data += written;
      size -= static_cast<size_t>(written);
      if (written > 0) at_line_start_ = data[-1] == '\n';
    }
    return true;
  }
  int error() const override { return error_; }

 private:
  int fd_;
  bool owned_;
  int error_ = 0;
  bool at_line_start_ = true;
};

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

// Opens a log for reading; fails with EISDIR for a directory.
int OpenForReading(const std::string& path, int& error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = errno;
    return -1;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    error = S_ISDIR(info.st_mode) ? EISDIR : errno;
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

std::unique_ptr<ByteSource> OpenLogFile(const std::string& utf8_path, int& error,
                                        InputWaitHook* wait_hook) {
  const int fd = OpenForReading(utf8_path, error);
  if (fd < 0) return nullptr;
  return std::make_unique<FdSource>(fd, true, wait_hook);
}

std::unique_ptr<ByteSource> OpenStandardInput(InputWaitHook* wait_hook) {
  return std::make_unique<FdSource>(STDIN_FILENO, false, wait_hook);
}

std::unique_ptr<FollowedLog> OpenFollowedLog(const std::string& utf8_path, int& error,
                                             InputWaitHook* wait_hook) {
  const int fd = OpenForReading(utf8_path, error);
  if (fd < 0) return nullptr;
  return std::make_unique<FollowedFile>(utf8_path, fd, wait_hook);
}

void CatchInterrupts() {
  struct sigaction action {};
  action.sa_handler = NoteInterrupt;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a wait in progress ends, so that the interrupt is seen.
  action.sa_flags = 0;
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
}

bool InterruptRequested() { return interrupt_requested != 0; }

FileIdentity IdentityOfPath(const std::string& utf8_path) {
  struct stat info {};
  if (::stat(utf8_path.c_str(), &info) != 0) return {};
  return IdentityOf(info);
}

FileIdentity IdentityOfStandardInput() {
  struct stat info {};
  if (::fstat(STDIN_FILENO, &info) != 0) return {};
  return IdentityOf(info);
}

std::unique_ptr<OutputSink> CreateOutputFile(const std::string& utf8_path, int& error) {
  const int fd = ::open(utf8_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = errno;
    return nullptr;
  }
  return std::make_unique<FdSink>(fd, true);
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
