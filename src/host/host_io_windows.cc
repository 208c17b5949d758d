// The host layer on Windows: wide-character paths, the log read through a C
// runtime descriptor in binary mode, standard streams written straight to
// their handles, and the console's own UTF-16 output.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "decode/run_spool.h"
#include "host/host_io.h"
#include "host/rest_of_line.h"
#include "host/utf8_text.h"

namespace callsift {

std::string Utf8FromWide(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int wide_size = static_cast<int>(std::min<size_t>(wide.size(), INT_MAX));
  const int size =
      ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_size, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_size, utf8.data(), size, nullptr, nullptr);
  return utf8;
}

std::wstring WideFromUtf8(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int utf8_size = static_cast<int>(std::min<size_t>(utf8.size(), INT_MAX));
  const int size = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), utf8_size, nullptr, 0);
  std::wstring wide(static_cast<size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), utf8_size, wide.data(), size);
  return wide;
}

namespace {

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != INVALID_HANDLE_VALUE && handle != nullptr && ::GetConsoleMode(handle, &mode);
}

// Reads a C runtime descriptor in binary mode, which it closes when it owns
// it. Only a file on disk seeks: the runtime's seek on a pipe or a console
// does not fail reliably.
// Set once CatchInterrupts' handler saw Ctrl-C, Ctrl-Break or a close.
volatile LONG interrupt_requested = 0;

BOOL WINAPI NoteInterrupt(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
      ::InterlockedExchange(&interrupt_requested, 1);
      return TRUE;
    default:
      return FALSE;
  }
}

// Whether a pipe holds bytes to read, or has ended (which a read then says).
bool PipeReady(HANDLE pipe) {
  DWORD available = 0;
  return !::PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) || available > 0;
}

// Before a read of `pipe` that would wait, lets `hook` show the output it
// holds: at once when it is due, or once the pipe has stayed idle until it
// is due. Windows has no wait on an anonymous pipe with a time limit, so the
// pipe is looked at every few milliseconds meanwhile.
void BeforeWait(HANDLE pipe, InputWaitHook& hook) {
  if (PipeReady(pipe)) return;
  int due_in = hook.MillisecondsUntilFlush();
  if (due_in < 0) return;
  while (due_in > 0) {
    const int step = due_in < 5 ? due_in : 5;
    ::Sleep(static_cast<DWORD>(step));
    if (PipeReady(pipe)) return;
    due_in -= step;
  }
  hook.Flush();
}

class CrtSource : public ByteSource {
 public:
  CrtSource(int fd, bool owned, InputWaitHook* wait_hook = nullptr)
      : fd_(fd),
        owned_(owned),
        seekable_(::GetFileType(HandleOf(fd)) == FILE_TYPE_DISK),
        wait_hook_(::GetFileType(HandleOf(fd)) == FILE_TYPE_PIPE ? wait_hook : nullptr) {}
  ~CrtSource() override {
    if (owned_) ::_close(fd_);
  }
  CrtSource(const CrtSource&) = delete;
  CrtSource& operator=(const CrtSource&) = delete;

  ptrdiff_t Read(uint8_t* buffer, size_t size) override {
    if (wait_hook_ != nullptr) BeforeWait(HandleOf(fd_), *wait_hook_);
    const int got = ::_read(fd_, buffer, static_cast<unsigned>(std::min<size_t>(size, INT_MAX)));
    if (got >= 0) return got;
    error_ = errno;
    return -1;
  }
  bool Seek(uint64_t offset) override {
    return seekable_ && offset <= static_cast<uint64_t>(INT64_MAX) &&
           ::_lseeki64(fd_, static_cast<__int64>(offset), SEEK_SET) >= 0;
  }
  int error() const override { return error_; }
  std::optional<uint64_t> size() const override {
    struct _stati64 info {};
    if (::_fstati64(fd_, &info) != 0 || (info.st_mode & _S_IFMT) != _S_IFREG) return std::nullopt;
    return static_cast<uint64_t>(info.st_size);
  }

 private:
  int fd_;
  bool owned_;
  bool seekable_;
  InputWaitHook* wait_hook_;
  int error_ = 0;
};

FileIdentity IdentityOfHandle(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr ||
      !::GetFileInformationByHandle(handle, &info)) {
    return {};
  }
  return {true, info.dwVolumeSerialNumber,
          uint64_t{info.nFileIndexHigh} << 32 | uint64_t{info.nFileIndexLow}};
}

