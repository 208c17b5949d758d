// One run of callsift-diff, from the command line to the exit status.
#pragma once

#include <span>

#include "output/output_sink.h"

namespace callsift::diff {

// Compares the logs named by the arguments that follow the program name,
// writing the output to `out` and notes and errors to `err`. Gives the exit
// status: 0 the logs agree, 1 they differ, 2 trouble (a bad command line, a
// log that cannot be opened or read, output that cannot be written).
int RunCallsiftDiff(std::span<const char* const> args, OutputSink& out, OutputSink& err);

}  // namespace callsift::diff
