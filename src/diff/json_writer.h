// JSON Lines of the operations, one object a line: "equal" with a count,
// "delete", "insert" and "change" with their records and, for a change,
// the paths of the values that differ. See callsift-diff-json.schema.json.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "diff/diff_op.h"
#include "diff/record_print.h"
#include "output/output_sink.h"

namespace callsift::diff {

class JsonWriter : public DiffWriter {
 public:
  // With `first_only`, the operations stop after the first run of
  // operations that are not equal.
  // `printer`, when given, writes the records; the writer makes its own
  // otherwise.
  explicit JsonWriter(OutputSink& out, bool first_only = false, RecordPrinter* printer = nullptr)
      : out_(out),
        own_printer_(printer ? nullptr : std::make_unique<RecordPrinter>()),
        printer_(printer ? *printer : *own_printer_),
        first_only_(first_only) {}
  bool Take(DiffOp& op) override;
  bool Finish() override;

 private:
  void EndEqualRun();
  bool Flush();

  OutputSink& out_;
  std::unique_ptr<RecordPrinter> own_printer_;
  RecordPrinter& printer_;
  std::string buffer_;
  bool first_only_;
  bool edits_seen_ = false;
  bool failed_ = false;
  uint64_t equal_count_ = 0;  // the run of equal records not yet written
  uint64_t equal_old_ = 0;
  uint64_t equal_new_ = 0;
};

// `path` as a JSON array: [6] or [2,"fields",1].
std::string PathJson(const ArgPath& path);

}  // namespace callsift::diff
