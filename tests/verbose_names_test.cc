#include "tables/verbose_names.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace callsift {
namespace {

std::vector<std::string> Names(const NamedValue& named) {
  return {named.names().begin(), named.names().end()};
}

// Each case names a value by a table's own rule: an enumeration gives one
// name or none, a flag table the names of its set bits and the bits no row
// covers.
TEST(VerboseNamesTest, ValuesAreNamedByTheirTablesRule) {
  const struct {
    NameTableId table;
    uint64_t value;
    std::vector<std::string> names;
    uint64_t remainder;
  } cases[] = {
      // CreateDisposition is one value, not bits.
      {NameTableId::kCreateDisposition, 5, {"FILE_OVERWRITE_IF"}, 0},
      {NameTableId::kCreateDisposition, 0, {"FILE_SUPERSEDE"}, 0},
      {NameTableId::kCreateDisposition, 3, {"FILE_OPEN_IF"}, 0},
      {NameTableId::kCreateDisposition, 6, {}, 0},
      {NameTableId::kCreateDisposition, 0x100000005, {}, 0},
      // File access: file rights, standard and generic rights, never share flags.
      {NameTableId::kFileAccess, 0x00100001, {"FILE_READ_DATA", "SYNCHRONIZE"}, 0},
      // Bits 18 and 19 are the standard rights WRITE_DAC and WRITE_OWNER.
      {NameTableId::kFileAccess,
       0x001F0003,
       {"FILE_READ_DATA", "FILE_WRITE_DATA", "DELETE", "READ_CONTROL", "WRITE_DAC", "WRITE_OWNER",
        "SYNCHRONIZE"},
       0},
      // ACCESS_SYSTEM_SECURITY and MAXIMUM_ALLOWED are no rights of a file,
      // and bit 9 belongs to no file right.
      {NameTableId::kFileAccess, 0x83100200, {"SYNCHRONIZE", "GENERIC_READ"}, 0x03000200},
      {NameTableId::kFileAccess, 0, {}, 0},
      // Rights specific to another object are its own, or remainder.
      {NameTableId::kEventAccess,
       0x001F0003,
       {"EVENT_QUERY_STATE", "EVENT_MODIFY_STATE", "DELETE", "READ_CONTROL", "WRITE_DAC",
        "WRITE_OWNER", "SYNCHRONIZE"},
       0},
      {NameTableId::kMutantAccess, 0x00100003, {"MUTANT_QUERY_STATE", "SYNCHRONIZE"}, 0x2},
      {NameTableId::kShareAccess,
       0x7,
       {"FILE_SHARE_READ", "FILE_SHARE_WRITE", "FILE_SHARE_DELETE"},
       0},
      {NameTableId::kShareAccess, 0x80000001, {"FILE_SHARE_READ"}, 0x80000000},
      {NameTableId::kFileAttributes, 0x80, {"FILE_ATTRIBUTE_NORMAL"}, 0},
      {NameTableId::kFileAttributes, 0x18, {"FILE_ATTRIBUTE_DIRECTORY"}, 0x8},
      {NameTableId::kCreateOptions,
       0x60,
       {"FILE_SYNCHRONOUS_IO_NONALERT", "FILE_NON_DIRECTORY_FILE"},
       0},
      {NameTableId::kCreateOptions,
       0x01000021,
       {"FILE_DIRECTORY_FILE", "FILE_SYNCHRONOUS_IO_NONALERT"},
       0x01000000},
      {NameTableId::kOpenOptions, 0x8400, {}, 0x8400},
      {NameTableId::kObjectAttributeFlags, 0x40, {"OBJ_CASE_INSENSITIVE"}, 0},
      {NameTableId::kFsInformationClass, 3, {"FileFsSizeInformation"}, 0},
      {NameTableId::kFileInformationClass, 3, {"FileBothDirectoryInformation"}, 0},
      {NameTableId::kFileInformationClass, 41, {}, 0},
      {NameTableId::kWaitReason, 0, {"Executive"}, 0},
      {NameTableId::kWaitReason, 26, {"WrKernel"}, 0},
      {NameTableId::kProcessorMode, 1, {"UserMode"}, 0},
      {NameTableId::kEventType, 1, {"SynchronizationEvent"}, 0},
      {NameTableId::kWaitType, 1, {"WaitAny"}, 0},
      {NameTableId::kTimerType, 0, {"NotificationTimer"}, 0},
      {NameTableId::kFirmwareReentry, 2, {"HalQuickRebootRoutine"}, 0},
      {NameTableId::kAllocationType, 0x00103000, {"MEM_COMMIT", "MEM_RESERVE", "MEM_TOP_DOWN"}, 0},
      {NameTableId::kPageProtection, 0x204, {"PAGE_READWRITE", "PAGE_NOCACHE"}, 0},
      {NameTableId::kBoolean, 1, {"TRUE"}, 0},
      {NameTableId::kBoolean, 0, {"FALSE"}, 0},
      {NameTableId::kBoolean, 2, {}, 0},
      {NameTableId::kNtStatus, 0, {"STATUS_SUCCESS"}, 0},
      {NameTableId::kNtStatus, 0x103, {"STATUS_PENDING"}, 0},
      {NameTableId::kNtStatus, 0xC0000034, {"STATUS_OBJECT_NAME_NOT_FOUND"}, 0},
      {NameTableId::kNtStatus, 0xC000026E, {"STATUS_VOLUME_DISMOUNTED"}, 0},
      {NameTableId::kNtStatus, 0xC0000007, {}, 0},
      {NameTableId::kNone, 1, {}, 0},
  };
  for (const auto& c : cases) {
    const VerboseNameTable& table = VerboseTableOf(c.table);
    const NamedValue named = NameValue(table, c.value);
    EXPECT_EQ(Names(named), c.names) << table.title << " " << std::hex << c.value;
    EXPECT_EQ(named.remainder, c.remainder) << table.title << " " << std::hex << c.value;
  }
}

// A flag value with every bit set names every row once, and what is left is
// exactly the bits no row holds; the widest value of an enumeration has no name.
TEST(VerboseNamesTest, EveryBitIsNamedOnceOrLeftInTheRemainder) {
  for (auto id = static_cast<size_t>(NameTableId::kNone) + 1;
       id < static_cast<size_t>(NameTableId::kEnd); ++id) {
    const VerboseNameTable& table = VerboseTableOf(static_cast<NameTableId>(id));
    ASSERT_FALSE(table.rows.empty()) << table.title;
    const NamedValue named = NameValue(table, ~uint64_t{0});
    if (table.rule == VerboseRule::kOneName) {
      EXPECT_EQ(named.count, 0) << table.title;
      for (const NameRow& row : table.rows) {
        EXPECT_EQ(Names(NameValue(table, row.value)),
                  std::vector<std::string>{std::string(row.name)})
            << table.title;
      }
      continue;
    }
    uint64_t covered = 0;
    for (const NameRow& row : table.rows) covered |= row.value;
    EXPECT_EQ(named.count, table.rows.size()) << table.title;
    EXPECT_EQ(named.remainder, ~covered) << table.title;
    const std::set<std::string_view> distinct(named.names().begin(), named.names().end());
    EXPECT_EQ(distinct.size(), table.rows.size()) << table.title;
  }
}

}  // namespace
}  // namespace callsift
