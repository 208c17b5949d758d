// A list of calls on the command line: names and decimal ordinals separated
// by commas, or all calls but these after a leading '!'.
#pragma once

#include <string>
#include <string_view>

#include "decode/call_filter.h"

namespace callsift {

// Reads `list`, given to `option` ("--calls"), into `filter`. Gives the
// problem, naming the option, or an empty text when the list reads.
std::string ReadCallList(std::string_view list, std::string_view option, CallFilter& filter);

}  // namespace callsift
