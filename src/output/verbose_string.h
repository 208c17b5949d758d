// The written form of a string in the verbose report: one line, every byte
// recoverable, and a plain path left as it is.
//
// Three escapes exist: \xHH (two hexadecimal digits), \" and \\. A backslash
// followed by anything else is a plain backslash. Bytes 0x00-0x1F and
// 0x7F-0xFF are written as \xHH, '"' as \". A backslash is written as \\ only
// where it would otherwise read as an escape: before 'x', '"', another
// backslash or a byte written as an escape, and as the last byte (before the
// closing quote). Every other backslash stays single: D:\media\title.xpr.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace callsift {

// The most characters the written form of `count` bytes takes.
constexpr size_t VerboseStringMaxSize(size_t count) { return 4 * count; }

// Writes the form of `bytes` (without quotes) into room for
// VerboseStringMaxSize(bytes.size()) characters. Gives the end.
char* PutVerboseString(char* out, std::string_view bytes);

// PutVerboseString over a string written in pieces: a backslash at the end
// of a piece is held back in `backslash_held`, as its form depends on the
// byte after it, and written with the next piece, or by
// PutHeldBackslash at the end of the string. Needs room for
// VerboseStringMaxSize(bytes.size()) + 2 characters.
char* PutVerboseStringPiece(char* out, std::string_view bytes, bool& backslash_held);
// Writes a backslash held back at the end of the string (doubled, as a last
// byte is), if any.
char* PutHeldBackslash(char* out, bool& backslash_held);

// The written form of `bytes`, without quotes.
std::string EscapeVerboseString(std::string_view bytes);

// A written form read back.
struct ReadVerboseText {
  std::string bytes;  // the bytes the form stands for
  size_t length;      // the characters of the form, up to its closing quote
};

// Reads a written form from the start of `text` up to its closing quote (a
// '"' that is not part of an escape) or to the end of `text`.
ReadVerboseText ReadVerboseString(std::string_view text);

}  // namespace callsift
