// Argument bytes as a raw hexadecimal dump.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "driver/report_line.h"

namespace callsift {

// Every byte in file order, two digits each, with a blank after every fourth
// byte. Gives the number of bytes.
size_t RenderRaw(ReportLine& line, std::span<const uint8_t> bytes);

}  // namespace callsift
