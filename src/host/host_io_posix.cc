// The host layer on Linux and other POSIX systems: file descriptors.
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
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

#include "decode/run_spool.h"
#include "host/database_file.h"
#include "host/host_io.h"
#include "host/rest_of_line.h"

namespace callsift {

namespace {

static_assert(sizeof(off_t) >= 8, "logs over 4 GiB need 64-bit file offsets");

// Set by the handler of SIGINT and SIGTERM once CatchInterrupts has run.
std::atomic<int> interrupt_requested{0};

// The thread in a write to the report, if any: a signal taken by another
// thread is passed on to it once, so that a write that waits for the
// report's reader ends too.
std::atomic<bool> report_write_waiting{false};
std::atomic<pthread_t> report_writer{};
std::atomic<int> interrupt_passed_on{0};
static_assert(std::atomic<bool>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);

// Keeps errno as the code that the signal interrupted left it.
class KeptErrno {
 public:
  KeptErrno() : errno_(errno) {}
  ~KeptErrno() { errno = errno_; }
  KeptErrno(const KeptErrno&) = delete;
  KeptErrno& operator=(const KeptErrno&) = delete;

 private:
  int errno_;
};

extern "C" void NoteInterrupt(int signal_number) {
  const KeptErrno kept;
  interrupt_requested = 1;
  int not_passed_on = 0;
  if (report_write_waiting.load() &&
      interrupt_passed_on.compare_exchange_strong(not_passed_on, 1)) {
    ::pthread_kill(report_writer.load(), signal_number);
  }
}

// After an interrupt, how long a write to the report waits for its reader.
constexpr int kWriteAfterInterruptMilliseconds = 1000;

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

// Opens a log for reading; fails with EISDIR for a directory. Without
// waiting, the descriptor is left non-blocking: a FIFO then opens at once,
// before it has a writer, and its reads give EAGAIN instead of waiting.
int OpenForReading(const std::string& path, int& error, bool waiting = true) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | (waiting ? 0 : O_NONBLOCK));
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

// Where an open descriptor leads.
StreamTarget TargetOfDescriptor(int fd) {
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

// A growing log file, read to its end again and again. See FollowedLog.
class FollowedFile : public FollowedLog {
 public:
  static constexpr int kPollMilliseconds = 200;

  FollowedFile(std::string path, int fd, InputWaitHook* wait_hook)
      : path_(std::move(path)), wait_hook_(wait_hook) {
#ifdef __linux__
    // Change notices wake the wait at once; the polling stays, for a file
    // replaced under the same name and for file systems without notices.
    notices_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
#endif
    TakeFile(fd);
    if (notices_ >= 0 && !Watch()) {
      ::close(notices_);
      notices_ = -1;
    }
  }
  ~FollowedFile() override {
    ::close(fd_);
    if (notices_ >= 0) ::close(notices_);
  }
  FollowedFile(const FollowedFile&) = delete;
  FollowedFile& operator=(const FollowedFile&) = delete;

  const FileIdentity& identity() const { return identity_; }

  ptrdiff_t Read(uint8_t* buffer, size_t size) override {
    if (size > SSIZE_MAX) size = SSIZE_MAX;
    for (;;) {
      const ssize_t got = ::read(fd_, buffer, size);
      if (got > 0) {
        offset_ += static_cast<uint64_t>(got);
        read_to_ = offset_;
        return got;
      }
      if (got < 0 && errno == EINTR) continue;
      // A FIFO or a device that has nothing yet says EAGAIN.
      if (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
        error_ = errno;
        return -1;
      }
      if (!following_ || interrupt_requested != 0 || output_gone_) return 0;
      if (got == 0 && fifo_ && read_to_ > 0) {
        // Its writer closed it: the next writer's bytes are new content.
        if (!ReopenFifo()) return -1;
        restart_ = Restart::kNextWriter;
        return 0;
      }
      const int started = StartedAgain();
      if (started < 0) return -1;
      if (started > 0) return 0;
      if (wait_hook_ != nullptr && wait_hook_->MillisecondsUntilFlush() >= 0) wait_hook_->Flush();
      if (!WaitForChange()) return -1;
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
  Restart TakeRestart() override { return std::exchange(restart_, Restart::kNone); }
  void StopFollowing() override { following_ = false; }
  bool WaitForWrite() override {
    if (!following_ || interrupt_requested != 0 || output_gone_) return false;
    if (wait_hook_ != nullptr && wait_hook_->MillisecondsUntilFlush() >= 0) wait_hook_->Flush();
    return WaitForChange() && interrupt_requested == 0 && !output_gone_;
  }
  void WatchOutput(const OutputSink& report) override;

 private:
  // Reads `fd` from now on, a fresh open of the log's name.
  void TakeFile(int fd) {
    fd_ = fd;
    struct stat info {};
    if (::fstat(fd_, &info) == 0) {
      identity_ = IdentityOf(info);
      last_size_ = static_cast<uint64_t>(info.st_size);
      fifo_ = S_ISFIFO(info.st_mode);
      regular_ = S_ISREG(info.st_mode);
    }
    offset_ = 0;
    read_to_ = 0;
    Watch();
  }

  // Asks for change notices on the log's name, for the file it leads to now.
  bool Watch() {
#ifdef __linux__
    return notices_ >= 0 && ::inotify_add_watch(notices_, path_.c_str(),
                                                IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE) >= 0;
#else
    return false;
#endif
  }

  // Opens the FIFO again, to wait for its next writer: a FIFO whose writer
  // is gone would otherwise be ready for reading, at its end, at every wait.
  bool ReopenFifo() {
    int error = 0;
    const int fd = OpenForReading(path_, error, false);
    if (fd < 0) {
      error_ = error;
      return false;
    }
    ::close(fd_);
    TakeFile(fd);
    return true;
  }

  // At the end of the file: 1 when it shrank or another file took its name,
  // in which case reading starts again at the start of the content; 0 when
  // neither; -1 when the name now leads to what the first open would have
  // refused, such as a directory.
  int StartedAgain() {
    struct stat info {};
    if (::fstat(fd_, &info) == 0) {
      // Smaller than it was, or than what was read of it; a start offset
      // past the end is not a shrink.
      const uint64_t size = static_cast<uint64_t>(info.st_size);
      const bool shrank = regular_ && (size < last_size_ || size < read_to_);
      last_size_ = size;
      if (shrank) {
        ::lseek(fd_, 0, SEEK_SET);
        offset_ = 0;
        read_to_ = 0;
        restart_ = Restart::kNewContent;
        return 1;
      }
    }
    // A name that is gone for now may come back: keep waiting.
    if (::stat(path_.c_str(), &info) != 0 || IdentityOf(info).SameAs(identity_)) return 0;
    int error = 0;
    const int fd = OpenForReading(path_, error, false);
    if (fd < 0) {
      if (error != EISDIR) return 0;
      error_ = error;
      return -1;
    }
    ::close(fd_);
    TakeFile(fd);
    restart_ = Restart::kNewContent;
    return 1;
  }

  // Waits for a change notice, bytes in a FIFO or device, the report's
  // reader going, or the next poll. A signal ends the wait early. False when
  // a FIFO could not be opened again.
  bool WaitForChange() {
    pollfd watched[3];
    nfds_t count = 0;
    const nfds_t notice = notices_ >= 0 ? count++ : count;
    if (notices_ >= 0) watched[notice] = {notices_, POLLIN, 0};
    const nfds_t input = !regular_ ? count++ : count;
    if (!regular_) watched[input] = {fd_, POLLIN, 0};
    const nfds_t output = output_fd_ >= 0 ? count++ : count;
    if (output_fd_ >= 0) watched[output] = {output_fd_, 0, 0};
    if (::poll(watched, count, kPollMilliseconds) <= 0) return true;
    if (notices_ >= 0 && watched[notice].revents != 0) {
      alignas(inotify_event) char events[4096];
      while (::read(notices_, events, sizeof events) > 0) {
      }
    }
    if (output_fd_ >= 0 && (watched[output].revents & (POLLERR | POLLHUP)) != 0) {
      output_gone_ = true;
    }
    // A writer came and went without a byte: wait for the next.
    if (!regular_ && fifo_ && (watched[input].revents & (POLLHUP | POLLIN)) == POLLHUP) {
      return ReopenFifo();
    }
    return true;
  }

  std::string path_;
  int fd_ = -1;
  InputWaitHook* wait_hook_;
  FileIdentity identity_;
  bool fifo_ = false;
  bool regular_ = true;
  uint64_t offset_ = 0;     // of the next read in the current content
  uint64_t read_to_ = 0;    // the end of what reads gave
  uint64_t last_size_ = 0;  // the file's size when last looked at
  int notices_ = -1;
  int output_fd_ = -1;  // the report's descriptor, watched for its reader going
  bool output_gone_ = false;
  bool following_ = true;
  Restart restart_ = Restart::kNone;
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

// The file an interrupt removes (RemoveAtInterrupt): read by the handler
// only while `armed` is set, and changed only while it is clear.
char interrupt_removal[4096];
volatile std::sig_atomic_t interrupt_removal_armed = 0;

// Writes the text, then ends callsift as the signal's default would. Safe in
// a signal handler.
void EndByInterrupt(int signal_number) {
  if (interrupt_removal_armed != 0) ::unlink(interrupt_removal);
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
  const KeptErrno kept;
  // The signal passed on below only ends the report's write that waits.
  int passed_on = 1;
  if (::pthread_equal(::pthread_self(), report_writer.load()) &&
      interrupt_passed_on.compare_exchange_strong(passed_on, 2)) {
    return;
  }
  if (interrupt_waiting.exchange(signal_number) == 0 && writes_under_way.load() > 0) {
    // A write to the report that waits for its reader, in another thread,
    // is ended too: the writes under way then end within moments.
    int not_passed_on = 0;
    if (report_write_waiting.load() && !::pthread_equal(::pthread_self(), report_writer.load()) &&
        interrupt_passed_on.compare_exchange_strong(not_passed_on, 1)) {
      ::pthread_kill(report_writer.load(), signal_number);
    }
    return;
  }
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

// Writes to an open file descriptor, retrying short writes. A sink for the
// report lets an interrupt end a write that waits for the reader.
class FdSink : public OutputSink {
 public:
  explicit FdSink(int fd, bool owned = false, bool report = true)
      : fd_(fd), owned_(owned), report_(report) {}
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
      const bool ending = interrupt_waiting.load() != 0;
      if (ending && (size = RestOfLine(data, size, at_line_start_)) == 0) break;
      size_t chunk = size > SSIZE_MAX ? SSIZE_MAX : size;
      if (report_ && (ending || interrupt_requested != 0)) {
        // Once interrupted, only what the reader takes within moments is
        // written, a little at a time, so that no write can wait long.
        pollfd ready{fd_, POLLOUT, 0};
        if (::poll(&ready, 1, kWriteAfterInterruptMilliseconds) <= 0 ||
            (ready.revents & POLLOUT) == 0) {
          error_ = (ready.revents & POLLERR) != 0 ? EPIPE : EINTR;
          return false;
        }
        chunk = std::min<size_t>(chunk, PIPE_BUF);
      }
      if (report_) {
        report_writer.store(::pthread_self());
        report_write_waiting.store(true);
      }
      const ssize_t written = ::write(fd_, data, chunk);
      const int write_error = errno;
      if (report_) report_write_waiting.store(false);
      if (written < 0) {
        if (write_error == EINTR) continue;
        error_ = write_error;
        return false;
      }
      data += written;
      size -= static_cast<size_t>(written);
      if (written > 0) at_line_start_ = data[-1] == '\n';
    }
    return true;
  }
  int error() const override { return error_; }
  int fd() const { return fd_; }

 private:
  int fd_;
  bool owned_;
  bool report_;
  int error_ = 0;
  bool at_line_start_ = true;
};

void FollowedFile::WatchOutput(const OutputSink& report) {
  if (const auto* sink = dynamic_cast<const FdSink*>(&report)) output_fd_ = sink->fd();
}

void TakeOverInterrupts() {
  for (const int signal_number : {SIGINT, SIGTERM}) {
    struct sigaction old {};
    if (::sigaction(signal_number, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a write that waits for its reader ends, so that an
    // interrupt that waits for the writes under way is not kept waiting.
    action.sa_flags = 0;
    ::sigaction(signal_number, &action, nullptr);
  }
}

}  // namespace

std::unique_ptr<ByteSource> OpenLogFile(const std::string& utf8_path, int& error,
                                        InputWaitHook* wait_hook, FileIdentity* identity) {
  const int fd = OpenForReading(utf8_path, error);
  if (fd < 0) return nullptr;
  struct stat info {};
  if (identity != nullptr && ::fstat(fd, &info) == 0) *identity = IdentityOf(info);
  return std::make_unique<FdSource>(fd, true, wait_hook);
}

std::unique_ptr<ByteSource> OpenStandardInput(InputWaitHook* wait_hook) {
  return std::make_unique<FdSource>(STDIN_FILENO, false, wait_hook);
}

std::unique_ptr<FollowedLog> OpenFollowedLog(const std::string& utf8_path, int& error,
                                             InputWaitHook* wait_hook, FileIdentity* identity) {
  const int fd = OpenForReading(utf8_path, error, false);
  if (fd < 0) return nullptr;
  auto log = std::make_unique<FollowedFile>(utf8_path, fd, wait_hook);
  if (identity != nullptr) *identity = log->identity();
  return log;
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

FileIdentity IdentityOfStandardInput() {
  struct stat info {};
  if (::fstat(STDIN_FILENO, &info) != 0) return {};
  return IdentityOf(info);
}

ReportFile OpenReportFile(const std::string& utf8_path, std::span<const FileIdentity> logs,
                          int& error) {
  ReportFile report;
  const int fd = ::open(utf8_path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = errno;
    return report;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    error = errno;
    ::close(fd);
    return report;
  }
  const FileIdentity identity = IdentityOf(info);
  if (std::any_of(logs.begin(), logs.end(),
                  [&](const FileIdentity& log) { return identity.SameAs(log); })) {
    ::close(fd);
    report.is_log = true;
    return report;
  }
  if (S_ISREG(info.st_mode) && info.st_size > 0 && ::ftruncate(fd, 0) != 0) {
    error = errno;
    ::close(fd);
    return report;
  }
  report.target = TargetOfDescriptor(fd);
  report.sink = std::make_unique<FdSink>(fd, true);
  return report;
}

OutputSink& StandardOutput() {
  static FdSink sink(STDOUT_FILENO);
  return sink;
}

OutputSink& StandardError() {
  static FdSink sink(STDERR_FILENO, false, false);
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
  return TargetOfDescriptor(stream == HostStream::kInput    ? STDIN_FILENO
                            : stream == HostStream::kOutput ? STDOUT_FILENO
                                                            : STDERR_FILENO);
}

size_t TerminalColumns(HostStream stream) {
  const int fd = stream == HostStream::kInput    ? STDIN_FILENO
                 : stream == HostStream::kOutput ? STDOUT_FILENO
                                                 : STDERR_FILENO;
  struct winsize size {};
  if (::isatty(fd) != 1 || ::ioctl(fd, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

void OpenClosedStandardStreams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    // The lowest free descriptor is the closed one.
    const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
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

std::FILE* OpenSpoolFile() { return std::tmpfile(); }

void RemoveAtInterrupt(const std::string& utf8_path) {
  interrupt_removal_armed = 0;
  if (utf8_path.empty() || utf8_path.size() >= sizeof interrupt_removal) return;
  std::memcpy(interrupt_removal, utf8_path.c_str(), utf8_path.size() + 1);
  interrupt_removal_armed = 1;
}

}  // namespace callsift
