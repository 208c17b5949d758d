#include "output/json_text.h"

#include "output/hex_text.h"

namespace callsift {

char* PutJsonString(char* out, std::string_view text) {
  *out++ = '"';
  for (const char c : text) {
    const auto byte = static_cast<uint8_t>(c);
    if (byte >= 0x80) {
      *out++ = static_cast<char>(0xC0 | byte >> 6);
      *out++ = static_cast<char>(0x80 | (byte & 0x3F));
    } else if (byte == '"' || byte == '\\') {
      *out++ = '\\';
      *out++ = c;
    } else if (byte < 0x20) {
      *out++ = '\\';
      switch (byte) {
        case '\n':
          *out++ = 'n';
          break;
        case '\r':
          *out++ = 'r';
          break;
        case '\t':
          *out++ = 't';
          break;
        default:
          out[0] = 'u';
          out[1] = '0';
          out[2] = '0';
          PutHexPair(out + 3, byte);
          out += 5;
          break;
      }
    } else {
      *out++ = c;
    }
  }
  *out++ = '"';
  return out;
}

}  // namespace callsift
