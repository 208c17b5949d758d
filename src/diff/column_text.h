// Text fitted into a column of a side-by-side row: its width on a terminal,
// counted per character (UTF-8, with wide East Asian characters two columns
// and combining marks none, and the colour sequences the writers put in
// none), and a cut on a character boundary marked with an ellipsis.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace callsift::diff {

// The mark of a cut: U+2026 HORIZONTAL ELLIPSIS, one column wide.
inline constexpr std::string_view kCutMark = "\xE2\x80\xA6";

// The columns `text` takes on a terminal. A byte that starts no valid UTF-8
// character counts as one column, as a terminal shows it as one.
size_t DisplayWidth(std::string_view text);

struct FittedText {
  std::string text;
  size_t width = 0;  // the columns it takes, at most the column's width
};

// `text` as it fits in `width` columns: whole when it fits, and otherwise cut
// with kCutMark where a character ends, never inside a character or a colour
// sequence. `focus`, when not npos, is the byte offset of what the reader
// must see (the first changed argument): when the cut would hide it, the
// middle of the text is left out instead, marked likewise, so that the text
// from `focus` on shows after the text's start.
FittedText FitColumn(std::string_view text, size_t width, size_t focus = std::string_view::npos);

}  // namespace callsift::diff
