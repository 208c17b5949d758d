// A record's verbose report line and JSON record, written by the text report's and
// JSON Lines' own outputs from the record's values. In the text line, a
// string or raw dump longer than kShownBytes is cut there and followed by
// its full length; JSON keeps up to kKeptBytes and gives "full_length".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "diff/diff_record.h"
#include "diff/record_key.h"
#include "output/json_output.h"
#include "output/output_sink.h"
#include "output/report_line.h"

namespace callsift::diff {

inline constexpr size_t kShownBytes = 256;

// The text put around a marked argument.
struct Marks {
  std::string_view open;
  std::string_view close;
};

class RecordPrinter {
 public:
  explicit RecordPrinter(bool escape_controls = false);

  // The record's report line, without its line end. The arguments at
  // `marked` paths are put between `marks`.
  std::string Line(const DiffRecord& record, const std::vector<ArgPath>& marked = {},
                   const Marks& marks = {});
  // The record as a JSON object, on one line without its line end.
  std::string Json(const DiffRecord& record);

 private:
  StringSink sink_;
  ReportLine line_;
  // Kept from record to record, with the names it has written.
  JsonOutput json_{line_, false};
  bool escape_controls_;
};

}  // namespace callsift::diff
