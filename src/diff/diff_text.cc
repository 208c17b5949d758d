/*
 * Words the place where two logs first part, for the text writers to print, from the first
 * operation that is not equal.
 */
#include "diff/diff_text.h"

#include "output/run_messages.h"
#include "output/summary_output.h"

namespace callsift::diff {

namespace {

// index counts from 0 and is shown from 1. At the end of a log, only the offset is shown.
std::string PlaceText(const char* side, uint64_t index, uint64_t offset, bool at_end) {
  if (at_end) return std::string(side) + " end of log (offset " + Hex32(offset) + ")";
  return std::string(side) + " record " + GroupedNumber(index + 1) + " (offset " + Hex32(offset) +
         ")";
}

}  // namespace

std::string FirstDifferenceLine(const DiffOp& op) {
  // old_index is taken as the number of records that agree before the difference. When it is 0,
  // the line says the logs differ from the start.
  const uint64_t agree = op.old_index;
  std::string text = agree == 0 ? std::string("logs differ from the start")
                                : "logs agree for the first " + GroupedNumber(agree) +
                                      (agree == 1 ? " record" : " records");
  text += "; first difference at " + PlaceText("OLD", op.old_index, op.old_offset, op.old_at_end) +
          ", " + PlaceText("NEW", op.new_index, op.new_offset, op.new_at_end);
  return text;
}

}  // namespace callsift::diff
