// Which calls a run shows: all of them unless a --calls list narrowed it.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <span>

#include "tables/call_catalogue.h"

namespace callsift {

class CallFilter {
 public:
  // Every known ordinal.
  CallFilter() {
    shown_.set();
    shown_.reset(0);
  }

  // Just the known ordinals among `ordinals`.
  static CallFilter Only(std::span<const uint32_t> ordinals) {
    CallFilter filter;
    filter.shown_.reset();
    for (uint32_t ordinal : ordinals) {
      if (IsKnownOrdinal(ordinal)) filter.shown_.set(ordinal);
    }
    filter.every_call_ = filter.shown_.count() == kCallCount;
    return filter;
  }

  // Every known ordinal but those among `ordinals`.
  static CallFilter AllBut(std::span<const uint32_t> ordinals) {
    CallFilter filter;
    for (uint32_t ordinal : ordinals) {
      if (IsKnownOrdinal(ordinal)) filter.shown_.reset(ordinal);
    }
    filter.every_call_ = filter.shown_.count() == kCallCount;
    return filter;
  }

  bool Shows(uint32_t ordinal) const { return IsKnownOrdinal(ordinal) && shown_[ordinal]; }

  // True when nothing was left out, so a run can skip the test per record.
  bool ShowsEveryCall() const { return every_call_; }

  // How many known ordinals are shown.
  size_t ShownCount() const { return shown_.count(); }

  bool operator==(const CallFilter&) const = default;

 private:
  std::bitset<kCallCount + 1> shown_;  // indexed by ordinal; bit 0 stays clear
  bool every_call_ = true;             // shown_ holds every known ordinal
};

}  // namespace callsift
