#include "test_support.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "decode/arg_walk.h"
#include "decode/call_log.h"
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
  output.side_bytes_read = static_cast<size_t>(log.offset());
  return output;
}

std::string ReportOf(const std::vector<uint8_t>& log_bytes, bool strings_only, size_t block_size) {
  StringSink sink;
  ReportLine line(sink);
  MemorySource source(log_bytes);
  LogReader log(source, block_size);
  RunTextReport(log, line, strings_only);
  return sink.text;
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "callsift-test-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
  const std::string file = path_ + "/" + name;
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return file;
}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

ExeRun RunCallsiftExe(const std::vector<std::string>& args, const std::string& stdout_path) {
  TempDir dir;
  const std::string out_path = stdout_path.empty() ? dir.path() + "/out" : stdout_path;
  const std::string err_path = dir.path() + "/err";
  const pid_t pid = ::fork();
  if (pid == 0) {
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
  ExeRun run;
  int wait_status = 0;
  ::waitpid(pid, &wait_status, 0);
  run.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
  const std::vector<uint8_t> out =
      stdout_path.empty() ? ReadFileBytes(out_path) : std::vector<uint8_t>();
  const std::vector<uint8_t> err = ReadFileBytes(err_path);
  run.out.assign(out.begin(), out.end());
  run.err.assign(err.begin(), err.end());
  return run;
}

}  // namespace callsift
