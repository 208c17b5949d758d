// The run's shape for the page's activity strip: the records cut into at
// most 1,000 buckets of equal width by record number, with each bucket's
// records counted by call. The total is not known in advance: the width
// starts at one record, and when a record would begin a 1,001st bucket,
// neighbours are merged pairwise and the width doubles. Memory is bounded
// by the thousand buckets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tables/call_catalogue.h"

namespace callsift {

class ActivityBuckets {
 public:
  static constexpr size_t kMaxBuckets = 1000;
  static constexpr size_t kCalls = kCallCount + 1;  // indexed by ordinal


  // Counts a record of `ordinal` (1 to kCallCount) numbered `number` (from
  // 1; numbers never go down).
  void Add(uint64_t number, uint32_t ordinal) {
    uint64_t bucket = (number - 1) / width_;
    while (bucket >= kMaxBuckets) {
      Merge();
      bucket = (number - 1) / width_;
    }
    if (bucket + 1 > used_) {
      used_ = static_cast<size_t>(bucket + 1);
      // Rows are added as the buckets are reached: a short log's strip costs
      // little.
      if (counts_.size() < used_ * kCalls) counts_.resize(used_ * kCalls, 0);
    }
    ++counts_[bucket * kCalls + ordinal];
    last_number_ = number;
  }

  uint64_t width() const { return width_; }
  // Buckets from the first up to the one of the last record counted.
  size_t used() const { return used_; }
  uint64_t last_number() const { return last_number_; }
  // Record numbers of bucket `i`: first and last (the last record counted
  // for the last bucket).
  uint64_t First(size_t i) const { return i * width_ + 1; }
  uint64_t Last(size_t i) const {
    const uint64_t last = (i + 1) * width_;
    return i + 1 == used_ && last > last_number_ ? last_number_ : last;
  }
  uint64_t Count(size_t i, uint32_t ordinal) const { return counts_[i * kCalls + ordinal]; }

 private:
  void Merge();

  std::vector<uint64_t> counts_;  // up to kMaxBuckets rows of kCalls
  uint64_t width_ = 1;
  size_t used_ = 0;
  uint64_t last_number_ = 0;
};

}  // namespace callsift
