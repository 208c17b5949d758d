// What callsift and callsift-diff take alike on their command lines: the
// rows of the options both list, the reading of --decompress's value, and
// the two lines on a command line that was refused.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "cli/option_table.h"
#include "output/output_sink.h"

namespace callsift {

// The rows both programs list. -h, -V and -q are the same letters in both;
// --no-progress and --decompress have long names only, under the id each
// program gives them.
inline constexpr OptionInfo kHelpOption = {"help", 'h', nullptr, OptionValue::kNone,
                                           "write this help and stop"};
inline constexpr OptionInfo kVersionOption = {"version", 'V', nullptr, OptionValue::kNone,
                                              "write the version and stop"};
inline constexpr OptionInfo kQuietOption = {"quiet", 'q', nullptr, OptionValue::kNone,
                                            "write no notes; errors are still written"};
constexpr OptionInfo NoProgressOption(int id) {
  return {"no-progress", id, nullptr, OptionValue::kNone, "do not show the progress line"};
}
constexpr OptionInfo DecompressOption(int id) {
  return {"decompress", id, "WHEN", OptionValue::kRequired,
          "auto (the default) reads gzip and zstd logs as the\n"
          "logs they hold; never reads every log as it is"};
}

// --decompress's value: sets `decompress` and gives an empty string, or
// gives the problem with it.
std::string ReadDecompressValue(std::string_view value, bool& decompress);

// Reads the value of --html-records: a decimal count of records, 0 for all.
// The problem in a line, or empty when the value is good.
std::string ReadRecordCount(std::string_view text, uint64_t& count);

// "PROGRAM: MESSAGE" and the line that points to --help, on standard error,
// for a command line that was refused (the run then ends with status 2).
void WriteCommandLineError(OutputSink& err, std::string_view program, std::string_view message);

}  // namespace callsift
