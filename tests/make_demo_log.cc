// Writes the sample logs:
//   make_demo_log samples/demo.calllog
//   make_demo_log --every-call samples/every-call.calllog
#include <cstdio>
#include <cstring>

#include "demo_log.h"
#include "every_call_log.h"

int main(int argc, char** argv) {
  // The flag counts only as the first of exactly two arguments; with one argument, even
  // "--every-call" is taken as the output path.
  const bool every_call = argc == 3 && std::strcmp(argv[1], "--every-call") == 0;
  if (argc != 2 && !every_call) {
    std::fprintf(stderr, "usage: make_demo_log [--every-call] OUTPUT\n");
    return 2;
  }
  const char* path = argv[argc - 1];
  const std::vector<uint8_t> log =
      every_call ? callsift::BuildEveryCallLog() : callsift::BuildDemoLog();
  std::FILE* out = std::fopen(path, "wb");
  // The chain skips writing when fopen fails, and checking fclose catches errors that appear only
  // when buffered bytes are flushed.
  if (!out || std::fwrite(log.data(), 1, log.size(), out) != log.size() || std::fclose(out) != 0) {
    std::perror(path);
    return 1;
  }
  return 0;
}