// Opens a file for reading with every kind of sharing, so that the program
// writing a followed log may also rename or replace it.
HANDLE OpenShared(const std::wstring& path, DWORD flags = FILE_ATTRIBUTE_NORMAL) {
  return ::CreateFileW(path.c_str(), GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, flags, nullptr);
}

// The errno that a failed open stands for.
int ErrnoOfOpenError(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
      return EACCES;
    case ERROR_DISK_FULL:
      return ENOSPC;
    default:
      return EIO;
  }
}

// A growing log file, read to its end again and again; it is polled, as
// Windows has no cheap change notice for one file. See FollowedLog.
class FollowedFile : public FollowedLog {
 public:
  static constexpr DWORD kPollMilliseconds = 200;

  FollowedFile(std::wstring path, HANDLE handle, InputWaitHook* wait_hook)
      : path_(std::move(path)),
        handle_(handle),
        identity_(IdentityOfHandle(handle)),
        wait_hook_(wait_hook),
        last_size_(SizeOf(handle)) {}
  ~FollowedFile() override { ::CloseHandle(handle_); }
  FollowedFile(const FollowedFile&) = delete;
  FollowedFile& operator=(const FollowedFile&) = delete;

  ptrdiff_t Read(uint8_t* buffer, size_t size) override {
    for (;;) {
      DWORD got = 0;
      const DWORD chunk = static_cast<DWORD>(std::min<size_t>(size, DWORD{1} << 30));
      if (!::ReadFile(handle_, buffer, chunk, &got, nullptr)) {
        error_ = EIO;
        return -1;
      }
      if (got > 0) {
        offset_ += got;
        read_to_ = offset_;
        return static_cast<ptrdiff_t>(got);
      }
      if (!following_ || InterruptRequested()) return 0;
      const int started = StartedAgain();
      if (started < 0) return -1;
      if (started > 0) return 0;
      if (wait_hook_ != nullptr && wait_hook_->MillisecondsUntilFlush() >= 0) wait_hook_->Flush();
      Wait();
    }
  }
  bool Seek(uint64_t offset) override {
    LARGE_INTEGER to{};
    to.QuadPart = static_cast<LONGLONG>(std::min<uint64_t>(offset, INT64_MAX));
    if (offset > static_cast<uint64_t>(INT64_MAX) ||
        !::SetFilePointerEx(handle_, to, nullptr, FILE_BEGIN)) {
      return false;
    }
    offset_ = offset;
    return true;
  }
  int error() const override { return error_; }
  std::optional<uint64_t> size() const override { return std::nullopt; }
  Restart TakeRestart() override { return std::exchange(restart_, Restart::kNone); }
  void StopFollowing() override { following_ = false; }
  bool WaitForWrite() override {
    if (!following_ || InterruptRequested()) return false;
    if (wait_hook_ != nullptr && wait_hook_->MillisecondsUntilFlush() >= 0) wait_hook_->Flush();
    Wait();
    return !InterruptRequested();
  }
  // A console or a pipe is not watched: a reader that is gone fails the
  // next write.
  void WatchOutput(const OutputSink&) override {}
  const FileIdentity& identity() const { return identity_; }

 private:
  void Wait() {
    for (DWORD waited = 0; waited < kPollMilliseconds && !InterruptRequested(); waited += 20) {
      ::Sleep(20);
    }
  }

  static uint64_t SizeOf(HANDLE handle) {
    LARGE_INTEGER size{};
    return ::GetFileSizeEx(handle, &size) ? static_cast<uint64_t>(size.QuadPart) : 0;
  }

  // 1 when the file shrank or another file took its name, 0 when neither,
  // -1 when the name now leads to a folder, which the first open refuses.
  int StartedAgain() {
    // Smaller than it was, or than what was read of it; a start offset past
    // the end is not a shrink.
    const uint64_t size = SizeOf(handle_);
    const bool shrank = size < last_size_ || size < read_to_;
    last_size_ = size;
    if (shrank) {
      Seek(0);
      read_to_ = 0;
      restart_ = Restart::kNewContent;
      return 1;
    }
    HANDLE named = OpenShared(path_);
    if (named == INVALID_HANDLE_VALUE) {
      const DWORD attributes = ::GetFileAttributesW(path_.c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        error_ = EISDIR;
        return -1;
      }
      return 0;  // gone for now: keep waiting
    }
    if (IdentityOfHandle(named).SameAs(identity_)) {
      ::CloseHandle(named);
      return 0;
    }
    if (::GetFileType(named) != FILE_TYPE_DISK) {
      // Only a file on disk is followed; a pipe's open or read could wait.
      ::CloseHandle(named);
      return 0;
    }
    ::CloseHandle(handle_);
    handle_ = named;
    identity_ = IdentityOfHandle(handle_);
    last_size_ = SizeOf(handle_);
    offset_ = 0;
    read_to_ = 0;
    restart_ = Restart::kNewContent;
    return 1;
  }

