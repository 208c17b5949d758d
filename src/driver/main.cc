#include <span>

#include "driver/callsift.h"
#include "output/output_sink.h"

int main(int argc, char** argv) {
  callsift::FdSink out(1);
  callsift::FdSink err(2);
  const std::span<const char* const> args(argv + 1, static_cast<size_t>(argc > 0 ? argc - 1 : 0));
  return callsift::RunCallsift(args, out, err);
}
