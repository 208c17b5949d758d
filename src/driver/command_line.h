// The command line: which log, from which offset, in which mode.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "decode/call_filter.h"

namespace callsift {

inline constexpr std::string_view kUsageText =
    "Varno's Callsift - Version 2.0\n"
    "Usage: Callsift <filename> [offset (in Hex)] [/STRINGS][>Siftlog.txt]\n";

enum class ReportFormat { kText, kJson };

struct RunOptions {
  bool show_usage = false;  // no arguments: write the usage text and stop
  std::string log_path;
  int32_t start_offset = 0;  // bytes from the start; a negative one reads from the start
  bool strings_only = false;
  ReportFormat format = ReportFormat::kText;
  bool summary = false;
  CallFilter calls;
  bool offsets = false;
  bool quiet = false;
  bool progress = true;
};

// Reads the arguments that follow the program name:
//   none              the usage text
//   LOG               the log from its first byte
//   LOG OFFSET        from a hexadecimal offset
//   LOG ANY ANY       strings-only mode, from the first byte
//   four or more      as LOG alone
RunOptions ParseCommandLine(std::span<const char* const> args);

// Scans a hexadecimal number the way "%lX" does: leading white space, an
// optional sign and "0x", digits of either case up to the first non-digit.
// Only the last eight digits count; no digit at all gives 0.
uint32_t ScanStartOffset(const char* text);

}  // namespace callsift
