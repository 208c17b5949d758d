// Where the logs part, in words, and the colours: pieces that the text
// writers share. Offsets are written as Hex32 writes them
// (output/run_messages.h).
#pragma once

#include <cstdint>
#include <string>

#include "diff/diff_op.h"

namespace callsift::diff {

// "logs agree for the first 1,199 records; first difference at OLD record
// 1,200 (offset 0x0004F1C0), NEW record 1,200 (offset 0x0004F0A0)", for the
// first operation that is not equal. Record numbers count from 1.
std::string FirstDifferenceLine(const DiffOp& op);

// ANSI colours of the text output.
struct Colors {
  bool on = false;
  const char* Deleted() const { return on ? "\x1b[31m" : ""; }
  const char* Inserted() const { return on ? "\x1b[32m" : ""; }
  const char* Header() const { return on ? "\x1b[36m" : ""; }
  const char* Reset() const { return on ? "\x1b[m" : ""; }
};

}  // namespace callsift::diff
