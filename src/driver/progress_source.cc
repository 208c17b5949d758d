/*
 * Draws the progress line. ProgressText words it, and ProgressSource wraps a ByteSource, counting
 * the bytes that pass through. On a read that comes after the next draw time, it rewrites the
 * terminal line with the offset, size, live record count and rate. Clear erases the line and stops
 * every later draw.
 */
#include "driver/progress_source.h"

#include <cstdio>

#include "decode/grouped_number.h"

namespace callsift {

namespace {

std::string Megabytes(uint64_t bytes) {
  char text[32];
  // Decimal megabytes: 12,345,678 bytes show as 12.3 MB.
  std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
  return text;
}

}  // namespace

std::string ProgressText(uint64_t offset, std::optional<uint64_t> size, uint64_t records,
                         double megabytes_per_second) {
  std::string text = "callsift: " + Megabytes(offset);
  if (size.has_value()) {
    // An offset at or past the size shows 100%, which also covers a size of 0; otherwise the share
    // is truncated, so 12.3 of 268.4 MB gives 4.
    const int per_cent =
        offset >= *size ? 100 : static_cast<int>(100.0 * static_cast<double>(offset) / *size);
    text += " of " + Megabytes(*size) + " (" + std::to_string(per_cent) + "%)";
  }
  char rate[32];
  std::snprintf(rate, sizeof rate, ", %.1f MB/s", megabytes_per_second);
  return text + ", " + GroupedNumber(records) + " records" + rate;
}

// The size is asked of the source once, here.
ProgressSource::ProgressSource(ByteSource& source, OutputSink& screen, const uint64_t& records,
                               std::chrono::milliseconds delay)
    : source_(source),
      screen_(screen),
      records_(records),
      size_(source.size()),
      start_(Clock::now()),
      next_draw_(start_ + delay) {}

ptrdiff_t ProgressSource::Read(uint8_t* buffer, size_t size) {
  const ptrdiff_t got = source_.Read(buffer, size);
  if (got > 0) {
    offset_ += static_cast<uint64_t>(got);
    bytes_read_ += static_cast<uint64_t>(got);
  }
  const Clock::time_point now = Clock::now();
  if (now < next_draw_) return got;
  next_draw_ = now + kRedrawEvery;
  // The rate counts the bytes read, not those that a seek passed over.
  const double seconds = std::chrono::duration<double>(now - start_).count();
  const double rate = seconds > 0 ? static_cast<double>(bytes_read_) / 1e6 / seconds : 0;
  // Back to the start of the line, the new text, and the old text's rest erased.
  std::string line = "\r";
  line += ProgressText(offset_, size_, records_, rate);
  line += "\x1b[K";
  screen_.Write(line.data(), line.size());
  shown_ = true;
  return got;
}

bool ProgressSource::Seek(uint64_t offset) {
  if (!source_.Seek(offset)) return false;
  // A failed seek leaves offset_ as it was.
  offset_ = offset;
  return true;
}

void ProgressSource::Clear() {
  if (!shown_) return;
  constexpr std::string_view kErase = "\r\x1b[K";
  screen_.Write(kErase.data(), kErase.size());
  shown_ = false;
  // The next draw time is pushed past any clock reading, so once cleared the line never comes
  // back.
  next_draw_ = Clock::time_point::max();
}

}  // namespace callsift
