#include "tables/verbose_names.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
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
      // The console's classes end at 36; 37 is their count, no class.
      {NameTableId::kFileInformationClass, 28, {"FileCompressionInformation"}, 0},
      {NameTableId::kFileInformationClass, 29, {"FileObjectIdInformation"}, 0},
      {NameTableId::kFileInformationClass, 34, {"FileNetworkOpenInformation"}, 0},
      {NameTableId::kFileInformationClass, 35, {"FileAttributeTagInformation"}, 0},
      {NameTableId::kFileInformationClass, 36, {"FileTrackingInformation"}, 0},
      {NameTableId::kFileInformationClass, 37, {}, 0},
      {NameTableId::kFileInformationClass, 38, {}, 0},
      {NameTableId::kFileInformationClass, 40, {}, 0},
      {NameTableId::kFileInformationClass, 0, {}, 0},
      {NameTableId::kFsInformationClass, 8, {"FileFsObjectIdInformation"}, 0},
      {NameTableId::kFsInformationClass, 9, {}, 0},
      {NameTableId::kWaitReason, 0, {"Executive"}, 0},
      {NameTableId::kWaitReason, 26, {"WrKernel"}, 0},
      {NameTableId::kProcessorMode, 1, {"UserMode"}, 0},
      {NameTableId::kEventType, 1, {"SynchronizationEvent"}, 0},
      {NameTableId::kWaitType, 1, {"WaitAny"}, 0},
      {NameTableId::kTimerType, 0, {"NotificationTimer"}, 0},
      {NameTableId::kFirmwareReentry, 2, {"HalQuickRebootRoutine"}, 0},
      {NameTableId::kAllocationType, 0x00103000, {"MEM_COMMIT", "MEM_RESERVE", "MEM_TOP_DOWN"}, 0},
      {NameTableId::kPageProtection, 0x204, {"PAGE_READWRITE", "PAGE_NOCACHE"}, 0},
      // The console's own bits of its header.
      {NameTableId::kPageProtection, 0x804, {"PAGE_READWRITE", "PAGE_OLD_VIDEO"}, 0},
      {NameTableId::kPageProtection, 0x1004, {"PAGE_READWRITE"}, 0x1000},
      {NameTableId::kAllocationType,
       0xA0801000,
       {"MEM_COMMIT", "MEM_NOZERO", "MEM_LARGE_PAGES", "MEM_4MB_PAGES"},
       0},
      {NameTableId::kAllocationType, 0x40001000, {"MEM_COMMIT"}, 0x40000000},
      {NameTableId::kIrql, 0, {"PASSIVE_LEVEL"}, 0},
      {NameTableId::kIrql, 1, {"APC_LEVEL"}, 0},
      {NameTableId::kIrql, 2, {"DISPATCH_LEVEL"}, 0},
      {NameTableId::kIrql, 3, {}, 0},
      {NameTableId::kIrql, 0x102, {}, 0},
      {NameTableId::kControlCode, 0x00024000, {"IOCTL_CDROM_READ_TOC"}, 0},
      {NameTableId::kControlCode, 0x00070000, {"IOCTL_DISK_GET_DRIVE_GEOMETRY"}, 0},
      {NameTableId::kControlCode, 0x00074004, {"IOCTL_DISK_GET_PARTITION_INFO"}, 0},
      {NameTableId::kControlCode, 0x00090020, {"FSCTL_DISMOUNT_VOLUME"}, 0},
      {NameTableId::kControlCode, 0x0004D004, {"IOCTL_SCSI_PASS_THROUGH"}, 0},
      {NameTableId::kControlCode, 0x002D1400, {"IOCTL_STORAGE_QUERY_PROPERTY"}, 0},
      {NameTableId::kControlCode, 0x000240F0, {}, 0},
      {NameTableId::kDeviceType, 0x33, {"FILE_DEVICE_DVD"}, 0},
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
    if (table.rule != VerboseRule::kFlags) {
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

// Every status code of the console SDK's ntstatus.h (tests/data, public
// facts) has a name: its own, or for the two codes that share a value with
// an older name, that name.
TEST(VerboseNamesTest, EveryStatusCodeOfTheConsoleHeaderIsNamed) {
  const std::map<std::string, std::string> shared_value = {
      {"STATUS_WAIT_0", "STATUS_SUCCESS"},
      {"STATUS_ABANDONED_WAIT_0", "STATUS_ABANDONED"},
  };
  std::ifstream file(CALLSIFT_TEST_DATA_DIR "/console-ntstatus.tsv");
  ASSERT_TRUE(file) << "cannot read the status codes";
  const VerboseNameTable& table = VerboseTableOf(NameTableId::kNtStatus);
  std::set<std::string> seen;
  std::string line;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#' || line.starts_with("value\t")) continue;
    std::istringstream fields(line);
    std::string value_text, name;
    ASSERT_TRUE(std::getline(fields, value_text, '\t') && std::getline(fields, name)) << line;
    const uint64_t value = std::stoull(value_text, nullptr, 16);
    const auto alias = shared_value.find(name);
    const std::string expected = alias == shared_value.end() ? name : alias->second;
    EXPECT_EQ(Names(NameValue(table, value)), std::vector<std::string>{expected}) << line;
    seen.insert(name);
  }
  // The console's own codes and the families named in full are among them.
  for (const char* name :
       {"STATUS_IMAGE_GAME_REGION_VIOLATION", "STATUS_IMAGE_MEDIA_TYPE_VIOLATION",
        "STATUS_INVALID_PARAMETER_1", "STATUS_INVALID_PARAMETER_12", "STATUS_FLOAT_UNDERFLOW",
        "STATUS_NO_YIELD_PERFORMED", "STATUS_WAIT_0"}) {
    EXPECT_TRUE(seen.contains(name)) << name;
  }
}

// Every table against the public headers' facts (tests/data): each table
// holds exactly the names and values listed for it, no more and no fewer.
// The console SDK's enumerations and its PAGE_* and MEM_* bits are listed
// whole, so a class or a bit that the table lacks or adds fails here.
TEST(VerboseNamesTest, EveryTableHoldsExactlyThePublicHeadersNamesAndValues) {
  std::ifstream file(CALLSIFT_TEST_DATA_DIR "/name-table-facts.tsv");
  ASSERT_TRUE(file) << "cannot read the name table facts";
  std::map<std::string, std::set<std::pair<std::string, uint64_t>>> facts;
  std::string line;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#' || line.starts_with("table\t")) continue;
    std::istringstream fields(line);
    std::string table, name, value;
    ASSERT_TRUE(std::getline(fields, table, '\t') && std::getline(fields, name, '\t') &&
                std::getline(fields, value, '\t'))
        << line;
    EXPECT_TRUE(facts[table].emplace(name, std::stoull(value, nullptr, 16)).second) << line;
  }
  for (auto id = static_cast<size_t>(NameTableId::kNone) + 1;
       id < static_cast<size_t>(NameTableId::kEnd); ++id) {
    const VerboseNameTable& table = VerboseTableOf(static_cast<NameTableId>(id));
    std::set<std::pair<std::string, uint64_t>> rows;
    for (const NameRow& row : table.rows) rows.emplace(row.name, row.value);
    const auto listed = facts.find(std::string(table.title));
    ASSERT_NE(listed, facts.end()) << table.title << " has no facts";
    EXPECT_EQ(rows, listed->second) << table.title;
    facts.erase(listed);
  }
  EXPECT_TRUE(facts.empty()) << facts.begin()->first << " is no table";
}

}  // namespace
}  // namespace callsift
