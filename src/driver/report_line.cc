/*
 * Keeps finished lines and the line under construction in one buffer: finished text ends at
 * committed_, and the pending line runs from there to size_. WriteLine ends the line with a line
 * feed and commits it, and Flush hands the committed text to the sink once kFlushSize bytes have
 * gathered. Extend grows the buffer through Grow whenever a line needs more room. Gated appends
 * write nothing while emit_enabled is off.
 */
#include "driver/report_line.h"

#include <algorithm>
#include <cstring>

#include "driver/hex_text.h"

namespace callsift {

namespace {
// The flush size plus an ordinary line's room, so a line begun just below the flush point fits
// without growing.
constexpr size_t kStartCapacity = ReportLine::kFlushSize + ReportLine::kLineStartCapacity;
}  // namespace

ReportLine::ReportLine(OutputSink& sink)
    : sink_(sink), data_(new char[kStartCapacity]), capacity_(kStartCapacity) {}

void ReportLine::AppendHex8(uint8_t byte) {
  if (emit_enabled) PutHexPair(Extend(2), byte);
}

// Gives 2 even when nothing is written, so callers step past the bytes; bytes {0x34, 0x12} give
// "1234".
int ReportLine::AppendHex16(const uint8_t* bytes) {
  if (emit_enabled) {
    char* out = Extend(4);
    PutHexPair(out, bytes[1]);
    PutHexPair(out + 2, bytes[0]);
  }
  return 2;
}

void ReportLine::AppendHex32(const uint8_t* bytes) {
  if (!emit_enabled) return;
  char* out = Extend(8);
  PutHexPair(out, bytes[3]);
  PutHexPair(out + 2, bytes[2]);
  PutHexPair(out + 4, bytes[1]);
  PutHexPair(out + 6, bytes[0]);
}

void ReportLine::AppendTextAlways(std::string_view text) {
  if (!text.empty()) std::memcpy(Extend(text.size()), text.data(), text.size());
}

void ReportLine::AppendQuoted(std::string_view text) {
  AppendCharAlways('"');
  AppendTextAlways(text);
  AppendCharAlways('"');
  string_seen = true;
}

bool ReportLine::WriteLine() {
  AppendCharAlways('\n');
  committed_ = size_;
  return committed_ < kFlushSize || Flush();
}

bool ReportLine::Flush() {
  // After a sink failure, committed lines are still dropped, and every later call returns false.
  if (committed_ > 0 && !sink_failed_) sink_failed_ = !sink_.Write(data_.get(), committed_);
  // Keep the line under construction, if any, at the front.
  const size_t pending = size_ - committed_;
  if (pending > 0) std::memmove(data_.get(), data_.get() + committed_, pending);
  committed_ = 0;
  size_ = pending;
  // After an outsized line, give its memory back.
  if (capacity_ > 2 * kStartCapacity && size_ <= kLineStartCapacity) {
    std::unique_ptr<char[]> smaller(new char[kStartCapacity]);
    std::memcpy(smaller.get(), data_.get(), size_);
    data_ = std::move(smaller);
    capacity_ = kStartCapacity;
  }
  return !sink_failed_;
}

void ReportLine::Grow(size_t count) {
  const size_t needed = size_ + count;
  // Growth at least doubles the capacity, so a long run of Extend calls copies the buffer only a
  // few times.
  const size_t new_capacity = std::max(needed, 2 * capacity_);
  std::unique_ptr<char[]> bigger(new char[new_capacity]);
  std::memcpy(bigger.get(), data_.get(), size_);
  data_ = std::move(bigger);
  capacity_ = new_capacity;
}

}  // namespace callsift
