/*
 * Writes argument bytes as hex text only when the line emits, yet always returns their count.
 */
#include "decode/scalar_renderers.h"

#include "driver/hex_text.h"

namespace callsift {

size_t RenderRaw(ReportLine& line, std::span<const uint8_t> bytes) {
  const size_t count = bytes.size();
  if (line.emit_enabled && count > 0) {
    PutRawText(line.Extend(RawTextSize(count)), bytes.data(), count);
  }
  return count;
}

}  // namespace callsift
