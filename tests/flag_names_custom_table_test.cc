// The flag rule over tables other than the catalogue's: any row count, rows
// of several bits, a row of no bits, and tables longer than one pass of 64.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output/text_names.h"

namespace callsift {
namespace {

// The rule as written: every row whose bits are all set, in table order.
std::string Expected(uint32_t value, const std::vector<NameRow>& table) {
  std::string text = "(";
  bool first = true;
  for (const NameRow& row : table) {
    if ((value & row.value) != row.value) continue;
    if (!first) text += '|';
    text += row.name;
    first = false;
  }
  return text + ")";
}

std::string Rendered(uint32_t value, const std::vector<NameRow>& table) {
  StringSink sink;
  ReportLine line(sink);
  RenderFlagNames(line, value, table);
  return std::string(line.Line());
}

// Names live as long as the tables that point at them.
std::vector<std::string> names;

std::vector<NameRow> Table(size_t rows) {
  std::vector<NameRow> table;
  for (size_t i = 0; i < rows; ++i) {
    names.push_back("ROW_" + std::to_string(i));
    // Single bits, pairs and wider masks in turn, and a row of no bits.
    const uint32_t value = i % 7 == 6 ? 0 : (i % 3 == 0 ? 1u << (i % 32) : 0x11u << (i % 28));
    table.push_back({names.back(), value});
  }
  return table;
}

TEST(FlagNamesCustomTableTest, MatchesTheRuleForAnyRowCount) {
  names.reserve(1000);
  for (size_t rows : {0, 1, 5, 63, 64, 65, 130}) {
    const std::vector<NameRow> table = Table(rows);
    for (uint32_t value : {0u, 1u, 0x11u, 0x33u, 0x80000000u, 0x0F0F0F0Fu, 0xFFFFFFFFu}) {
      EXPECT_EQ(Rendered(value, table), Expected(value, table)) << rows << " rows, " << value;
    }
  }
}

}  // namespace
}  // namespace callsift
