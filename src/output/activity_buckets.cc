#include "output/activity_buckets.h"

#include <algorithm>
#include <cstddef>

namespace callsift {

void ActivityBuckets::Merge() {
  // A first record far into the log merges buckets never reached.
  counts_.resize(kMaxBuckets * kCalls, 0);
  for (size_t to = 0; to < kMaxBuckets / 2; ++to) {
    uint64_t* const merged = &counts_[to * kCalls];
    const uint64_t* const left = &counts_[2 * to * kCalls];
    const uint64_t* const right = left + kCalls;
    for (size_t call = 0; call < kCalls; ++call) merged[call] = left[call] + right[call];
  }
  std::fill(counts_.begin() + static_cast<std::ptrdiff_t>((kMaxBuckets / 2) * kCalls),
            counts_.end(), 0);
  width_ *= 2;
  used_ = (used_ + 1) / 2;
}

}  // namespace callsift