  std::wstring path_;
  HANDLE handle_;
  FileIdentity identity_;
  InputWaitHook* wait_hook_;
  uint64_t last_size_;  // the file's size when last looked at
  uint64_t offset_ = 0;
  uint64_t read_to_ = 0;  // the end of what reads gave
  bool following_ = true;
  Restart restart_ = Restart::kNone;
  int error_ = 0;
};

// The errno that a failed write to a file or pipe stands for.
int ErrnoOfWriteError(DWORD error) {
  switch (error) {
    case ERROR_NO_DATA:  // the reading end of the pipe is closed
    case ERROR_BROKEN_PIPE:
    case ERROR_PIPE_NOT_CONNECTED:
      return EPIPE;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_INVALID_HANDLE:
      return EBADF;
    default:
      return EIO;
  }
}

// An interrupt waits for the writes under way, so that the output ends
// where a write of whole lines ends, not in the middle of one.
std::atomic<bool> interrupt_waiting{false};
std::atomic<int> writes_under_way{0};

// Counts one write under way for as long as it lives.
class WriteUnderWay {
 public:
  WriteUnderWay() { writes_under_way.fetch_add(1); }
  ~WriteUnderWay() { writes_under_way.fetch_sub(1); }
  WriteUnderWay(const WriteUnderWay&) = delete;
  WriteUnderWay& operator=(const WriteUnderWay&) = delete;
};

// Writes bytes to standard output or standard error as they are, straight
// to the handle, so that no runtime text mode comes between. A console is the
// exception: it shows text, so the UTF-8 goes to it as UTF-16, which leaves
// the console's code page alone.
class StandardSink : public OutputSink {
 public:
  explicit StandardSink(DWORD which)
      : handle_(::GetStdHandle(which)), console_(IsConsole(handle_)) {}
  // A file of the sink's own, which it closes.
  explicit StandardSink(HANDLE file) : handle_(file), console_(false), owned_(true) {}
  ~StandardSink() override {
    if (owned_) ::CloseHandle(handle_);
  }
  StandardSink(const StandardSink&) = delete;
  StandardSink& operator=(const StandardSink&) = delete;
  // Every write starts at the start of a line, or goes on with the line
  // that the last one left open. Once an interrupt is waiting, only the rest
  // of that line is written.
  bool Write(const char* data, size_t size) override {
    if (error_ != 0) return false;
    const WriteUnderWay under_way;
    if (interrupt_waiting.load()) size = RestOfLine(data, size, at_line_start_);
    if (size == 0) return true;
    const bool written = console_ ? WriteConsoleText(data, size) : WriteBytes(data, size);
    if (written) at_line_start_ = data[size - 1] == '\n';
    return written;
  }
  int error() const override { return error_; }

 private:
  bool WriteBytes(const char* data, size_t size) {
    while (size > 0) {
      DWORD written = 0;
      const DWORD chunk = static_cast<DWORD>(std::min<size_t>(size, DWORD{1} << 30));
      if (!::WriteFile(handle_, data, chunk, &written, nullptr)) {
        error_ = ErrnoOfWriteError(::GetLastError());
        return false;
      }
      if (written == 0) {
        error_ = EIO;
        return false;
      }
      data += written;
      size -= written;
    }
    return true;
  }

  // A character whose bytes are split over two writes waits for the rest.
  // The text is converted and written a piece at a time: a conversion takes
  // at most INT_MAX bytes, and a piece keeps the UTF-16 copy small.
  bool WriteConsoleText(const char* data, size_t size) {
    constexpr size_t kPiece = size_t{1} << 20;
    while (size > 0 || !pending_.empty()) {
      const size_t take = std::min(size, kPiece);
      pending_.append(data, take);
      data += take;
      size -= take;
      const size_t whole = Utf8LengthBeforeUnfinishedSequence(pending_);
      if (whole == 0) break;  // an unfinished character: its rest comes later
      if (!WriteConsoleWide(WideFromUtf8(std::string_view(pending_).substr(0, whole)))) {
        return false;
      }
      pending_.erase(0, whole);
    }
    return true;
  }

