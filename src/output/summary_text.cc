/*
 * Builds the text summary: an optional table of calls by count with each call's share and a total
 * row, an optional table of strings by count, then a sentence on how the run ended. SummaryText
 * collects the whole text in a StringSink by way of WriteSummaryText. WriteSummaryText builds
 * lines in one buffer and hands it to the sink each time the string table has grown it past
 * kWrittenAt, then once more at the end. Each column's width is fixed from one count before any
 * row is written.
 */
#include "output/summary_text.h"

#include <algorithm>
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "output/json_text.h"
#include "output/run_messages.h"
#include "output/verbose_string.h"

namespace callsift {

namespace {

// snprintf cuts text longer than 255 characters; the callers here pass only headings and one
// number.
std::string Format(const char* format, auto... values) {
  char text[256];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

// `value` right-aligned in `width` columns, as "%*u" writes it.
void AppendRightAligned(std::string& text, uint64_t value, int width) {
  // Twenty digits hold the largest uint64_t, so 24 characters always suffice.
  char digits[24];
  const size_t size =
      static_cast<size_t>(std::to_chars(digits, std::end(digits), value).ptr - digits);
  // A number wider than the column is written whole and pushes the rest of the row to the right.
  if (size < static_cast<size_t>(width)) text.append(static_cast<size_t>(width) - size, ' ');
  text.append(digits, size);
}

// A share in percent as "%6.2f" writes it: to_chars rounds as printf does.
void AppendShare(std::string& text, double share) {
  char digits[32];
  const char* const end =
      std::to_chars(digits, std::end(digits), share, std::chars_format::fixed, 2).ptr;
  const auto size = static_cast<size_t>(end - digits);
  // A share such as 5.25 has four characters and gets two blanks in front, as %6.2f would give it.
  if (size < 6) text.append(6 - size, ' ');
  text.append(digits, size);
}

// The text of a long string table goes out in pieces of about this size,
// so that it never takes the memory of the whole table's text.
constexpr size_t kWrittenAt = size_t{64} << 10;

}  // namespace

std::string SummaryText(const SummaryOutput& summary, const RunEnd& end, const TextOptions& options,
                        SummaryTables tables) {
  StringSink sink;
  WriteSummaryText(summary, end, options, tables, sink);
  return std::move(sink.text);
}

bool WriteSummaryText(const SummaryOutput& summary, const RunEnd& end, const TextOptions& options,
                      SummaryTables tables, OutputSink& out) {
  const std::string nl(options.line_end);
  std::string text;
  if (tables.calls) {
    uint64_t total = 0;
    const std::vector<SummaryOutput::CallRow> rows = summary.CallRows(total);
    // The count column is as wide as the heading "calls" or as the digits of the total, whichever
    // is wider: a total of 1234567 gives seven columns.
    const int count_width = static_cast<int>(std::max<size_t>(5, std::to_string(total).size()));
    text += Format("%*s  %7s  %7s  %s", count_width, "calls", "share", "ordinal", "call") + nl;
    for (const SummaryOutput::CallRow& row : rows) {
      // A count of 3 in a total of 12 gives 25.00.
      const double share = 100.0 * static_cast<double>(row.count) / static_cast<double>(total);
      AppendRightAligned(text, row.count, count_width);
      text += "  ";
      AppendShare(text, share);
      text += "%  ";
      AppendRightAligned(text, row.ordinal, 7);
      text += "  ";
      text += LookUpCall(row.ordinal).name;
      text += nl;
    }
    // The total row leaves the ordinal column blank, and shows 0.00% rather than 100.00% when
    // nothing was counted.
    text += Format("%*" PRIu64 "  %6.2f%%  %7s  total", count_width, total,
                   total == 0 ? 0.0 : 100.0, "") +
            nl;
  }

  const StringTable& table = summary.strings();
  const std::vector<uint32_t> ranking = tables.strings ? table.Ranking() : std::vector<uint32_t>();
  // Beside the call table an empty string table is left out; asked for
  // alone, it shows its heading.
  if (tables.strings && (!tables.calls || !ranking.empty() || table.unlisted() > 0)) {
    // The count column is sized by the count of the first row in the ranking.
    uint64_t most = ranking.empty() ? 0 : table.RowAt(ranking.front()).count;
    const int string_count_width =
        static_cast<int>(std::max<size_t>(5, std::to_string(most).size()));
    // A blank line separates the two tables only when the call table came first.
    if (!text.empty()) text += nl;
    text += Format("%*s  %s", string_count_width, "count", "string") + nl;
    // The estimate counts four bytes per string byte when strings are escaped or verbose, plus 24
    // per row for the count, quotes and blanks. The reservation is capped at twice kWrittenAt,
    // because the buffer is emptied once it passes kWrittenAt.
    size_t room = text.size() + 256;
    for (const uint32_t place : ranking) {
      room +=
          (options.escape_controls || options.verbose ? 4 : 1) * table.RowAt(place).text.size() +
          24 + nl.size();
    }
    text.reserve(std::min(room, 2 * kWrittenAt));
    for (const uint32_t place : ranking) {
      const StringTable::Row row = table.RowAt(place);
      // This is checked before each row, so a piece written out can run past kWrittenAt by one
      // row.
      if (text.size() >= kWrittenAt) {
        if (!out.Write(text.data(), text.size())) return false;
        text.clear();
      }
      // The count right-aligned in its column, without a printf a row.
      char count[24];
      const size_t count_size = static_cast<size_t>(PutJsonNumber(count, row.count) - count);
      if (count_size < static_cast<size_t>(string_count_width)) {
        text.append(static_cast<size_t>(string_count_width) - count_size, ' ');
      }
      text.append(count, count_size);
      text.append("  \"");
      if (options.verbose) {
        text += EscapeVerboseString(row.text);
      } else if (options.escape_controls) {
        // PutEscapedText needs four bytes per byte at worst; the string is then cut back to what
        // it wrote.
        std::string escaped(4 * row.text.size(), '\0');
        escaped.resize(
            static_cast<size_t>(PutEscapedText(escaped.data(), row.text) - escaped.data()));
        text += escaped;
      } else {
        text.append(row.text);
      }
      text += '"';
      text += nl;
    }
    if (table.unlisted() > 0) {
      text += (table.unlisted_is_estimate() ? "About " : "") + GroupedNumber(table.unlisted()) +
              " more distinct strings (" + GroupedNumber(table.unlisted_occurrences()) +
              " occurrences) are not listed: the string table is full." + nl;
    }
  }
  // The closing sentence follows a blank line and goes out with the last write, even when no table
  // was asked for.
  text += nl;
  text.append(RunEndSentence(end));
  text += nl;
  return out.Write(text.data(), text.size());
}

}  // namespace callsift
