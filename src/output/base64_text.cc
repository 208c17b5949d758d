/*
 * Encodes bytes as padded standard Base64, and turns a hex string into Base64 by packing digit
 * pairs into bytes, sizing the text with Base64Size and filling it with PutBase64.
 */
#include "output/base64_text.h"

#include <string_view>

namespace callsift {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// A character that is not a hex digit counts as zero.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}

}  // namespace

char* PutBase64(char* out, std::span<const uint8_t> bytes) {
  const uint8_t* in = bytes.data();
  size_t left = bytes.size();
  // Three bytes give four characters: 0x4D 0x61 0x6E form 0x4D616E, whose 6-bit parts 19, 22, 5,
  // 46 give "TWFu".
  for (; left >= 3; left -= 3, in += 3) {
    const uint32_t group = uint32_t{in[0]} << 16 | uint32_t{in[1]} << 8 | in[2];
    out[0] = kAlphabet[group >> 18];
    out[1] = kAlphabet[group >> 12 & 63];
    out[2] = kAlphabet[group >> 6 & 63];
    out[3] = kAlphabet[group & 63];
    out += 4;
  }
  // Missing bytes count as zero; two bytes left end in one '=', one byte in two.
  if (left > 0) {
    const uint32_t group = uint32_t{in[0]} << 16 | (left == 2 ? uint32_t{in[1]} << 8 : 0);
    out[0] = kAlphabet[group >> 18];
    out[1] = kAlphabet[group >> 12 & 63];
    out[2] = left == 2 ? kAlphabet[group >> 6 & 63] : '=';
    out[3] = '=';
    out += 4;
  }
  return out;
}

std::string Base64OfHex(std::string_view hex) {
  std::basic_string<uint8_t> bytes;
  // An odd last hex digit is dropped.
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<uint8_t>(HexValue(hex[i]) << 4 | HexValue(hex[i + 1])));
  }
  std::string text(Base64Size(bytes.size()), '\0');
  PutBase64(text.data(), bytes);
  return text;
}

}  // namespace callsift
