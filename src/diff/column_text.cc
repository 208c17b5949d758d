#include "diff/column_text.h"

#include <algorithm>
#include <cstdint>

namespace callsift::diff {

namespace {

// One piece of text that is shown, or left out, whole: a character, a byte
// that is none, or a colour sequence.
struct Unit {
  size_t start = 0;
  size_t size = 0;
  size_t width = 0;
};

// Combining marks and other characters that take no column of their own.
bool IsZeroWidth(uint32_t c) {
  return (c >= 0x0300 && c <= 0x036F) || (c >= 0x0483 && c <= 0x0489) ||
         (c >= 0x0591 && c <= 0x05BD) || (c >= 0x0610 && c <= 0x061A) ||
         (c >= 0x064B && c <= 0x065F) || (c >= 0x1AB0 && c <= 0x1AFF) ||
         (c >= 0x1DC0 && c <= 0x1DFF) || (c >= 0x200B && c <= 0x200F) ||
         (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE00 && c <= 0xFE0F) ||
         (c >= 0xFE20 && c <= 0xFE2F) || c == 0xFEFF || (c >= 0xE0100 && c <= 0xE01EF);
}

// East Asian wide and full-width characters, and the emoji blocks, which
// terminals show two columns wide.
bool IsWide(uint32_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) ||
         (c >= 0x3041 && c <= 0x33FF) || (c >= 0x3400 && c <= 0x4DBF) ||
         (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
         (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
         (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1F64F) ||
         (c >= 0x1F900 && c <= 0x1F9FF) || (c >= 0x20000 && c <= 0x3FFFD);
}

// The unit that starts at `at`.
Unit UnitAt(std::string_view text, size_t at) {
  const auto byte = static_cast<unsigned char>(text[at]);
  // A colour sequence: ESC [ parameters, then a final byte from @ to ~.
  if (byte == 0x1B && at + 1 < text.size() && text[at + 1] == '[') {
    size_t end = at + 2;
    while (end < text.size() && !(text[end] >= '@' && text[end] <= '~')) ++end;
    if (end < text.size()) return {at, end + 1 - at, 0};
  }
  size_t length = 0;
  uint32_t c = 0;
  if (byte >= 0xC2 && byte <= 0xDF) {
    length = 2;
    c = byte & 0x1Fu;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    length = 3;
    c = byte & 0x0Fu;
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    length = 4;
    c = byte & 0x07u;
  }
  if (length == 0 || at + length > text.size()) return {at, 1, 1};
  for (size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0) != 0x80) return {at, 1, 1};
    c = (c << 6) | (next & 0x3Fu);
  }
  // Overlong forms and surrogates are no characters.
  if ((length == 3 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) ||
      (length == 4 && (c < 0x10000 || c > 0x10FFFF))) {
    return {at, 1, 1};
  }
  return {at, length, IsZeroWidth(c) ? 0u : IsWide(c) ? 2u : 1u};
}

// Appends the units from byte `from` on while they fit in `room` columns;
// gives the byte where the first unit left out starts.
size_t Take(std::string_view text, size_t from, size_t room, FittedText& fitted) {
  size_t used = 0;
  size_t at = from;
  while (at < text.size()) {
    const Unit unit = UnitAt(text, at);
    if (used + unit.width > room) break;
    used += unit.width;
    at += unit.size;
  }
  fitted.text.append(text.substr(from, at - from));
  fitted.width += used;
  return at;
}

size_t WidthFrom(std::string_view text, size_t from) {
  size_t width = 0;
  for (size_t at = from; at < text.size();) {
    const Unit unit = UnitAt(text, at);
    width += unit.width;
    at += unit.size;
  }
  return width;
}

}  // namespace

size_t DisplayWidth(std::string_view text) { return WidthFrom(text, 0); }

FittedText FitColumn(std::string_view text, size_t width, size_t focus) {
  FittedText fitted;
  const size_t total = WidthFrom(text, 0);
  if (total <= width) {
    fitted.text = text;
    fitted.width = total;
    return fitted;
  }
  if (width == 0) return fitted;
  const size_t room = width - 1;  // the rest is the cut mark's

  // Where the focus lies: the first unit from it on, and the columns before.
  size_t focus_start = text.size();
  size_t focus_column = 0;
  if (focus != std::string_view::npos) {
    focus_start = 0;
    while (focus_start < text.size() && focus_start < focus) {
      const Unit unit = UnitAt(text, focus_start);
      focus_column += unit.width;
      focus_start += unit.size;
    }
  }
  // A few columns of what follows the focus must show with it.
  const size_t focus_room = std::min<size_t>(12, room / 2);
  const bool cut_middle =
      focus_start < text.size() && focus_column + focus_room > room && width >= 8;
  if (!cut_middle) {
    Take(text, 0, room, fitted);
    fitted.text.append(kCutMark);
    fitted.width += 1;
    return fitted;
  }
  // The start, the mark, then the text from the focus on, cut at its end
  // too when it does not fit.
  Take(text, 0, room / 3, fitted);
  fitted.text.append(kCutMark);
  fitted.width += 1;
  const size_t left = width - fitted.width;
  if (WidthFrom(text, focus_start) <= left) {
    Take(text, focus_start, left, fitted);
    return fitted;
  }
  Take(text, focus_start, left - 1, fitted);
  fitted.text.append(kCutMark);
  fitted.width += 1;
  return fitted;
}

}  // namespace callsift::diff
