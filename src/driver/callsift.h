// One run of callsift, from the command line to the exit status.
#pragma once

#include <span>

#include "output/output_sink.h"

namespace callsift {

// Runs callsift on the arguments that follow the program name, writing the
// report to `out` and messages to `err`. Gives the exit status: 0, 1 when
// the log cannot be opened or read or the report cannot be written, or 2 for
// a command line that cannot be read.
int RunCallsift(std::span<const char* const> args, OutputSink& out, OutputSink& err);

}  // namespace callsift
