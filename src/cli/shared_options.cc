/*
 * Reads the values of --html-records and --decompress, giving an empty string on success or the
 * message otherwise, and writes the two lines for a refused command line.
 */
#include "cli/shared_options.h"

namespace callsift {

std::string ReadRecordCount(std::string_view text, uint64_t& count) {
  const std::string problem =
      "--html-records needs a number of records (0 for all), not '" + std::string(text) + "'";
  // At most 19 digits keeps the value below 10^19, under the uint64_t maximum, so the loop cannot
  // overflow; on any problem, count is left unchanged.
  if (text.empty() || text.size() > 19) return problem;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return problem;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  count = value;
  return {};
}

std::string ReadDecompressValue(std::string_view value, bool& decompress) {
  if (value != "auto" && value != "never") {
    return "unknown --decompress value '" + std::string(value) + "' (auto or never)";
  }
  // Only "auto" sets true; "never" sets false.
  decompress = value == "auto";
  return {};
}

void WriteCommandLineError(OutputSink& err, std::string_view program, std::string_view message) {
  std::string text;
  text.append(program).append(": ").append(message).append("\n");
  text.append("Try '").append(program).append(" --help'.\n");
  err.Write(text.data(), text.size());
}

}  // namespace callsift
