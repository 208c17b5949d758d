/*
 * Quotes a path for a message, escaping its bytes through PutEscapedText only when standard error
 * is a terminal, which is checked once, on the first call.
 */
#include "cli/quoted_path.h"

#include "host/host_io.h"
#include "output/text_output.h"

namespace callsift {

std::string QuotedPath(const std::string& path) {
  static const bool escaped = IsTerminal(HostStream::kError);
  if (!escaped) return "'" + path + "'";
  // Room for every byte written as four (\xHH) plus both quotes; the string is trimmed to what was
  // written.
  std::string quoted(4 * path.size() + 2, '\0');
  quoted[0] = '\'';
  char* end = PutEscapedText(quoted.data() + 1, path);
  *end++ = '\'';
  quoted.resize(static_cast<size_t>(end - quoted.data()));
  return quoted;
}

}  // namespace callsift
