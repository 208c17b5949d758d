#include "decode/named_value_renderers.h"

namespace callsift {

void RenderFlagNames(ReportLine& line, uint32_t value, std::span<const NameRow> table) {
  if (!line.emit_enabled) return;
  line.AppendChar('(');
  bool first = true;
  for (const NameRow& row : table) {
    if ((value & row.value) != row.value) continue;
    if (!first) line.AppendChar('|');
    line.AppendText(row.name);
    first = false;
  }
  line.AppendChar(')');
}

void RenderEnumName(ReportLine& line, uint32_t value, std::span<const NameRow> table) {
  if (!line.emit_enabled) return;
  line.AppendChar('(');
  for (const NameRow& row : table) {
    if (row.value == value) {
      line.AppendText(row.name);
      break;
    }
  }
  line.AppendChar(')');
}

}  // namespace callsift
