// What an interrupted write still owes its reader: the rest of the line it
// began, so that the output ends on a whole line. Shared by the hosts' sinks.
#pragma once

#include <cstddef>
#include <cstring>

namespace callsift {

// What is left to write of `size` bytes at `data` once an interrupt is
// waiting: the rest of the line that the bytes before them began, nothing
// at the start of a line.
inline size_t RestOfLine(const char* data, size_t size, bool at_line_start) {
  if (at_line_start) return 0;
  const void* line_end = std::memchr(data, '\n', size);
  return line_end == nullptr ? size
                             : static_cast<size_t>(static_cast<const char*>(line_end) - data) + 1;
}

}  // namespace callsift
