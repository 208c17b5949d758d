#include <new>
#include <span>
#include <string_view>

#include "cli/program_arguments.h"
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
int wmain(int argc, wchar_t** argv) { return callsift::RunWithArguments(argc, argv, Run); }
#else
int main(int argc, char** argv) { return callsift::RunWithArguments(argc, argv, Run); }
#endif
