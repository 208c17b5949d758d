#include <new>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "diff/run_diff.h"
#include "host/host_io.h"

namespace {

int Run(std::span<const char* const> args) {
  callsift::OpenClosedStandardStreams();
  try {
    return callsift::diff::RunCallsiftDiff(args, callsift::StandardOutput(),
                                           callsift::StandardError());
  } catch (const std::bad_alloc&) {
    // Trouble like any other: memory is bounded, but the system may have
    // less to give than the bound.
    constexpr std::string_view kMessage = "callsift-diff: out of memory\n";
    callsift::StandardError().Write(kMessage.data(), kMessage.size());
    return 2;
  }
}

}  // namespace

#ifdef _WIN32
// Windows hands over the command line in UTF-16; inside callsift it is UTF-8.
int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> utf8;
  for (int i = 1; i < argc; ++i) utf8.push_back(callsift::Utf8FromWide(argv[i]));
  std::vector<const char*> args;
  for (const std::string& arg : utf8) args.push_back(arg.c_str());
  return Run(args);
}
#else
int main(int argc, char** argv) {
  return Run(std::span<const char* const>(argv + 1, static_cast<size_t>(argc > 0 ? argc - 1 : 0)));
}
#endif
