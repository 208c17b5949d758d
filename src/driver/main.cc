/*
 * Entry point for each platform: wmain on Windows and main elsewhere pass their arguments to
 * RunWithArguments along with Run, which prepares the standard streams and runs callsift on
 * standard output and error.
 */
#include <span>

#include "cli/program_arguments.h"
#include "driver/callsift.h"
#include "host/host_io.h"

namespace {

int Run(std::span<const char* const> args) {
  callsift::OpenClosedStandardStreams();
  return callsift::RunCallsift(args, callsift::StandardOutput(), callsift::StandardError());
}

}  // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) { return callsift::RunWithArguments(argc, argv, Run); }
#else
int main(int argc, char** argv) { return callsift::RunWithArguments(argc, argv, Run); }
#endif
