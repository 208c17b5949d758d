/*
 * Runs the argument walker and the text report in process into a StringSink, and runs the real
 * executable in a child process whose standard output and error go to files that are then read
 * back. TempDir gives each run its own directory, removed when it goes out of scope. Paths stay
 * UTF-8 strings and become std::filesystem paths only through u8string, so non-ASCII names behave
 * the same on every host. On Windows the child is started with CreateProcessW and inheritable
 * handles; elsewhere it is started with fork and execv.
 */
#include "test_support.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include "decode/arg_walk.h"
#include "decode/call_log.h"
#include "driver/run_report.h"
#include "host/host_io.h"
#include "output/report_line.h"
#include "output/text_output.h"

namespace callsift {

WalkOutput RenderArgs(std::span<const ArgDescriptor> descriptors, const Bytes& args,
                      const LogBuilder& side_blocks, bool strings_only) {
  StringSink sink;
  ReportLine line(sink);
  MemorySource source(side_blocks.bytes());
  LogReader log(source, 3);  // a tiny block exercises refills inside words
  BlockBuffers blocks;
  WalkState state{log, blocks};
  // The template argument picks the output form, so the same walk is rendered either in
  // strings-only form or in full form.
  if (strings_only) {
    TextOutput<true> text(line);
    WalkArguments(state, text, descriptors, args.data());
  } else {
    TextOutput<false> text(line);
    WalkArguments(state, text, descriptors, args.data());
  }
  WalkOutput output;
  output.text = std::string(line.Line());
  output.string_seen = line.string_seen;
  output.log_ended = state.log_ended;
  // The reader's offset after the walk is how many bytes of `side_blocks` the walk consumed,
  // refills included.
  output.side_bytes_read = static_cast<size_t>(log.offset());
  return output;
}

std::string ReportOf(const std::vector<uint8_t>& log_bytes, bool strings_only, size_t block_size) {
  StringSink sink;
  ReportLine line(sink);
  MemorySource source(log_bytes);
  LogReader log(source, block_size);
  RunTextReport(log, line, strings_only);
  // The whole report is taken from the sink, not from `line`, which holds only the line being
  // built.
  return sink.text;
}

std::filesystem::path PathFromUtf8(const std::string& utf8) {
  // Going through u8string makes the bytes count as UTF-8 rather than the host's narrow code page.
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8FromPath(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

TempDir::TempDir() {
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  std::random_device random;
  // create_directory gives false when the name is already taken, so a clash just draws another
  // random name; after 100 clashes the constructor throws.
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[32];
    std::snprintf(name, sizeof name, "callsift-test-%08x", static_cast<unsigned>(random()));
    std::error_code error;
    if (std::filesystem::create_directory(base / name, error)) {
      path_ = Utf8FromPath(base / name);
      return;
    }
  }
  throw std::runtime_error("cannot make a temporary directory");
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(PathFromUtf8(path_), ignored);
}

std::string TempDir::Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
  const std::string file = path_ + "/" + name;
  std::ofstream out(PathFromUtf8(file), std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return file;
}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream in(PathFromUtf8(path), std::ios::binary);
  // A file that cannot be opened reads as an empty vector, so callers can read an output path the
  // child never wrote to.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string WithHostLineEnds(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '\n') {
      out += kTextLineEnd;
    } else {
      out += c;
    }
  }
  return out;
}

