// Which records a run reads, by number: 1 for the first record read from
// where reading starts, every record read counting whether it is shown or
// not. Written as "10000-12000", "5,7,100-" or "-500".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace callsift {

class RecordRanges {
 public:
  // Records `first` to `last`, both counted in; `last` is kOpenEnd for a
  // range that runs to the end of the log.
  struct Range {
    uint64_t first;
    uint64_t last;
  };
  static constexpr uint64_t kOpenEnd = UINT64_MAX;

  // The records from `number` on that all lie in a range, or all lie between
  // ranges: whether they are read for the report, and how many they are.
  // `count` is 0 once `number` lies past the last range: nothing more is
  // read.
  struct Stretch {
    bool inside = false;
    uint64_t count = 0;
  };

  // Reads a comma-separated list of ranges into `ranges`, sorted, with
  // ranges that overlap or touch joined. Gives the problem with `text`, or
  // nothing when it reads.
  static std::string Parse(std::string_view text, RecordRanges& ranges);

  // False for the empty set, which stands for every record.
  bool Limits() const { return !ranges_.empty(); }

  Stretch At(uint64_t number) const;

  const std::vector<Range>& ranges() const { return ranges_; }

 private:
  std::vector<Range> ranges_;
};

}  // namespace callsift
