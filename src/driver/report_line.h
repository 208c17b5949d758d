// The report line under construction and its append primitives.
//
// Finished lines collect in one large output buffer that is handed to the
// sink in big writes; the line being built sits at the tail of that buffer,
// so dropping a line costs nothing and no line is ever copied. The buffer
// grows when a single line needs more room, so a line is never cut.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "driver/output_sink.h"

namespace callsift {

class ReportLine {
 public:
  // Finished lines are handed to the sink once this many bytes have gathered.
  static constexpr size_t kFlushSize = size_t{1} << 20;
  // Room for an ordinary line beyond the flush point.
  static constexpr size_t kLineStartCapacity = 16536;

  explicit ReportLine(OutputSink& sink);

  // While off, every gated primitive below appends nothing.
  bool emit_enabled = true;
  // Set by AppendQuoted: the line carries a string.
  bool string_seen = false;

  // Empties the line and clears string_seen.
  void ResetLine() {
    size_ = committed_;
    string_seen = false;
  }

  // Gated primitives.
  void AppendText(std::string_view text) {
    if (emit_enabled) AppendTextAlways(text);
  }
  void AppendChar(char c) {
    if (emit_enabled) AppendCharAlways(c);
  }
  void AppendHex8(uint8_t byte);
  // The digits of a little-endian 16-bit value, most significant first.
  // Reports the 2 bytes it covers, written or not.
  int AppendHex16(const uint8_t* bytes);
  // The digits of a little-endian 32-bit value, most significant first.
  void AppendHex32(const uint8_t* bytes);

  // Ungated primitives.
  void AppendCharAlways(char c) { *Extend(1) = c; }
  // A double quote, the text, a double quote, whatever emit_enabled says;
  // sets string_seen.
  void AppendQuoted(std::string_view text);

  // Appends room for `count` characters to the line and returns where they
  // start; the caller fills every one of them. For renderers that write long
  // runs (raw dumps) without a call per character.
  char* Extend(size_t count) {
    if (capacity_ - size_ < count) Grow(count);
    char* out = data_.get() + size_;
    size_ += count;
    return out;
  }

  // Ends the line with a line feed and keeps it for output. False when the
  // sink failed.
  bool WriteLine();
  // Hands every finished line to the sink. False when the sink failed.
  bool Flush();

  // The text of the line under construction.
  std::string_view Line() const { return {data_.get() + committed_, size_ - committed_}; }

 private:
  void AppendTextAlways(std::string_view text);
  void Grow(size_t count);

  OutputSink& sink_;
  std::unique_ptr<char[]> data_;
  size_t capacity_;
  size_t committed_ = 0;  // end of the finished lines
  size_t size_ = 0;       // end of the line under construction
  bool sink_failed_ = false;
};

}  // namespace callsift
