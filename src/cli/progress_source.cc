/*
 * Formats the progress line and draws it from inside reads. ProgressSource wraps another
 * ByteSource and counts bytes as they pass. On a read after the delay, and then at most every
 * kRedrawEvery, it rewrites the terminal line with ProgressText or CompressedProgressText. It
 * reads the record count, and a compressed file's read count, through references held by the
 * caller, so those must outlive it. Clear erases the line and stops later drawing; the WatchErase
 * callback hears the erasing text just before the first draw and empty text after Clear.
 */
#include "cli/progress_source.h"

#include <cstdio>
#include <cstdlib>

#include "output/run_messages.h"

namespace callsift {

namespace {

// Back to the start of the line, and everything from there on erased.
constexpr std::string_view kErase = "\r\x1b[K";

std::string Megabytes(uint64_t bytes) {
  char text[32];
  // Decimal megabytes: 12,345,678 bytes give "12.3 MB".
  std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
  return text;
}

// "12.3 MB of 268.4 MB (4%)", or "12.3 MB" when the size is not known.
std::string HowFar(uint64_t offset, std::optional<uint64_t> size) {
  std::string text = Megabytes(offset);
  if (size.has_value()) {
    // An offset at or past the size shows 100, so a zero size with a zero offset gives 100% rather
    // than dividing by zero.
    const int per_cent =
        offset >= *size ? 100 : static_cast<int>(100.0 * static_cast<double>(offset) / *size);
    text += " of " + Megabytes(*size) + " (" + std::to_string(per_cent) + "%)";
  }
  return text;
}

// ", 123,456 records, 310.5 MB/s".
std::string RecordsAndRate(uint64_t records, double megabytes_per_second) {
  char rate[32];
  std::snprintf(rate, sizeof rate, ", %.1f MB/s", megabytes_per_second);
  return ", " + GroupedNumber(records) + " records" + rate;
}

}  // namespace

std::chrono::milliseconds ProgressDelay() {
  const char* text = std::getenv("CALLSIFT_PROGRESS_AFTER_MS");
  char* end = nullptr;
  const unsigned long ms = text != nullptr ? std::strtoul(text, &end, 10) : 0;
  // An unset or empty value, one with characters after the digits, or one above 3,600,000 (an
  // hour) gives the one-second default; "0" draws on the first read.
  if (text == nullptr || *text == '\0' || *end != '\0' || ms > 3'600'000) {
    return std::chrono::seconds(1);
  }
  return std::chrono::milliseconds(ms);
}

std::string ProgressText(uint64_t offset, std::optional<uint64_t> size, uint64_t records,
                         double megabytes_per_second, std::string_view program) {
  return std::string(program) + ": " + HowFar(offset, size) +
         RecordsAndRate(records, megabytes_per_second);
}

std::string CompressedProgressText(uint64_t file_offset, std::optional<uint64_t> file_size,
                                   uint64_t log_offset, uint64_t records,
                                   double megabytes_per_second, std::string_view program) {
  return std::string(program) + ": " + HowFar(file_offset, file_size) + " read, " +
         Megabytes(log_offset) + " of log" + RecordsAndRate(records, megabytes_per_second);
}

ProgressSource::ProgressSource(ByteSource& source, OutputSink& screen, const uint64_t& records,
                               std::chrono::milliseconds delay, std::string_view program)
    : source_(source),
      program_(program),
      screen_(screen),
      records_(records),
      size_(source.size()),
      start_(Clock::now()),
      next_draw_(start_ + delay) {}

ptrdiff_t ProgressSource::Read(uint8_t* buffer, size_t size) {
  const ptrdiff_t got = source_.Read(buffer, size);
  if (got > 0) {
    offset_ += static_cast<uint64_t>(got);
    // offset_ follows seeks too, but bytes_read_ grows only here, so a seek changes where the line
    // says the reading is without raising the rate.
    bytes_read_ += static_cast<uint64_t>(got);
  }
  const Clock::time_point now = Clock::now();
  // One clock reading per call; reads before the next draw time return at once.
  if (now < next_draw_) return got;
  // The next draw time is set before drawing, so a slow write to the screen does not bring extra
  // redraws.
  next_draw_ = now + kRedrawEvery;
  // The rate counts the bytes read, not those that a seek passed over.
  const double seconds = std::chrono::duration<double>(now - start_).count();
  // A zero elapsed time gives a rate of 0 instead of a division by zero.
  const double rate = seconds > 0 ? static_cast<double>(bytes_read_) / 1e6 / seconds : 0;
  // Back to the start of the line, the new text, and the old text's rest erased.
  std::string line = "\r";
  // Once ShowFileRead has been called, the compressed line is drawn, with offset_ as the amount of
  // log made so far.
  line += file_bytes_read_ != nullptr ? CompressedProgressText(*file_bytes_read_, file_size_,
                                                               offset_, records_, rate, program_)
                                      : ProgressText(offset_, size_, records_, rate, program_);
  line += "\x1b[K";
  // Told before the line is drawn, so that it is never on the screen unknown.
  if (!shown_ && watch_erase_ != nullptr) watch_erase_(kErase);
  screen_.Write(line.data(), line.size());
  shown_ = true;
  return got;
}

bool ProgressSource::Seek(uint64_t offset) {
  if (!source_.Seek(offset)) return false;
  // A failed seek leaves offset_ where it was.
  offset_ = offset;
  return true;
}

void ProgressSource::Clear() {
  if (!shown_) return;
  screen_.Write(kErase.data(), kErase.size());
  if (watch_erase_ != nullptr) watch_erase_({});
  shown_ = false;
  // A next draw time of max means Read never draws again after Clear.
  next_draw_ = Clock::time_point::max();
}

}  // namespace callsift
