// Helpers shared by the tests: in-process rendering and runs of the real
// executable on logs written to temporary files.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "log_builder.h"
#include "tables/arg_types.h"

namespace callsift {

// The argument text that a walk over `args` writes, with `side_blocks` as the
// log behind the record. Also reports how many side block bytes were read.
struct WalkOutput {
  std::string text;
  bool string_seen = false;
  bool log_ended = false;
  size_t side_bytes_read = 0;
};
WalkOutput RenderArgs(std::span<const ArgDescriptor> descriptors, const Bytes& args,
                      const LogBuilder& side_blocks = {}, bool strings_only = false);

// The report of a log, run in process. The small default read block makes
// records and words fall across block boundaries.
std::string ReportOf(const std::vector<uint8_t>& log, bool strings_only = false,
                     size_t block_size = 5);

// A file in a fresh temporary directory, removed with it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

struct ExeRun {
  std::string out;      // standard output, its host line ends (CR LF on Windows) turned to LF
  std::string raw_out;  // standard output as written
  std::string err;
  int status = -1;
};
// Runs the callsift executable with `args` (UTF-8) after the program name.
// Standard output goes to `stdout_path` when one is given (and is then not
// captured). Standard input comes from `stdin_path` when one is given.
ExeRun RunCallsiftExe(const std::vector<std::string>& args, const std::string& stdout_path = "",
                      const std::string& stdin_path = "");

#ifdef _WIN32
// A `stdout_path` for RunCallsiftExe that stands for a pipe whose reading end
// is already closed, so that every write to it fails.
inline constexpr char kClosedPipe[] = "<closed pipe>";
#endif

// `text` with each LF turned into the host's line end.
std::string WithHostLineEnds(std::string_view text);

// Paths in the tests are UTF-8 strings, as inside callsift.
std::vector<uint8_t> ReadFileBytes(const std::string& path);
std::filesystem::path PathFromUtf8(const std::string& utf8);
std::string Utf8FromPath(const std::filesystem::path& path);

}  // namespace callsift
