#include "output/database_rows.h"

#include <algorithm>

#include "output/verbose_string.h"

namespace callsift {

bool DatabaseRows::EndRecord() {
  if (!text_.EndRecord() || !json_.EndRecord()) return false;
  if (!text_line_.Flush() || !json_line_.Flush()) return false;
  std::string_view line = text_sink_.text();
  std::string_view json = json_sink_.text();
  row_.cut = text_sink_.cut() || json_sink_.cut();
  if (line.ends_with('\n')) line.remove_suffix(1);
  // The JSON record ends with the close of its list, of the record and the
  // line end: "]}\n".
  if (!row_.cut && json.size() >= args_start_ + 3) {
    row_.args = json.substr(args_start_, json.size() - args_start_ - 2);
  } else {
    row_.args = {};
  }
  row_.line = line;
  if (strings_.size() < string_count_) strings_.resize(string_count_);
  for (size_t i = 0; i < string_count_; ++i) strings_[i] = EscapeVerboseString(raw_strings_[i]);
  row_.strings = std::span<const std::string>(strings_.data(), string_count_);
  // The files view reads the first string as far as the page does.
  constexpr size_t kLongestPath = size_t{64} << 10;
  const std::string_view first = string_count_ > 0
                                     ? std::string_view(raw_strings_[0]).substr(0, kLongestPath)
                                     : std::string_view();
  row_.file = files_.Note(row_.number, row_.ordinal, args_, string_count_ > 0 ? &first : nullptr);
  const bool stored = writer_.Record(row_);
  ++records_;
  text_sink_.Clear();
  json_sink_.Clear();
  return stored;
}

void DatabaseRows::DropRecord() {
  text_.DropRecord();
  json_.DropRecord();
  text_line_.Flush();
  json_line_.Flush();
  text_sink_.Clear();
  json_sink_.Clear();
  in_string_ = false;
}

}  // namespace callsift
