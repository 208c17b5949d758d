/*
 * Writes the parenthesised names that follow a value in the text report, by each name table's
 * rule: flag names joined by "|", an enumeration's exact match, a control code split into its
 * fields, or a pool tag's four characters. Each writer reserves room in the ReportLine for its
 * longest text, writes into it, and commits only as far as it got. RenderUncachedNames and
 * RenderUncachedVerboseNames store the text they wrote, measured from where the line stood before,
 * in a NameTextCache. The inline Render functions in the header can then copy that text when the
 * same table and value come up again.
 */
#include "output/text_names.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "output/hex_text.h"
#include "output/name_rules.h"
#include "tables/control_code.h"

namespace callsift {

namespace {

// Writes the names of the matching rows through one reservation, with "("
// before the first chunk of a table and ")" behind the last. Gives whether a
// name has been written, counting the earlier chunks (`named`).
bool PutFlagNames(ReportLine& line, const FlagMatcher& matcher, std::span<const NameRow> rows,
                  uint32_t value, bool named, bool opens, bool closes) {
  // The room taken is the matcher's names_size() plus two for the parentheses.
  char* out = line.Reserve(matcher.names_size() + 2);
  if (opens) *out++ = '(';
  // Each pass takes the lowest set bit of the match mask, whose index is the row, then clears that
  // bit: a mask of 0b1010 names row 1, then row 3.
  for (uint64_t matches = matcher.Matches(value); matches != 0; matches &= matches - 1) {
    if (named) *out++ = '|';
    named = true;
    out = PutText(out, rows[static_cast<size_t>(std::countr_zero(matches))].name);
  }
  if (closes) *out++ = ')';
  line.CommitTo(out);
  return named;
}

}  // namespace

void RenderFlagNames(ReportLine& line, uint32_t value, std::span<const NameRow> table) {
  // A table that fits one matcher uses a prebuilt matcher when KnownMatcher has one, and otherwise
  // builds one for this call.
  if (table.size() <= FlagMatcher::kMaxRows) {
    if (const FlagMatcher* known = KnownMatcher(table)) {
      PutFlagNames(line, *known, table, value, false, true, true);
    } else {
      PutFlagNames(line, FlagMatcher(table), table, value, false, true, true);
    }
    return;
  }
  bool named = false;
  // A larger table is matched in chunks of kMaxRows rows. Only the first chunk opens the
  // parenthesis and only the last closes it, and `named` carries across so that "|" also separates
  // names from different chunks.
  for (size_t base = 0; base < table.size(); base += FlagMatcher::kMaxRows) {
    const std::span<const NameRow> rows =
        table.subspan(base, std::min(table.size() - base, FlagMatcher::kMaxRows));
    named = PutFlagNames(line, FlagMatcher(rows), rows, value, named, base == 0,
                         base + rows.size() == table.size());
  }
}

void RenderEnumName(ReportLine& line, uint32_t value, std::span<const NameRow> table) {
  const NameRow* row = FindExactRow(table, value);
  // With no matching row the text is "()".
  const std::string_view name = row ? row->name : std::string_view();
  char* out = line.Reserve(name.size() + 2);
  *out++ = '(';
  out = PutText(out, name);
  *out++ = ')';
  line.CommitTo(out);
}

void RenderUncachedNames(ReportLine& line, const NameTable& table, uint32_t value,
                         NameTextCache* cache) {
  const bool flag_rule = table.rule == NameRule::kFlags;
  // start marks where the names begin, so that only they are stored in the cache.
  const size_t start = line.Line().size();
  if (flag_rule) {
    RenderFlagNames(line, value, table.rows);
  } else {
    RenderEnumName(line, value, table.rows);
  }
  if (cache) cache->Store(table.rows, flag_rule, value, line.Line().substr(start));
}

void RenderControlCode(ReportLine& line, const VerboseNameTable& table, uint64_t value) {
  const NamedValue named = NameValue(table, value);
  // A code with a name of its own is shown by its first name alone.
  if (named.count != 0) {
    const std::string_view name = named.name_slots[0];
    char* out = line.Reserve(name.size() + 2);
    *out++ = '(';
    out = PutText(out, name);
    *out++ = ')';
    line.CommitTo(out);
    return;
  }
  // A value beyond 32 bits is not split into fields and gets no text.
  if (value > UINT32_MAX) return;
  const ControlCodeFields fields = SplitControlCode(static_cast<uint32_t>(value));
  // The 48 covers the fixed text: "(", "device 0x" with four digits, "|function 0x" with up to
  // three digits, the remaining "|" separators and ")".
  char* out = line.Reserve(fields.device_name.size() + fields.method_name.size() +
                           fields.access_name.size() + 48);
  *out++ = '(';
  if (fields.device_name.empty()) {
    out = PutText(out, "device 0x");
    PutHexPair(out, static_cast<uint8_t>(fields.device_type >> 8));
    PutHexPair(out + 2, static_cast<uint8_t>(fields.device_type));
    out += 4;
  } else {
    out = PutText(out, fields.device_name);
  }
  out = PutText(out, "|function 0x");
  bool digit = false;
  // The function's nibbles are taken from bit 8 down. Leading zero nibbles are skipped, but the
  // last nibble is always written, so 0x3C gives "3C" and 0 gives "0".
  for (int shift = 8; shift >= 0; shift -= 4) {
    const uint32_t nibble = fields.function >> shift & 0xF;
    if (nibble == 0 && !digit && shift != 0) continue;
    digit = true;
    *out++ = kHexDigits[nibble];
  }
  *out++ = '|';
  out = PutText(out, fields.method_name);
  *out++ = '|';
  out = PutText(out, fields.access_name);
  *out++ = ')';
  line.CommitTo(out);
}

void RenderUncachedVerboseNames(ReportLine& line, const VerboseNameTable& table, uint64_t value,
                                NameTextCache* cache) {
  if (table.rule == VerboseRule::kControlCode) {
    RenderControlCode(line, table, value);
    return;
  }
  const bool flag_rule = table.rule == VerboseRule::kFlags;
  if (!flag_rule) {
    // One name at most, found by halving: quicker than the cache.
    const auto row = std::lower_bound(table.rows.begin(), table.rows.end(), value,
                                      [](const NameRow& r, uint64_t v) { return r.value < v; });
    // Without an exact match nothing is written.
    if (row == table.rows.end() || row->value != value) return;
    char* out = line.Reserve(row->name.size() + 2);
    *out++ = '(';
    out = PutText(out, row->name);
    *out++ = ')';
    line.CommitTo(out);
    return;
  }
  // A value over 32 bits is neither looked up in the cache nor stored in it, because the cache
  // takes 32-bit values.
  const bool cached = cache != nullptr && value <= UINT32_MAX;
  const auto value32 = static_cast<uint32_t>(value);
  const size_t start = line.Line().size();
  // The names of the set bits, in row order, then the bits no row covers,
  // in one pass over the rows (they are disjoint masks).
  size_t room = 2 + 1 + 18;
  for (const NameRow& row : table.rows) room += row.name.size() + 1;
  // The first reserved character is left for "(", which is written only once there is something to
  // show.
  char* const open = line.Reserve(room);
  char* out = open + 1;
  uint64_t left = value;
  for (const NameRow& row : table.rows) {
    // A row counts only when all of its bits are set; its bits are then taken out of `left`.
    if ((value & row.value) != row.value) continue;
    if (out != open + 1) *out++ = '|';
    out = PutText(out, row.name);
    left &= ~uint64_t{row.value};
  }
  const bool named = out != open + 1;
  // With neither a name nor a remainder nothing is committed, so the text stored in the cache is
  // empty.
  if (named || left != 0) {
    *open = '(';
    if (left != 0) {
      if (named) *out++ = '|';
      *out++ = '0';
      *out++ = 'x';
      // A remainder over 32 bits takes sixteen digits, otherwise eight: 0x5 gives "0x00000005".
      if (left > UINT32_MAX) {
        PutHex32(out, static_cast<uint32_t>(left >> 32));
        out += 8;
      }
      PutHex32(out, static_cast<uint32_t>(left));
      out += 8;
    }
    *out++ = ')';
    line.CommitTo(out);
  }
  if (cached) cache->Store(table.rows, flag_rule, value32, line.Line().substr(start));
}

bool PoolTagChars(uint32_t tag, char (&chars)[4]) {
  for (int i = 0; i < 4; ++i) {
    // Bytes are taken lowest first, so tag 0x656C6946 gives 'F', 'i', 'l', 'e'.
    const auto byte = static_cast<uint8_t>(tag >> (8 * i));
    if (byte < 0x20 || byte > 0x7E) return false;
    chars[i] = static_cast<char>(byte);
  }
  return true;
}

void RenderPoolTag(ReportLine& line, uint32_t tag) {
  char chars[4];
  if (!PoolTagChars(tag, chars)) return;
  char* out = line.Reserve(8);
  out[0] = '(';
  out[1] = '\'';
  std::memcpy(out + 2, chars, 4);
  out[6] = '\'';
  out[7] = ')';
  line.CommitTo(out + 8);
}

}  // namespace callsift
