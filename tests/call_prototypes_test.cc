/*
 * Checks the prototype table, looked up by ordinal through PrototypeOf, against itself and against
 * facts kept outside it. The first tests walk ordinals 1 to kCallCount inclusive and check a rule
 * for each row. Stdcall and fastcall widths must add up to argument_bytes. Variadic and data rows
 * must carry kNoArgumentBytes. Each ordinal needs a nonzero class mask drawn from kCallClassNames,
 * and each name must match LookUpCall's catalogue. Chosen parameters must carry the width, kind
 * and name table the decoder uses. The last test reads kernel-exports.tsv and writes each row in
 * that file's text form through ConventionWord and ParameterText. It compares them field by field,
 * and a map of listed departures is both applied and checked off, so each one must still be met.
 */
#include "tables/call_prototypes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "call_ordinals.h"

namespace callsift {
namespace {

// Writes a convention in the word the export file's third column uses, so variadic rows compare as
// "cdecl"; the "?" after the switch is reached only for a value outside the four enumerators.
std::string ConventionWord(CallingConvention convention) {
  switch (convention) {
    case CallingConvention::kStdcall:
      return "stdcall";
    case CallingConvention::kFastcall:
      return "fastcall";
    case CallingConvention::kVariadic:
      return "cdecl";
    case CallingConvention::kData:
      return "data";
  }
  return "?";
}

// "TYPE NAME; TYPE NAME", with "; ..." behind a variadic row's fixed ones.
std::string ParameterText(const CallPrototype& row) {
  // Builds the export file's parameter column: for ordinal 362 the fixed CHAR* Buffer and CHAR*
  // Format plus the variadic mark give "CHAR* Buffer; CHAR* Format; ...", and a row with no fixed
  // parameters and no variadic mark gives "", matching the sixth field padded in for five-field
  // lines.
  std::string text;
  for (const ParamPrototype& param : row.params) {
    if (!text.empty()) text += "; ";
    text += std::string(param.ctype) + " " + std::string(param.name);
  }
  // The separator is added only when fixed parameters came before, so a variadic row without fixed
  // ones reads "..." alone.
  if (row.IsVariadic()) text += text.empty() ? "..." : "; ...";
  return text;
}

// Only the names are kept, so the variadic test checks the fixed parameters' order and spelling
// apart from their types.
std::vector<std::string> ParamNames(const CallPrototype& row) {
  std::vector<std::string> names;
  for (const ParamPrototype& param : row.params) names.emplace_back(param.name);
  return names;
}

// A missing or extra parameter, or a 64-bit value counted as one slot, shows
// as a sum that differs from the export list's count.
TEST(CallPrototypesTest, WidthsAddUpToThePublishedByteCountOfEveryStdcallAndFastcallRow) {
  // The final count pins how many rows are stdcall or fastcall, so a row that moves to another
  // convention fails even when its widths still add up.
  int rows_checked = 0;
  for (uint32_t ordinal = 1; ordinal <= kCallCount; ++ordinal) {
    const CallPrototype& row = PrototypeOf(ordinal);
    if (row.convention != CallingConvention::kStdcall &&
        row.convention != CallingConvention::kFastcall) {
      continue;
    }
    ++rows_checked;
    int sum = 0;
    // A LARGE_INTEGER counts 8: for ordinal 19, Increment (8) and Lock (4) leave 4 for Addend to
    // reach the published 16.
    for (const ParamPrototype& param : row.params) sum += param.width;
    EXPECT_EQ(sum, row.argument_bytes) << row.name;
    // For these two conventions the fixed-parameter bytes and the published count are one number.
    // Variadic rows, checked next, have param_bytes without argument_bytes.
    EXPECT_EQ(row.param_bytes, row.argument_bytes) << row.name;
  }
  EXPECT_EQ(rows_checked, 332);
}

TEST(CallPrototypesTest, VariadicRowsHaveNoCountAndListTheirFixedParameters) {
  const struct {
    uint32_t ordinal;
    std::vector<std::string> params;
  } cases[] = {
      {8, {"Format"}},                       // DbgPrint
      {361, {"Buffer", "Count", "Format"}},  // RtlSnprintf
      {362, {"Buffer", "Format"}},           // RtlSprintf
      {363, {"Buffer", "Count", "Format"}},  // RtlVsnprintf
      {364, {"Buffer", "Format"}},           // RtlVsprintf
  };
  // Counting over every ordinal, not just the listed ones, makes a sixth variadic row fail here
  // even though no case names it.
  int variadic_rows = 0;
  for (uint32_t ordinal = 1; ordinal <= kCallCount; ++ordinal) {
    if (PrototypeOf(ordinal).IsVariadic()) ++variadic_rows;
  }
  EXPECT_EQ(variadic_rows, 5);
  for (const auto& c : cases) {
    const CallPrototype& row = PrototypeOf(c.ordinal);
    EXPECT_TRUE(row.IsVariadic()) << row.name;
    // A variadic row has no byte count of its own, so argument_bytes holds the kNoArgumentBytes
    // marker.
    EXPECT_EQ(row.argument_bytes, kNoArgumentBytes) << row.name;
    EXPECT_EQ(ParamNames(row), c.params) << row.name;
    // Four bytes per fixed parameter: the three names of ordinal 361 give 12, the two of ordinal
    // 362 give 8.
    EXPECT_EQ(row.param_bytes, 4 * c.params.size()) << row.name;
  }
}

TEST(CallPrototypesTest, DataRowsHaveNoParametersAndOnlyTheDataClass) {
  int data_rows = 0;
  for (uint32_t ordinal = 1; ordinal <= kCallCount; ++ordinal) {
    const CallPrototype& row = PrototypeOf(ordinal);
    // The data class works both ways: a data row has kClassData and nothing else, and no other row
    // may carry that bit.
    if (!row.IsData()) {
      EXPECT_EQ(ClassesOfCall(ordinal) & kClassData, 0) << row.name;
      continue;
    }
    ++data_rows;
    EXPECT_TRUE(row.params.empty()) << row.name;
    EXPECT_EQ(row.argument_bytes, kNoArgumentBytes) << row.name;
    EXPECT_EQ(ClassesOfCall(ordinal), kClassData) << row.name;
  }
  // The total pins the set of data rows; ordinals 156 and 322 are spot checks of known variables.
  EXPECT_EQ(data_rows, 34);
  EXPECT_TRUE(PrototypeOf(156).IsData());  // KeTickCount
  EXPECT_TRUE(PrototypeOf(322).IsData());  // XboxHardwareInfo
}

TEST(CallPrototypesTest, EveryExportIsInAClassNamedInTheClassList) {
  // Each class bit is checked against the bits gathered so far before it is OR-ed in, so two
  // entries sharing a bit fail; all_bits then bounds every call's mask.
  uint16_t all_bits = 0;
  for (const CallClassName& c : kCallClassNames) {
    EXPECT_EQ(all_bits & c.bit, 0) << c.name;
    all_bits |= c.bit;
  }
  EXPECT_EQ(std::size(kCallClassNames), 12u);
  for (uint32_t ordinal = 1; ordinal <= kCallCount; ++ordinal) {
    const uint16_t classes = ClassesOfCall(ordinal);
    EXPECT_NE(classes, 0) << PrototypeOf(ordinal).name;
    // Masking with the complement of all_bits leaves any bit that no named class owns.
    EXPECT_EQ(classes & ~all_bits, 0) << PrototypeOf(ordinal).name;
  }
  // One known member per class, eleven of the twelve; kClassData is covered by the data-row test.
  const struct {
    uint32_t ordinal;
    uint16_t bit;
  } members[] = {
      {kNtCreateFile, kClassFile},
      {kNtClose, kClassObject},
      {kKeWaitForSingleObject, kClassSync},
      {kExAllocatePool, kClassMemory},
      {kKeQuerySystemTime, kClassTime},
      {335, kClassCrypto},  // XcSHAInit
      {8, kClassDebug},     // DbgPrint
      {49, kClassHal},      // HalReturnToFirmware
      {290, kClassString},  // RtlInitUnicodeString
      {254, kClassThread},  // PsCreateSystemThread
      {86, kClassIo},       // IofCallDriver
  };
  for (const auto& m : members) {
    // A call may sit in several classes, so only the one bit is tested, not equality of the mask.
    EXPECT_NE(ClassesOfCall(m.ordinal) & m.bit, 0) << PrototypeOf(m.ordinal).name;
  }
}

TEST(CallPrototypesTest, NamesEqualTheClassicCatalogue) {
  for (uint32_t ordinal = 1; ordinal <= kCallCount; ++ordinal) {
    // The stored ordinal must equal the index it was looked up by, so the table has no gaps or
    // shifts; the name must also match the separate catalogue.
    EXPECT_EQ(PrototypeOf(ordinal).ordinal, ordinal);
    EXPECT_EQ(PrototypeOf(ordinal).name, LookUpCall(ordinal).name) << ordinal;
  }
}

// Rows whose facts the decoder leans on: 64-bit slots, the slot the header
// lacks, and the tables that name parameters by what they are.
TEST(CallPrototypesTest, ParametersCarryTheirWidthKindAndNameTable) {
  const struct {
    uint32_t ordinal;
    size_t index;
    std::string_view name;
    std::string_view ctype;
    uint8_t width;
    ValueKind kind;
    NameTableId names;
  } cases[] = {
      {kKeWaitForSingleObject, 0, "Object", "PVOID", 4, ValueKind::kPointer, NameTableId::kNone},
      {kKeWaitForSingleObject, 1, "WaitReason", "KWAIT_REASON", 4, ValueKind::kEnum,
       NameTableId::kWaitReason},
      {kKeWaitForSingleObject, 2, "WaitMode", "KPROCESSOR_MODE", 4, ValueKind::kEnum,
       NameTableId::kProcessorMode},
      {kKeWaitForSingleObject, 3, "Alertable", "BOOLEAN", 4, ValueKind::kBoolean,
       NameTableId::kBoolean},
      {19, 1, "Increment", "LARGE_INTEGER", 8, ValueKind::kLonglong, NameTableId::kNone},
      {19, 2, "Lock", "PKSPIN_LOCK", 4, ValueKind::kPointer, NameTableId::kNone},
      {149, 1, "DueTime", "LARGE_INTEGER", 8, ValueKind::kLonglong, NameTableId::kNone},
      {kNtClose, 0, "Handle", "HANDLE", 4, ValueKind::kHandle, NameTableId::kNone},
      {kNtCreateFile, 1, "DesiredAccess", "ACCESS_MASK", 4, ValueKind::kFlags,
       NameTableId::kFileAccess},
      {kNtCreateFile, 6, "ShareAccess", "ULONG", 4, ValueKind::kFlags, NameTableId::kShareAccess},
      {kNtCreateFile, 7, "CreateDisposition", "ULONG", 4, ValueKind::kEnum,
       NameTableId::kCreateDisposition},
      {kNtOpenFile, 5, "OpenOptions", "ULONG", 4, ValueKind::kFlags, NameTableId::kOpenOptions},
      {kNtCreateIoCompletion, 1, "DesiredAccess", "ACCESS_MASK", 4, ValueKind::kFlags,
       NameTableId::kIoCompletionAccess},
      {218, 4, "FsInformationClass", "FS_INFORMATION_CLASS", 4, ValueKind::kEnum,
       NameTableId::kFsInformationClass},
      {211, 4, "FileInformationClass", "FILE_INFORMATION_CLASS", 4, ValueKind::kEnum,
       NameTableId::kFileInformationClass},
      {184, 3, "AllocationType", "ULONG", 4, ValueKind::kFlags, NameTableId::kAllocationType},
      {184, 4, "Protect", "ULONG", 4, ValueKind::kFlags, NameTableId::kPageProtection},
      {27, 0, "Status", "NTSTATUS", 4, ValueKind::kNtstatus, NameTableId::kNtStatus},
      {49, 0, "Routine", "FIRMWARE_REENTRY", 4, ValueKind::kEnum, NameTableId::kFirmwareReentry},
      {kExAllocatePoolWithTag, 1, "Tag", "ULONG", 4, ValueKind::kPoolTag, NameTableId::kNone},
      {kNtCreateEvent, 2, "EventType", "EVENT_TYPE", 4, ValueKind::kEnum, NameTableId::kEventType},
  };
  for (const auto& c : cases) {
    const CallPrototype& row = PrototypeOf(c.ordinal);
    // ASSERT rather than EXPECT, so a row shorter than the case stops before params is indexed
    // past its end.
    ASSERT_LT(c.index, row.params.size()) << row.name;
    const ParamPrototype& param = row.params[c.index];
    EXPECT_EQ(param.name, c.name) << row.name;
    EXPECT_EQ(param.ctype, c.ctype) << row.name << " " << c.name;
    EXPECT_EQ(param.width, c.width) << row.name << " " << c.name;
    EXPECT_EQ(param.kind, c.kind) << row.name << " " << c.name;
    EXPECT_EQ(param.names, c.names) << row.name << " " << c.name;
  }
  // Return types are checked as text, the same way the export comparison below reads them.
  EXPECT_EQ(PrototypeOf(kNtClose).return_type, "NTSTATUS");
  EXPECT_EQ(PrototypeOf(95).return_type, "VOID");  // KeBugCheck never returns
  EXPECT_EQ(ValueKindName(ValueKind::kPoolTag), "pool_tag");
}

// The table against public facts it was not made from (tests/data, a copy of
// the kernel's export list with the SDK header's prototypes): every row's
// name, convention, byte count, return type and parameters, types and names.
// Where the table departs from them on purpose, the departure is listed, and
// a listed departure that the facts no longer show fails too.
TEST(CallPrototypesTest, EveryRowAgreesWithThePublishedExportsAndHeader) {
  // One deliberate difference between the table and the facts for a single ordinal, keyed by
  // ordinal in the map below.
  struct Departure {
    std::string field;  // "return_type" or "parameters"
    std::string facts;  // what the facts say
    std::string table;  // what the table says, and why
  };
  // The header writes a calling decoration where the type belongs, leaves
  // the formatting calls' parameters unnamed, and is a parameter short of
  // ExInterlockedAddLargeInteger's published 16 bytes.
  const std::map<uint32_t, Departure> departures = {
      {19,
       {"parameters", "PLARGE_INTEGER Addend; LARGE_INTEGER Increment",
        "PLARGE_INTEGER Addend; LARGE_INTEGER Increment; PKSPIN_LOCK Lock"}},
      {49, {"return_type", "DECLSPEC_NORETURN", "VOID"}},
      {95, {"return_type", "DECLSPEC_NORETURN", "VOID"}},
      {96, {"return_type", "DECLSPEC_NORETURN", "VOID"}},
      {309, {"return_type", "XBAPI", "NTSTATUS"}},
      {361,
       {"parameters", "CHAR* (unnamed); SIZE_T (unnamed); CHAR* (unnamed); ...",
        "CHAR* Buffer; SIZE_T Count; CHAR* Format; ..."}},
      {362,
       {"parameters", "CHAR* (unnamed); CHAR* (unnamed); ...", "CHAR* Buffer; CHAR* Format; ..."}},
      {363,
       {"parameters", "CHAR* (unnamed); SIZE_T (unnamed); CHAR* (unnamed); ...",
        "CHAR* Buffer; SIZE_T Count; CHAR* Format; ..."}},
      {364,
       {"parameters", "CHAR* (unnamed); CHAR* (unnamed); ...", "CHAR* Buffer; CHAR* Format; ..."}},
  };
  // The directory macro is joined to the literal at compile time, so the build fixes where the
  // facts are read from.
  std::ifstream file(CALLSIFT_TEST_DATA_DIR "/kernel-exports.tsv");
  ASSERT_TRUE(file) << "cannot read the export facts";
  std::set<uint32_t> rows_seen;
  std::set<uint32_t> departures_seen;
  std::string line;
  while (std::getline(file, line)) {
    // Skips blank lines, '#' comment lines and the header row that starts with "ordinal" and a
    // tab.
    if (line.empty() || line[0] == '#' || line.starts_with("ordinal\t")) continue;
    std::vector<std::string> fields;
    std::istringstream split(line);
    // Splitting on tabs with getline drops a trailing empty field, so a row whose parameter column
    // is empty arrives with five fields; the next line pads it back to six.
    for (std::string field; std::getline(split, field, '\t');) fields.push_back(field);
    if (fields.size() == 5) fields.emplace_back();  // no parameters
    ASSERT_EQ(fields.size(), 6u) << line;
    // stoul throws on a first field without digits, which the test framework reports as a failure
    // of this test.
    const uint32_t ordinal = static_cast<uint32_t>(std::stoul(fields[0]));
    // ASSERT, so PrototypeOf is never asked for an ordinal outside 1 to kCallCount.
    ASSERT_TRUE(ordinal >= 1 && ordinal <= kCallCount) << line;
    // insert returns false in .second for an ordinal already seen, so a repeated row in the facts
    // fails.
    EXPECT_TRUE(rows_seen.insert(ordinal).second) << line;
    const CallPrototype& row = PrototypeOf(ordinal);

    EXPECT_EQ(row.name, fields[1]) << line;
    EXPECT_EQ(ConventionWord(row.convention), fields[2]) << line;
    // The marker is written "-" and any other count in decimal, the file's form for the fourth
    // column.
    EXPECT_EQ(row.argument_bytes == kNoArgumentBytes ? "-" : std::to_string(row.argument_bytes),
              fields[3])
        << line;
    // Data rows have no return type or parameters, and the file writes "-" in both columns.
    std::string return_type = row.IsData() ? "-" : std::string(row.return_type);
    std::string parameters = row.IsData() ? "-" : ParameterText(row);
    const auto departure = departures.find(ordinal);
    if (departure != departures.end()) {
      // departed refers to the local return_type or parameters; any field other than "return_type"
      // selects parameters. The table's own text is checked first, then replaced with the facts
      // text. The two comparisons below then pass only if the facts still say what the departure
      // records.
      std::string& departed = departure->second.field == "return_type" ? return_type : parameters;
      EXPECT_EQ(departed, departure->second.table) << line;
      departed = departure->second.facts;
      departures_seen.insert(ordinal);
    }
    EXPECT_EQ(return_type, fields[4]) << line;
    EXPECT_EQ(parameters, fields[5]) << line;
  }
  // Every ordinal must appear in the facts exactly once, and every listed departure must have been
  // met on its row.
  EXPECT_EQ(rows_seen.size(), kCallCount);
  EXPECT_EQ(departures_seen.size(), departures.size());
}

}  // namespace
}  // namespace callsift
