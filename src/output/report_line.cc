#include "output/report_line.h"

#include <algorithm>
#include <cstring>

namespace callsift {

namespace {
constexpr size_t kStartCapacity = ReportLine::kFlushSize + ReportLine::kLineStartCapacity;
}  // namespace

ReportLine::ReportLine(OutputSink& sink)
    : sink_(sink), data_(new char[kStartCapacity + kScribbleRoom]), capacity_(kStartCapacity) {}

bool ReportLine::Flush() {
  if (committed_ > written_ && !sink_failed_) {
    sink_failed_ = !sink_.Write(data_.get() + written_, committed_ - written_);
  }
  written_ = 0;
  // Keep the line under construction, if any, at the front.
  const size_t pending = size_ - committed_;
  if (pending > 0) std::memmove(data_.get(), data_.get() + committed_, pending);
  committed_ = 0;
  size_ = pending;
  // After an outsized line, give its memory back.
  if (capacity_ > 2 * kStartCapacity && size_ <= kLineStartCapacity) {
    std::unique_ptr<char[]> smaller(new char[kStartCapacity + kScribbleRoom]);
    std::memcpy(smaller.get(), data_.get(), size_);
    data_ = std::move(smaller);
    capacity_ = kStartCapacity;
  }
  return !sink_failed_;
}

bool ReportLine::WriteFinished() {
  if (committed_ > written_ && !sink_failed_) {
    sink_failed_ = !sink_.Write(data_.get() + written_, committed_ - written_);
  }
  written_ = committed_;
  return !sink_failed_;
}

void ReportLine::Grow(size_t count) {
  const size_t needed = size_ + count;
  const size_t new_capacity = std::max(needed, 2 * capacity_);
  std::unique_ptr<char[]> bigger(new char[new_capacity + kScribbleRoom]);
  std::memcpy(bigger.get(), data_.get(), size_);
  data_ = std::move(bigger);
  capacity_ = new_capacity;
}

}  // namespace callsift
