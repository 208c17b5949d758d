// The calls callsift knows, one line each, as --list-calls writes them.
#pragma once

#include <string>
#include <string_view>

#include "decode/call_filter.h"

namespace callsift {

// The calls that `calls` shows, in ordinal order: the ordinal, the name and
// its classes ("%file %io"), in aligned columns, each line ending in
// `line_end`.
std::string CallListText(const CallFilter& calls, std::string_view line_end);

// The same as JSON Lines:
// {"ordinal":190,"call":"NtCreateFile","classes":["file","io"]}.
std::string CallListJson(const CallFilter& calls);

}  // namespace callsift
