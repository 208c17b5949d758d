// Which calls a run shows: all of them unless a --calls list narrowed it.
#pragma once

#include <bitset>
#include <cstdint>

#include "tables/call_catalogue.h"

namespace callsift {

class CallFilter {
 public:
  CallFilter() { shown_.set(); }
  bool Shows(uint32_t ordinal) const { return ordinal <= kCallCount && shown_[ordinal]; }
  bool ShowsEveryCall() const { return shown_.all(); }
  void ShowOnly(const std::bitset<kCallCount + 1>& shown) { shown_ = shown; }

 private:
  std::bitset<kCallCount + 1> shown_;
};

}  // namespace callsift