namespace {

// `text` with each of the host's line ends turned into LF.
std::string WithLfLineEnds(const std::string& text) {
  std::string out;
  // Matches the whole line end at each position: with CR LF, "a\r\nb" becomes "a\nb", while a lone
  // CR is kept.
  for (size_t i = 0; i < text.size();) {
    if (text.compare(i, kTextLineEnd.size(), kTextLineEnd) == 0) {
      out += '\n';
      i += kTextLineEnd.size();
    } else {
      out += text[i++];
    }
  }
  return out;
}

#ifdef _WIN32

// Quotes one argument so that the C runtime's command line parser gives it
// back unchanged: backslashes count only in front of a double quote.
std::wstring QuotedArgument(const std::wstring& arg) {
  // An empty argument must still be quoted, or it would vanish from the command line.
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
  std::wstring quoted = L"\"";
  size_t backslashes = 0;
  for (const wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are doubled, plus one more, only when a quote follows: for a\"b the three
    // backslashes give the quoted text "a\\\"b".
    quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    quoted += c;
    backslashes = 0;
  }
  quoted.append(2 * backslashes, L'\\');
  return quoted + L"\"";
}

// callsift.exe sits beside the test program.
std::wstring CallsiftExePath() {
  std::wstring path(32768, L'\0');
  // The buffer is large enough for the longest extended path, and it is cut to the length that
  // GetModuleFileNameW returns.
  path.resize(::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
  return (std::filesystem::path(path).parent_path() / L"callsift.exe").wstring();
}

HANDLE InheritableFile(const std::string& utf8_path, DWORD access, DWORD disposition) {
  // The handle must be inheritable, because CreateProcessW passes it on only with bInheritHandles
  // TRUE.
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return ::CreateFileW(WideFromUtf8(utf8_path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       &inherit, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

int RunWithOutputTo(const std::vector<std::string>& args, const std::string& in_path,
                    const std::string& out_path, const std::string& err_path) {
  const std::wstring exe = CallsiftExePath();
  std::wstring command = QuotedArgument(exe);
  for (const std::string& arg : args) command += L" " + QuotedArgument(WideFromUtf8(arg));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput =
      InheritableFile(in_path.empty() ? "NUL" : in_path, GENERIC_READ, OPEN_EXISTING);
  // The read end is closed at once, so every write the child makes to its standard output fails.
  if (out_path == kClosedPipe) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE reading = INVALID_HANDLE_VALUE;
    if (!::CreatePipe(&reading, &startup.hStdOutput, &inherit, 0)) {
      startup.hStdOutput = INVALID_HANDLE_VALUE;
    }
    ::CloseHandle(reading);
  } else {
    startup.hStdOutput = InheritableFile(out_path, GENERIC_WRITE, CREATE_ALWAYS);
  }
  startup.hStdError = InheritableFile(err_path, GENERIC_WRITE, CREATE_ALWAYS);
  PROCESS_INFORMATION process{};
  // 127 remains when the process cannot start, the same status as the POSIX child's _exit(127).
  DWORD exit_code = 127;
  if (::CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                       &startup, &process)) {
    ::WaitForSingleObject(process.hProcess, INFINITE);
    ::GetExitCodeProcess(process.hProcess, &exit_code);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
  } else {
    // Said where the test looks for callsift's own messages.
    const std::string message =
        "cannot start callsift.exe: error " + std::to_string(::GetLastError()) + "\n";
    DWORD written = 0;
    ::WriteFile(startup.hStdError, message.data(), static_cast<DWORD>(message.size()), &written,
                nullptr);
  }
  // These are the parent's copies; the child holds its own inherited ones.
  for (HANDLE handle : {startup.hStdInput, startup.hStdOutput, startup.hStdError}) {
    if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
  }
  return static_cast<int>(exit_code);
}

#else

int RunWithOutputTo(const std::vector<std::string>& args, const std::string& in_path,
                    const std::string& out_path, const std::string& err_path) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (!in_path.empty()) ::dup2(::open(in_path.c_str(), O_RDONLY), 0);
    // O_TRUNC makes a reused output path start empty, so no bytes from an earlier run are left
    // behind.
    const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(out, 1);
    ::dup2(err, 2);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(CALLSIFT_EXE));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(CALLSIFT_EXE, argv.data());
    ::_exit(127);
  }
  int wait_status = 0;
  ::waitpid(pid, &wait_status, 0);
  // The status is encoded as a shell does: the exit code, or 128 plus the signal number, so
  // SIGKILL gives 137.
  return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
}

#endif

}  // namespace

ExeRun RunCallsiftExe(const std::vector<std::string>& args, const std::string& stdout_path,
                      const std::string& stdin_path) {
  TempDir dir;
  const std::string out_path = stdout_path.empty() ? dir.path() + "/out" : stdout_path;
  const std::string err_path = dir.path() + "/err";
  ExeRun run;
  run.status = RunWithOutputTo(args, stdin_path, out_path, err_path);
  // A caller-given output path is not read back, so `out` and `raw_out` stay empty in that case.
  const std::vector<uint8_t> out =
      stdout_path.empty() ? ReadFileBytes(out_path) : std::vector<uint8_t>();
  const std::vector<uint8_t> err = ReadFileBytes(err_path);
  run.raw_out.assign(out.begin(), out.end());
  // `out` has LF line ends so that tests can compare it across hosts, while `raw_out` keeps the
  // exact bytes written.
  run.out = WithLfLineEnds(run.raw_out);
  run.err.assign(err.begin(), err.end());
  return run;
}

}  // namespace callsift
