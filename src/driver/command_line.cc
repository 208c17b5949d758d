#include "driver/command_line.h"

namespace callsift {

namespace {

bool IsScanSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

uint32_t ScanStartOffset(const char* text) {
  const char* p = text;
  while (IsScanSpace(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && HexDigitValue(p[2]) >= 0) p += 2;
  uint32_t value = 0;
  for (int digit; (digit = HexDigitValue(*p)) >= 0; ++p) {
    value = value << 4 | static_cast<uint32_t>(digit);
  }
  return negative ? 0u - value : value;
}

RunOptions ParseCommandLine(std::span<const char* const> args) {
  RunOptions options;
  if (args.empty()) {
    options.show_usage = true;
    return options;
  }
  options.log_path = args[0];
  if (args.size() == 2) options.start_offset = static_cast<int32_t>(ScanStartOffset(args[1]));
  if (args.size() == 3) options.strings_only = true;
  return options;
}

}  // namespace callsift
