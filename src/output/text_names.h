// Names for 32-bit values in the text report: in parentheses behind the value.
#pragma once

#include <cstdint>
#include <span>

#include "output/name_text_cache.h"
#include "output/report_line.h"
#include "tables/arg_types.h"
#include "tables/verbose_names.h"

namespace callsift {

// The flag rule: every row whose bits are all set in the value, in table
// order, separated by "|".
void RenderFlagNames(ReportLine& line, uint32_t value, std::span<const NameRow> table);

// The exact-match rule: the first row whose value equals the value.
void RenderEnumName(ReportLine& line, uint32_t value, std::span<const NameRow> table);

// The names of a value by its table's rule, looked up in its table and
// kept in `cache` (a null cache keeps nothing).
void RenderUncachedNames(ReportLine& line, const NameTable& table, uint32_t value,
                         NameTextCache* cache);

// The names of a value by its table's rule, from `cache` when it holds them
// (a null cache looks every text up). A text held is copied here, inline.
inline void RenderNames(ReportLine& line, const NameTable& table, uint32_t value,
                        NameTextCache* cache) {
  if (cache) {
    if (const NameTextCache::Entry* entry =
            cache->Find(table.rows, table.rule == NameRule::kFlags, value)) {
      line.CommitTo(entry->CopyTo(line.Reserve(entry->text.size())));
      return;
    }
  }
  RenderUncachedNames(line, table, value, cache);
}

// The names of a value in the verbose report, by the table's rule: an
// enumeration's one name; flags' names joined by "|", then the bits that no
// name covers as "0x%08X" (alone when no name applies). Nothing at all when
// there is neither a name nor a remainder. From `cache` when it holds them
// (RenderUncachedVerboseNames looks a text up and keeps it there).
// A control code's table writes RenderControlCode's text.
void RenderUncachedVerboseNames(ReportLine& line, const VerboseNameTable& table, uint64_t value,
                                NameTextCache* cache);
inline void RenderVerboseNames(ReportLine& line, const VerboseNameTable& table, uint64_t value,
                               NameTextCache* cache) {
  // A flag value's text held is copied here, inline.
  if (table.rule == VerboseRule::kFlags && cache != nullptr && value <= UINT32_MAX) {
    if (const NameTextCache::Entry* entry =
            cache->Find(table.rows, true, static_cast<uint32_t>(value))) {
      line.CommitTo(entry->CopyTo(line.Reserve(entry->text.size())));
      return;
    }
  }
  RenderUncachedVerboseNames(line, table, value, cache);
}

// An I/O control code in the verbose report: "(NAME)" for a code with a name
// of its own, otherwise its four fields as
// "(FILE_DEVICE_CD_ROM|function 0x3C|METHOD_BUFFERED|FILE_READ_ACCESS)", a
// device type without a name as "device 0x%04X", the function in hex without
// leading zeros. RenderVerboseNames writes it for a table of that rule.
void RenderControlCode(ReportLine& line, const VerboseNameTable& table, uint64_t value);

// The four characters of a pool tag, lowest byte first; false when one of
// them is not printable (0x20 to 0x7E).
bool PoolTagChars(uint32_t tag, char (&chars)[4]);

// "('File')": the four characters of a pool tag, lowest byte first, when all
// of them are printable; nothing otherwise.
void RenderPoolTag(ReportLine& line, uint32_t tag);

}  // namespace callsift
