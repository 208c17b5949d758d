// Writes the sample log: make_demo_log samples/demo.calllog
#include <cstdio>

#include "demo_log.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_demo_log OUTPUT\n");
    return 2;
  }
  const std::vector<uint8_t> log = callsift::BuildDemoLog();
  std::FILE* out = std::fopen(argv[1], "wb");
  if (!out || std::fwrite(log.data(), 1, log.size(), out) != log.size() || std::fclose(out) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
