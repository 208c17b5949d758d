/*
 * Tests how values are rendered as names into a ReportLine that writes to a StringSink. There are
 * two rules. The flag rule names table rows in table order, joined by '|'. The exact-match rule
 * names at most one row. Every result is wrapped in parentheses, so a value that names nothing
 * renders as "()".
 */
#include "output/text_names.h"

#include <gtest/gtest.h>

#include <string>

#include "tables/value_tables.h"

namespace callsift {
namespace {

// Renders the value with the flag rule and returns the line built so far.
std::string Flags(uint32_t value, std::span<const NameRow> table) {
  StringSink sink;
  ReportLine line(sink);
  RenderFlagNames(line, value, table);
  return std::string(line.Line());
}

// Renders the value with the exact-match rule, always against FileInformationClassNames.
std::string Enum(uint32_t value) {
  StringSink sink;
  ReportLine line(sink);
  RenderEnumName(line, value, FileInformationClassNames);
  return std::string(line.Line());
}

TEST(NamedValueTest, TablesHaveTheirRowCounts) {
  EXPECT_EQ(AccessFlagNames.size(), 12u);
  EXPECT_EQ(DispositionNames.size(), 6u);
  EXPECT_EQ(CreateOptionNames.size(), 26u);
  EXPECT_EQ(ObjectFlagNames.size(), 6u);
  EXPECT_EQ(FileInformationClassNames.size(), 41u);
}

// The expected strings show that a row is named when all of its bits are set in the value, so rows
// can overlap. For example, disposition 3 names FILE_OPEN and FILE_CREATE, which 1 and 2 name
// alone, and also FILE_OPEN_IF. An empty table names nothing, even with all bits set.
TEST(NamedValueTest, FlagRuleNamesMatchingRowsInTableOrder) {
  struct Case {
    std::span<const NameRow> table;
    uint32_t value;
    const char* names;
  };
  const Case cases[] = {
      {AccessFlagNames, 0xC0100080,
       "(SYNCHRONIZE|GENERIC_WRITE|GENERIC_READ|FILE_ATTRIBUTE_NORMAL)"},
      {AccessFlagNames, 3, "(FILE_SHARE_READ|FILE_SHARE_WRITE)"},
      {AccessFlagNames, 0x10000000, "(GENERIC_ALL|FILE_FLAG_RANDOM_ACCESS)"},
      {AccessFlagNames, 0x80000001, "(GENERIC_READ|FILE_SHARE_READ)"},
      {AccessFlagNames, 0x001F01FF,
       "(DELETE|READ_CONTROL|SYNCHRONIZE|FILE_SHARE_READ|FILE_SHARE_WRITE|FILE_SHARE_DELETE|"
       "FILE_ATTRIBUTE_NORMAL)"},
      {AccessFlagNames, 0, "()"},
      {DispositionNames, 1, "(FILE_OPEN)"},
      {DispositionNames, 2, "(FILE_CREATE)"},
      {DispositionNames, 3, "(FILE_OPEN|FILE_CREATE|FILE_OPEN_IF)"},
      {DispositionNames, 4, "(FILE_OVERWRITE)"},
      {DispositionNames, 5,
       "(FILE_OPEN|FILE_OVERWRITE|FILE_OVERWRITE_IF|FILE_MAXIMUM_DISPOSITION)"},
      {DispositionNames, 0, "()"},
      {CreateOptionNames, 0x60, "(FILE_SYNCHRONOUS_IO_NONALERT|FILE_NON_DIRECTORY_FILE)"},
      {CreateOptionNames, 0x41,
       "(FILE_DIRECTORY_FILE|FILE_NON_DIRECTORY_FILE|FILE_COPY_STRUCTURED_STORAGE)"},
      {CreateOptionNames, 0x32,
       "(FILE_WRITE_THROUGH|FILE_SYNCHRONOUS_IO_ALERT|FILE_SYNCHRONOUS_IO_NONALERT|"
       "FILE_VALID_PIPE_OPTION_FLAGS|FILE_VALID_MAILSLOT_OPTION_FLAGS)"},
      {CreateOptionNames, 0x4021,
       "(FILE_DIRECTORY_FILE|FILE_SYNCHRONOUS_IO_NONALERT|FILE_OPEN_FOR_BACKUP_INTENT)"},
      {CreateOptionNames, 0x10000, "()"},
      {CreateOptionNames, 0x1000000, "()"},
      {ObjectFlagNames, 0x40, "(OBJ_CASE_INSENSITIVE)"},
      {ObjectFlagNames, 0xC0, "(OBJ_CASE_INSENSITIVE|OBJ_OPENIF)"},
      {ObjectFlagNames, 0x1, "()"},
      {{}, 0xFFFFFFFF, "()"},
  };
  for (const Case& c : cases) {
    // Prints the failing value in hex.
    EXPECT_EQ(Flags(c.value, c.table), c.names) << std::hex << c.value;
  }
}

TEST(NamedValueTest, AllLowBitsNameEveryCreateOptionRow) {
  std::string expected = "(";
  for (const NameRow& row : CreateOptionNames) {
    // Adds a separator only once something follows the opening parenthesis.
    expected += std::string(expected.size() > 1 ? "|" : "") + std::string(row.name);
  }
  expected += ")";
  // Passing with 0xFFFFFF shows that every row's bits lie within the low 24 bits.
  EXPECT_EQ(Flags(0xFFFFFF, CreateOptionNames), expected);
  // Confirms that FILE_VALID_SET_FLAGS is the table's last row.
  EXPECT_NE(expected.find("|FILE_VALID_SET_FLAGS)"), std::string::npos);
}

TEST(NamedValueTest, ExactMatchRuleNamesOneClass) {
  EXPECT_EQ(Enum(1), "(FileDirectoryInformation)");
  EXPECT_EQ(Enum(0x12), "(FileAllInformation)");
  EXPECT_EQ(Enum(22), "(FileStreamInformation)");
  EXPECT_EQ(Enum(41), "(FileMaximumInformation)");
  EXPECT_EQ(Enum(0), "()");
  EXPECT_EQ(Enum(42), "()");
  EXPECT_EQ(Enum(0xFFFFFFFF), "()");
  // Row value-1 holds value, so the table is dense and ordered from 1 to 41. This is why 0 and 42
  // render as "()".
  for (uint32_t value = 1; value <= 41; ++value) {
    EXPECT_EQ(FileInformationClassNames[value - 1].value, value);
  }
}

}  // namespace
}  // namespace callsift
