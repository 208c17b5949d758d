// The arguments a program's entry point hands on, after the program's name,
// as UTF-8: Windows gives them in UTF-16 to wmain.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "host/host_io.h"

namespace callsift {

using RunArguments = int (*)(std::span<const char* const> args);

#ifdef _WIN32
inline int RunWithArguments(int argc, wchar_t** argv, RunArguments run) {
  std::vector<std::string> utf8;
  for (int i = 1; i < argc; ++i) utf8.push_back(Utf8FromWide(argv[i]));
  std::vector<const char*> args;
  for (const std::string& arg : utf8) args.push_back(arg.c_str());
  return run(args);
}
#else
inline int RunWithArguments(int argc, char** argv, RunArguments run) {
  return run(std::span<const char* const>(argv + 1, static_cast<size_t>(argc > 0 ? argc - 1 : 0)));
}
#endif

}  // namespace callsift
