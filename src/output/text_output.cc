/*
 * Turns C0 controls, DEL and C1 controls into four-character \xHH escapes, and copies every other
 * byte as it is.
 */
#include "output/text_output.h"

namespace callsift {

char* PutEscapedText(char* out, std::string_view text) {
  for (const char c : text) {
    const auto byte = static_cast<uint8_t>(c);
    if (byte < 0x20 || byte == 0x7F || (byte >= 0x80 && byte <= 0x9F)) {
      out[0] = '\\';
      out[1] = 'x';
      PutHexPair(out + 2, byte);
      out += 4;
    } else {
      *out++ = c;
    }
  }
  return out;
}

}  // namespace callsift
