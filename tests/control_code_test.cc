/*
 * Checks how control codes split into their CTL_CODE fields and how they render as text: a named
 * code shows as its name in parentheses, any other as device, function, method and access joined
 * by bars. ControlCodeText renders one code through the control-code verbose name table into a
 * string. The first test walks a hand-made list of codes, and the second walks every row of the
 * name table itself.
 */
#include "tables/control_code.h"

#include <gtest/gtest.h>

#include <string>

#include "output/text_names.h"
#include "tables/verbose_names.h"

namespace callsift {
namespace {

// Renders into a ReportLine backed by a StringSink and returns the finished line as a string.
std::string ControlCodeText(uint64_t code) {
  StringSink sink;
  ReportLine line(sink);
  RenderVerboseNames(line, VerboseTableOf(NameTableId::kControlCode), code, nullptr);
  return std::string(line.Line());
}

// The fields of CTL_CODE: each one at its own bits, named from the public
// lists, and a code's text is its own name or those four fields.
TEST(ControlCodeTest, CodesSplitIntoTheirFourFieldsAndShowTheirNameOrFields) {
  // Layout checked below: device type in bits 16 to 31, access in 14 and 15, function in 2 to 13,
  // method in 0 and 1; so 0x0033A009 splits into device 0x33, access 2, function 0x802 and method
  // 1.
  const struct {
    uint32_t code;
    uint32_t device_type, function, method, access;
    std::string device, method_name, access_name;
    std::string text;
  } cases[] = {
      {0x00024000, 2, 0x000, 0, 1, "FILE_DEVICE_CD_ROM", "METHOD_BUFFERED", "FILE_READ_ACCESS",
       "(IOCTL_CDROM_READ_TOC)"},
      {0x000240F0, 2, 0x03C, 0, 1, "FILE_DEVICE_CD_ROM", "METHOD_BUFFERED", "FILE_READ_ACCESS",
       "(FILE_DEVICE_CD_ROM|function 0x3C|METHOD_BUFFERED|FILE_READ_ACCESS)"},
      {0x00090020, 9, 0x008, 0, 0, "FILE_DEVICE_FILE_SYSTEM", "METHOD_BUFFERED", "FILE_ANY_ACCESS",
       "(FSCTL_DISMOUNT_VOLUME)"},
      // Every field at its widest: no type of that number, both accesses.
      {0xFFFFFFFF, 0xFFFF, 0xFFF, 3, 3, "", "METHOD_NEITHER", "FILE_READ_ACCESS|FILE_WRITE_ACCESS",
       "(device 0xFFFF|function 0xFFF|METHOD_NEITHER|FILE_READ_ACCESS|FILE_WRITE_ACCESS)"},
      {0x00000000, 0, 0, 0, 0, "", "METHOD_BUFFERED", "FILE_ANY_ACCESS",
       "(device 0x0000|function 0x0|METHOD_BUFFERED|FILE_ANY_ACCESS)"},
      {0x0033A009, 0x33, 0x802, 1, 2, "FILE_DEVICE_DVD", "METHOD_IN_DIRECT", "FILE_WRITE_ACCESS",
       "(FILE_DEVICE_DVD|function 0x802|METHOD_IN_DIRECT|FILE_WRITE_ACCESS)"},
      {0x8000E01E, 0x8000, 0x807, 2, 3, "", "METHOD_OUT_DIRECT",
       "FILE_READ_ACCESS|FILE_WRITE_ACCESS",
       "(device 0x8000|function 0x807|METHOD_OUT_DIRECT|FILE_READ_ACCESS|FILE_WRITE_ACCESS)"},
  };
  for (const auto& c : cases) {
    const ControlCodeFields fields = SplitControlCode(c.code);
    EXPECT_EQ(fields.device_type, c.device_type) << std::hex << c.code;
    EXPECT_EQ(fields.function, c.function) << std::hex << c.code;
    EXPECT_EQ(fields.method, c.method) << std::hex << c.code;
    EXPECT_EQ(fields.access, c.access) << std::hex << c.code;
    EXPECT_EQ(fields.device_name, c.device) << std::hex << c.code;
    EXPECT_EQ(fields.method_name, c.method_name) << std::hex << c.code;
    EXPECT_EQ(fields.access_name, c.access_name) << std::hex << c.code;
    EXPECT_EQ(ControlCodeText(c.code), c.text) << std::hex << c.code;
  }
}

// Every named code is shown by its name, and its fields put back together
// give the code again.
TEST(ControlCodeTest, EveryNamedCodeShowsItsNameAndItsFieldsRebuildIt) {
  const VerboseNameTable& table = VerboseTableOf(NameTableId::kControlCode);
  // Stops the test if the table is empty, so the loop cannot pass by checking nothing.
  ASSERT_FALSE(table.rows.empty());
  for (const NameRow& row : table.rows) {
    std::string shown = "(";
    shown.append(row.name).push_back(')');
    EXPECT_EQ(ControlCodeText(row.value), shown);
    const ControlCodeFields fields = SplitControlCode(row.value);
    // Shifting the fields back into place must give the row's value exactly, so no bits are lost
    // or shared between fields.
    EXPECT_EQ(fields.device_type << 16 | fields.access << 14 | fields.function << 2 | fields.method,
              row.value)
        << row.name;
    // Every named code must also have a named device type.
    EXPECT_FALSE(fields.device_name.empty()) << row.name;
  }
}

}  // namespace
}  // namespace callsift
