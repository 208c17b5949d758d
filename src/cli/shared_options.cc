#include "cli/shared_options.h"

namespace callsift {

std::string ReadDecompressValue(std::string_view value, bool& decompress) {
  if (value != "auto" && value != "never") {
    return "unknown --decompress value '" + std::string(value) + "' (auto or never)";
  }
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
