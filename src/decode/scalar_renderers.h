// Argument bytes as hexadecimal: fixed-width numbers with "0x", and raw dumps.
// Each renderer gives the number of argument bytes it consumed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "driver/report_line.h"

namespace callsift {

size_t RenderByte(ReportLine& line, const uint8_t* bytes);    // 1
size_t RenderUshort(ReportLine& line, const uint8_t* bytes);  // 2
size_t RenderUlong(ReportLine& line, const uint8_t* bytes);   // 4

// Every byte in file order, two digits each, with a blank after every fourth
// byte. Gives the number of bytes.
size_t RenderRaw(ReportLine& line, std::span<const uint8_t> bytes);

}  // namespace callsift
