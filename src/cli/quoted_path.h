// A log's or report's path as messages on standard error quote it.
#pragma once

#include <string>

namespace callsift {

// The path in single quotes. When standard error is a terminal, its control
// bytes are shown as \xHH, as in the report: a name could hold a sequence
// that drives the terminal.
std::string QuotedPath(const std::string& path);

}  // namespace callsift
