#include "output/report_line.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace callsift {

namespace {
constexpr size_t kStartCapacity = ReportLine::kFlushSize + ReportLine::kLineStartCapacity;
}  // namespace

ReportLine::ReportLine(OutputSink& sink)
    : sink_(sink),
      blocks_(dynamic_cast<BlockSink*>(&sink)),
      buffer_(NewOutputBlock(kStartCapacity + kScribbleRoom)),
      data_(buffer_.data()),
      capacity_(buffer_.size - kScribbleRoom) {}

bool ReportLine::Flush() {
  PassOn();
  if (blocks_ != nullptr && !sink_failed_ && !blocks_->Drain()) sink_failed_ = true;
  return !sink_failed_;
}

bool ReportLine::HandOverBuffer(BlockSink& blocks) {
  // The buffer changes hands first, so that the sink never waits for it; a
  // line under construction, which a flush in the middle of a record leaves,
  // is held aside meanwhile.
  const size_t pending = size_ - committed_;
  const std::string held(data_ + committed_, pending);
  sink_failed_ = !blocks.HandOver(std::move(buffer_), written_, committed_);
  buffer_ =
      blocks.SpareBlock(std::max(kStartCapacity, pending + kLineStartCapacity) + kScribbleRoom);
  data_ = buffer_.data();
  capacity_ = buffer_.size - kScribbleRoom;
  std::memcpy(data_, held.data(), pending);
  written_ = 0;
  committed_ = 0;
  size_ = pending;
  return !sink_failed_;
}

bool ReportLine::PassOn() {
  if (blocks_ != nullptr && committed_ > written_ && !sink_failed_) {
    return HandOverBuffer(*blocks_);
  }
  if (committed_ > written_ && !sink_failed_) {
    sink_failed_ = !sink_.Write(data_ + written_, committed_ - written_);
  }
  written_ = 0;
  // Keep the line under construction, if any, at the front.
  const size_t pending = size_ - committed_;
  if (pending > 0) std::memmove(data_, data_ + committed_, pending);
  committed_ = 0;
  size_ = pending;
  // After an outsized line, give its memory back.
  if (capacity_ > 2 * kStartCapacity && size_ <= kLineStartCapacity) {
    OutputBlock smaller = NewOutputBlock(kStartCapacity + kScribbleRoom);
    std::memcpy(smaller.data(), data_, size_);
    buffer_ = std::move(smaller);
    data_ = buffer_.data();
    capacity_ = buffer_.size - kScribbleRoom;
  }
  return !sink_failed_;
}

bool ReportLine::WriteFinished() {
  if (committed_ > written_ && !sink_failed_) {
    sink_failed_ = !sink_.Write(data_ + written_, committed_ - written_);
  }
  written_ = committed_;
  return !sink_failed_;
}

void ReportLine::Grow(size_t count) {
  const size_t needed = size_ + count;
  const size_t new_capacity = std::max(needed, 2 * capacity_);
  OutputBlock bigger = NewOutputBlock(new_capacity + kScribbleRoom);
  std::memcpy(bigger.data(), data_, size_);
  buffer_ = std::move(bigger);
  data_ = buffer_.data();
  capacity_ = buffer_.size - kScribbleRoom;
}

}  // namespace callsift