  bool WriteConsoleWide(const std::wstring& wide) {
    const wchar_t* from = wide.data();
    size_t left = wide.size();
    while (left > 0) {
      DWORD written = 0;
      const DWORD chunk = static_cast<DWORD>(std::min<size_t>(left, 16384));
      if (!::WriteConsoleW(handle_, from, chunk, &written, nullptr) || written == 0) {
        error_ = EIO;
        return false;
      }
      from += written;
      left -= written;
    }
    return true;
  }

  HANDLE handle_;
  bool console_;
  bool owned_ = false;
  std::string pending_;
  int error_ = 0;
  bool at_line_start_ = true;
};

// The text an interrupt writes; the handler reads it only while `armed` is
// set, and it is changed only while `armed` is clear.
char interrupt_text[64];
std::atomic<size_t> interrupt_text_size{0};
std::atomic<bool> interrupt_armed{false};

// Runs on a thread of its own when Ctrl-C or Ctrl-Break is pressed: writes
// the text and hands the event on, to the handler that ends the program.
BOOL WINAPI OnConsoleInterrupt(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  // The writes under way end their lines first; a second interrupt, or a
  // reader that takes nothing for two seconds, does not wait.
  if (!interrupt_waiting.exchange(true)) {
    for (int waited = 0; waited < 2000 && writes_under_way.load() > 0; waited += 10) ::Sleep(10);
  }
  if (interrupt_armed.load()) {
    const std::string_view text(interrupt_text, interrupt_text_size.load());
    const HANDLE handle = ::GetStdHandle(STD_ERROR_HANDLE);
    DWORD written = 0;
    if (IsConsole(handle)) {
      const std::wstring wide = WideFromUtf8(text);
      ::WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    } else if (handle != INVALID_HANDLE_VALUE && handle != nullptr) {
      ::WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    }
  }
  return FALSE;
}

}  // namespace

std::unique_ptr<ByteSource> OpenLogFile(const std::string& utf8_path, int& error,
                                        InputWaitHook* wait_hook, FileIdentity* identity) {
  const std::wstring path = WideFromUtf8(utf8_path);
  const int fd = ::_wopen(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  if (fd < 0) {
    error = errno;
    // Windows refuses to open a directory as a file with "access denied".
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (error == EACCES && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      error = EISDIR;
    }
    return nullptr;
  }
  struct _stati64 info {};
  if (::_fstati64(fd, &info) != 0 || (info.st_mode & _S_IFMT) == _S_IFDIR) {
    error = (info.st_mode & _S_IFMT) == _S_IFDIR ? EISDIR : errno;
    ::_close(fd);
    return nullptr;
  }
  if (identity != nullptr) *identity = IdentityOfHandle(HandleOf(fd));
  return std::make_unique<CrtSource>(fd, true, wait_hook);
}

std::unique_ptr<ByteSource> OpenStandardInput(InputWaitHook* wait_hook) {
  ::_setmode(0, _O_BINARY);
  return std::make_unique<CrtSource>(0, false, wait_hook);
}

std::unique_ptr<FollowedLog> OpenFollowedLog(const std::string& utf8_path, int& error,
                                             InputWaitHook* wait_hook, FileIdentity* identity) {
  // Opened as OpenLogFile opens it first, for the same errors on a folder.
  std::unique_ptr<ByteSource> check = OpenLogFile(utf8_path, error);
  if (!check) return nullptr;
  check.reset();
  std::wstring path = WideFromUtf8(utf8_path);
  const HANDLE handle = OpenShared(path);
  if (handle == INVALID_HANDLE_VALUE) {
    error = ErrnoOfOpenError(::GetLastError());
    return nullptr;
  }
  auto log = std::make_unique<FollowedFile>(std::move(path), handle, wait_hook);
  if (identity != nullptr) *identity = log->identity();
  return log;
}

void CatchInterrupts() { ::SetConsoleCtrlHandler(NoteInterrupt, TRUE); }

bool InterruptRequested() { return interrupt_requested != 0; }

FileIdentity IdentityOfStandardInput() {
  const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  if (input == INVALID_HANDLE_VALUE || ::GetFileType(input) != FILE_TYPE_DISK) return {};
  return IdentityOfHandle(input);
}

ReportFile OpenReportFile(const std::string& utf8_path, std::span<const FileIdentity> logs,
                          int& error) {
  ReportFile report;
  const std::wstring path = WideFromUtf8(utf8_path);
  // Opened as it is; emptied only once it is known not to be the log.
  const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = ErrnoOfOpenError(::GetLastError());
    // Windows refuses to open a folder as a file with "access denied".
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (error == EACCES && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      error = EISDIR;
    }
    return report;
  }
  const FileIdentity identity = IdentityOfHandle(file);
  if (std::any_of(logs.begin(), logs.end(),
                  [&](const FileIdentity& log) { return identity.SameAs(log); })) {
    ::CloseHandle(file);
    report.is_log = true;
    return report;
  }
  const DWORD type = ::GetFileType(file);
  if (type == FILE_TYPE_DISK && !::SetEndOfFile(file)) {
    error = ErrnoOfWriteError(::GetLastError());
    ::CloseHandle(file);
    return report;
  }
  report.target = IsConsole(file)          ? StreamTarget::kTerminal
                  : type == FILE_TYPE_DISK ? StreamTarget::kFile
                  : type == FILE_TYPE_CHAR ? StreamTarget::kNullDevice
                                           : StreamTarget::kOther;
  report.sink = std::make_unique<StandardSink>(file);
  return report;
}

