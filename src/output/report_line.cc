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
      data_(new char[kStartCapacity + kScribbleRoom]),
      capacity_(kStartCapacity) {}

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
  const std::string held(data_.get() + committed_, pending);
  sink_failed_ = !blocks.HandOver(OutputBlock{std::move(data_), capacity_ + kScribbleRoom},
                                  written_, committed_);
  OutputBlock spare =
      blocks.SpareBlock(std::max(kStartCapacity, pending + kLineStartCapacity) + kScribbleRoom);
  data_ = std::move(spare.data);
  capacity_ = spare.size - kScribbleRoom;
  std::memcpy(data_.get(), held.data(), pending);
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
