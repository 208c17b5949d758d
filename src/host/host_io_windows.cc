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

#include "host/host_io.h"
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
class CrtSource : public ByteSource {
 public:
  CrtSource(int fd, bool owned)
      : fd_(fd), owned_(owned), seekable_(::GetFileType(HandleOf(fd)) == FILE_TYPE_DISK) {}
  ~CrtSource() override {
    if (owned_) ::_close(fd_);
  }
  CrtSource(const CrtSource&) = delete;
  CrtSource& operator=(const CrtSource&) = delete;

  ptrdiff_t Read(uint8_t* buffer, size_t size) override {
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

// Writes bytes to standard output or standard error as they are, straight
// to the handle, so that no runtime text mode comes between. A console is the
// exception: it shows text, so the UTF-8 goes to it as UTF-16, which leaves
// the console's code page alone.
class StandardSink : public OutputSink {
 public:
  explicit StandardSink(DWORD which)
      : handle_(::GetStdHandle(which)), console_(IsConsole(handle_)) {}
  bool Write(const char* data, size_t size) override {
    if (error_ != 0) return false;
    return console_ ? WriteConsoleText(data, size) : WriteBytes(data, size);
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
  bool WriteConsoleText(const char* data, size_t size) {
    pending_.append(data, size);
    const size_t whole = Utf8LengthBeforeUnfinishedSequence(pending_);
    const std::wstring wide = WideFromUtf8(std::string_view(pending_).substr(0, whole));
    pending_.erase(0, whole);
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
  std::string pending_;
  int error_ = 0;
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

std::unique_ptr<ByteSource> OpenLogFile(const std::string& utf8_path, int& error) {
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
  return std::make_unique<CrtSource>(fd, true);
}

std::unique_ptr<ByteSource> OpenStandardInput() {
  ::_setmode(0, _O_BINARY);
  return std::make_unique<CrtSource>(0, false);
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

void SetInterruptText(std::string_view text) {
  static const bool taken_over = ::SetConsoleCtrlHandler(OnConsoleInterrupt, TRUE) != 0;
  (void)taken_over;
  interrupt_armed.store(false);
  const size_t size = std::min(text.size(), sizeof interrupt_text);
  std::copy_n(text.data(), size, interrupt_text);
  interrupt_text_size.store(size);
  interrupt_armed.store(size > 0);
}

}  // namespace callsift
