#include "decode/scalar_renderers.h"

#include "driver/hex_text.h"

namespace callsift {

namespace {
constexpr std::string_view kHexPrefix = "0x";
}  // namespace

size_t RenderByte(ReportLine& line, const uint8_t* bytes) {
  line.AppendText(kHexPrefix);
  line.AppendHex8(bytes[0]);
  return 1;
}

size_t RenderUshort(ReportLine& line, const uint8_t* bytes) {
  line.AppendText(kHexPrefix);
  return static_cast<size_t>(line.AppendHex16(bytes));
}

size_t RenderUlong(ReportLine& line, const uint8_t* bytes) {
  line.AppendText(kHexPrefix);
  line.AppendHex32(bytes);
  return 4;
}

size_t RenderRaw(ReportLine& line, std::span<const uint8_t> bytes) {
  const size_t count = bytes.size();
  if (!line.emit_enabled || count == 0) return count;
  // Groups of four bytes: eight digits and a blank; a shorter last group has
  // no blank.
  char* out = line.Extend(2 * count + count / 4);
  const uint8_t* in = bytes.data();
  const uint8_t* const whole_groups_end = in + (count & ~size_t{3});
  for (; in != whole_groups_end; in += 4, out += 9) {
    PutHexPair(out, in[0]);
    PutHexPair(out + 2, in[1]);
    PutHexPair(out + 4, in[2]);
    PutHexPair(out + 6, in[3]);
    out[8] = ' ';
  }
  for (const uint8_t* const end = bytes.data() + count; in != end; ++in, out += 2) {
    PutHexPair(out, *in);
  }
  return count;
}

}  // namespace callsift