OutputSink& StandardOutput() {
  static StandardSink sink(STD_OUTPUT_HANDLE);
  return sink;
}

OutputSink& StandardError() {
  static StandardSink sink(STD_ERROR_HANDLE);
  return sink;
}

bool IsTerminal(HostStream stream) {
  switch (stream) {
    case HostStream::kInput:
      return IsConsole(::GetStdHandle(STD_INPUT_HANDLE));
    case HostStream::kOutput:
      return IsConsole(::GetStdHandle(STD_OUTPUT_HANDLE));
    case HostStream::kError:
      return IsConsole(::GetStdHandle(STD_ERROR_HANDLE));
  }
  return false;
}

StreamTarget TargetOf(HostStream stream) {
  const HANDLE handle = ::GetStdHandle(stream == HostStream::kInput    ? STD_INPUT_HANDLE
                                       : stream == HostStream::kOutput ? STD_OUTPUT_HANDLE
                                                                       : STD_ERROR_HANDLE);
  if (IsConsole(handle)) return StreamTarget::kTerminal;
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr) return StreamTarget::kOther;
  switch (::GetFileType(handle)) {
    case FILE_TYPE_DISK:
      return StreamTarget::kFile;
    case FILE_TYPE_CHAR:  // a character device that is no console: NUL
      return StreamTarget::kNullDevice;
    default:
      return StreamTarget::kOther;
  }
}

size_t TerminalColumns(HostStream stream) {
  const HANDLE handle = ::GetStdHandle(stream == HostStream::kInput    ? STD_INPUT_HANDLE
                                       : stream == HostStream::kOutput ? STD_OUTPUT_HANDLE
                                                                       : STD_ERROR_HANDLE);
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!IsConsole(handle) || !::GetConsoleScreenBufferInfo(handle, &info)) return 0;
  // The window's width, not the buffer's, which may be far wider.
  const int columns = info.srWindow.Right - info.srWindow.Left + 1;
  return columns > 0 ? static_cast<size_t>(columns) : 0;
}

// Windows gives a program whose standard handles are closed no handles at
// all, and hands a file the program opens no standard handle's place.
void OpenClosedStandardStreams() {}

void SetInterruptText(std::string_view text) {
  static const bool taken_over = ::SetConsoleCtrlHandler(OnConsoleInterrupt, TRUE) != 0;
  (void)taken_over;
  interrupt_armed.store(false);
  const size_t size = std::min(text.size(), sizeof interrupt_text);
  std::copy_n(text.data(), size, interrupt_text);
  interrupt_text_size.store(size);
  interrupt_armed.store(size > 0);
}

std::FILE* OpenSpoolFile() {
  // A file of its own in the user's temporary folder, deleted on close.
  wchar_t folder[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  wchar_t path[MAX_PATH];
  if (length == 0 || length > MAX_PATH || GetTempFileNameW(folder, L"csl", 0, path) == 0) {
    errno = EACCES;
    return nullptr;
  }
  std::FILE* file = _wfopen(path, L"w+bTD");
  if (file == nullptr) DeleteFileW(path);
  return file;
}

}  // namespace callsift
