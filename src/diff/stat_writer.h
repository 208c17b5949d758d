// The --stat output: for each call whose count of records differs, its count
// in OLD, its count in NEW and the difference, the largest differences first,
// with a bar of '+' and '-', and a line of totals; nothing for logs that
// agree.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "diff/diff_op.h"
#include "diff/diff_text.h"
#include "output/output_sink.h"
#include "tables/call_catalogue.h"

namespace callsift::diff {

class StatWriter : public DiffWriter {
 public:
  StatWriter(OutputSink& out, const Colors& colors, std::string_view line_end)
      : out_(out), colors_(colors), line_end_(line_end) {}
  bool Take(DiffOp& op) override;
  bool Finish() override;

  // The text Finish writes.
  std::string Text() const;

 private:
  struct Counts {
    uint64_t old_count = 0;
    uint64_t new_count = 0;
  };
  OutputSink& out_;
  Colors colors_;
  std::string_view line_end_;
  std::array<Counts, kCallCount + 1> calls_{};
  uint64_t old_total_ = 0;
  uint64_t new_total_ = 0;
  bool differ_ = false;  // a record was deleted, inserted or changed
};

}  // namespace callsift::diff
