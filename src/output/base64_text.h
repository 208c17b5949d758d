// Base64 (RFC 4648, with padding) for the data the page embeds: an alphabet
// of letters, digits, '+', '/' and '=', none of which can end the element
// that holds it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace callsift {

// The characters that `count` bytes take.
constexpr size_t Base64Size(size_t count) { return (count + 2) / 3 * 4; }

// Writes the base64 form of `bytes` at `out`, which has room for
// Base64Size(bytes.size()) characters, and gives the end.
char* PutBase64(char* out, std::span<const uint8_t> bytes);

// The base64 form of the bytes that `hex` spells in hexadecimal digits.
std::string Base64OfHex(std::string_view hex);

}  // namespace callsift
