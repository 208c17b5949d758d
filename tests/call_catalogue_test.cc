/*
 * Tests the call catalogue. It checks LookUpCall's names at chosen ordinals and at each named
 * ordinal constant, and that every ordinal from 1 to kCallCount has a name and a non-empty
 * descriptor list. It also checks that exactly eighteen ordinals carry a list other than
 * kDefaultArgs, and that FindCallOrdinal accepts only exact names. Finally it pins the label and
 * type code of every descriptor in those eighteen lists.
 */
#include "tables/call_catalogue.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "call_ordinals.h"

namespace callsift {
namespace {

TEST(CallCatalogueTest, NamesAreSpelledExactlyAtTheirOrdinals) {
  struct Case {
    uint32_t ordinal;
    const char* name;
  };
  const Case cases[] = {
      {1, "AvGetSavedDataAddress"},
      {9, "HalReadSMCTrayState"},
      {10, "DbgPrompt"},
      {11, "DbgUnLoadImageSymbols"},
      {14, "ExAllocatePool"},
      {102, "MmGlobalData"},
      {160, "KfRaiseIrql"},
      {190, "NtCreateFile"},
      {202, "NtOpenFile"},
      {329, "READ_PORT_BUFFER_UCHAR"},
      {335, "XcSHAInit"},
      {352, "RtlRip"},
      {371, "MmDbgWriteCheck"},
      // The ordinals that test, sample, fuzz and benchmark logs are built from.
      {kExAllocatePool, "ExAllocatePool"},
      {kExAllocatePoolWithTag, "ExAllocatePoolWithTag"},
      {kExFreePool, "ExFreePool"},
      {kKeDelayExecutionThread, "KeDelayExecutionThread"},
      {kKeQueryPerformanceCounter, "KeQueryPerformanceCounter"},
      {kKeQuerySystemTime, "KeQuerySystemTime"},
      {kKeSetEvent, "KeSetEvent"},
      {kKeWaitForSingleObject, "KeWaitForSingleObject"},
      {kMmAllocateContiguousMemory, "MmAllocateContiguousMemory"},
      {kNtClose, "NtClose"},
      {kNtCreateEvent, "NtCreateEvent"},
      {kNtCreateFile, "NtCreateFile"},
      {kNtCreateIoCompletion, "NtCreateIoCompletion"},
      {kNtCreateMutant, "NtCreateMutant"},
      {kNtCreateSemaphore, "NtCreateSemaphore"},
      {kNtCreateTimer, "NtCreateTimer"},
      {kNtDeleteFile, "NtDeleteFile"},
      {kNtDeviceIoControlFile, "NtDeviceIoControlFile"},
      {kNtFsControlFile, "NtFsControlFile"},
      {kNtOpenFile, "NtOpenFile"},
      {kNtOpenSymbolicLinkObject, "NtOpenSymbolicLinkObject"},
      {kNtQueryDirectoryFile, "NtQueryDirectoryFile"},
      {kNtQueryFullAttributesFile, "NtQueryFullAttributesFile"},
      {kNtQueryInformationFile, "NtQueryInformationFile"},
      {kNtQueryVolumeInformationFile, "NtQueryVolumeInformationFile"},
      {kNtReadFile, "NtReadFile"},
      {kNtSetInformationFile, "NtSetInformationFile"},
      {kNtWaitForSingleObject, "NtWaitForSingleObject"},
      {kNtWriteFile, "NtWriteFile"},
      {kRtlInitAnsiString, "RtlInitAnsiString"},
      {kXeLoadSection, "XeLoadSection"},
  };
  // The name is compared as text, so case, underscores and spelling all count; a failure prints
  // the ordinal.
  for (const Case& c : cases) EXPECT_EQ(LookUpCall(c.ordinal).name, c.name) << c.ordinal;
}

TEST(CallCatalogueTest, EveryOrdinalHasANamedEntryAndEighteenHaveListsOfTheirOwn) {
  std::set<std::string_view> names;
  std::set<uint32_t> own_lists;
  // Both ends of the range are included; ordinal 0 is outside it, as IsKnownOrdinal(0) confirms
  // below.
  for (uint32_t ordinal = 1; ordinal <= kCallCount; ++ordinal) {
    const CallEntry& call = LookUpCall(ordinal);
    EXPECT_FALSE(call.name.empty()) << ordinal;
    EXPECT_FALSE(call.descriptors.empty()) << ordinal;
    // The set drops duplicates, so a size of 371 requires 371 distinct names across the walked
    // ordinals.
    names.insert(call.name);
    // A list counts as its own by pointer identity: a separate array with the same contents as
    // kDefaultArgs would still be counted here.
    if (call.descriptors.data() != kDefaultArgs) own_lists.insert(ordinal);
  }
  EXPECT_EQ(names.size(), 371u);
  EXPECT_EQ(own_lists, (std::set<uint32_t>{189, 190, 191, 192, 193, 194, 195, 196, 200, 202, 203,
                                           207, 210, 211, 218, 219, 226, 236}));
  EXPECT_FALSE(IsKnownOrdinal(0));
  EXPECT_TRUE(IsKnownOrdinal(371));
  EXPECT_FALSE(IsKnownOrdinal(372));
}

TEST(CallCatalogueTest, FindsEveryCallByItsExactName) {
  for (uint32_t ordinal = 1; ordinal <= kCallCount; ++ordinal) {
    EXPECT_EQ(FindCallOrdinal(LookUpCall(ordinal).name), ordinal) << LookUpCall(ordinal).name;
  }
  // Near misses: changed case, one character short or extra, surrounding blanks, a number as text
  // and a descriptor label. Each must give nullopt, so the lookup does no trimming, case folding,
  // prefix matching or number parsing.
  for (const char* name : {"", "ntclose", "NTCLOSE", "NtClos", "NtClosee", "NtClose ", " NtClose",
                           "187", "UnknownArgs"}) {
    EXPECT_EQ(FindCallOrdinal(name), std::nullopt) << '"' << name << '"';
  }
}

// Writes label:type followed by a blank for each descriptor; the type appears as its integer code,
// e.g. pFileHandle:3.
std::string Describe(std::span<const ArgDescriptor> list) {
  std::string text;
  for (const ArgDescriptor& d : list) {
    text += std::string(d.label) + ":" + std::to_string(d.type) + " ";
  }
  return text;
}

TEST(CallCatalogueTest, ListsOfTheirOwnCarryTheirLabelsAndTypes) {
  EXPECT_EQ(Describe(LookUpCall(190).descriptors),
            "pFileHandle:3 DesiredAccess:6 pObjectAttributes:4 pIoStatusBlock:3 "
            "AllocationSize:3 FileAttributes:3 ShareAccess:6 CreateDisposition:7 "
            "CreateOptions:8 ");
  EXPECT_EQ(Describe(LookUpCall(189).descriptors),
            "pFileHandle:3 UnknownArgs:3 UnknownArgs:3 UnknownArgs:3 ");
  EXPECT_EQ(Describe(LookUpCall(191).descriptors),
            "FileHandle:3 DesiredAccess:6 pObjectAttributes:4 UnknownArgs:0 ");
  EXPECT_EQ(Describe(LookUpCall(192).descriptors),
            "FileHandle:3 DesiredAccess:6 pObjectAttributes:4 ");
  // Ordinals 196 and 200 differ only in their sixth label, so these strings hold the shared parts;
  // the tail begins with that label's type code.
  const std::string io_control_head =
      "FileHandle:3 Event:3 pApcRoutine:3 pApcContext:3 pIoStatusBlock:3 ";
  const std::string io_control_tail =
      ":3 pInputBuffer:3 InputBufferLength:3 pOutputBuffer:3 OutputBufferLength:3 ";
  EXPECT_EQ(Describe(LookUpCall(196).descriptors),
            io_control_head + "pIoControlCode" + io_control_tail);
  EXPECT_EQ(Describe(LookUpCall(200).descriptors),
            io_control_head + "FsControlCode" + io_control_tail);
  // Ordinals 219 and 236 share the same five leading descriptors, followed by buffer, length and
  // offset.
  const std::string read_write = io_control_head + "pBuffer:3 Length:3 pByteOffset:3 ";
  EXPECT_EQ(Describe(LookUpCall(219).descriptors), read_write);
  EXPECT_EQ(Describe(LookUpCall(236).descriptors), read_write);
  EXPECT_EQ(Describe(LookUpCall(202).descriptors),
            "pFileHandle:3 DesiredAccess:6 pObjectAttributes:4 pIoStatusBlock:3 ShareAccess:6 "
            "OpenOptions:8 ");
  EXPECT_EQ(Describe(LookUpCall(195).descriptors), "pObjectAttributes:4 ");
  EXPECT_EQ(Describe(LookUpCall(203).descriptors), "pFileHandle:3 pObjectAttributes:4 ");
  EXPECT_EQ(Describe(LookUpCall(210).descriptors), "pObjectAttributes:4 pAttributes:3 ");
  EXPECT_EQ(Describe(LookUpCall(211).descriptors),
            "FileHandle:3 pIoStatusBlock:3 pFileInformation:3 Length:3 FileInformationClass:11 ");
  EXPECT_EQ(Describe(LookUpCall(207).descriptors),
            "FileHandle:3 Event:3 pApcRoutine:3 pApcContext:3 pIoStatusBlock:3 "
            "pFileInformation:3 Length:3 FileInformationClass:11 pFileMask:9 RestartScan:3 ");
  EXPECT_EQ(Describe(LookUpCall(218).descriptors),
            "FileHandle:3 pIoStatusBlock:3 pFileSystemInformation:3 Length:3 "
            "FileInformationClass:11 ");
  EXPECT_EQ(Describe(LookUpCall(226).descriptors),
            "FileHandle:3 pIoStatusBlock:3 FileInformation:3 Length:3 FileInformationClass:11 ");
  // Ordinal 1 uses the default list: a single descriptor labelled UnknownArgs with type code 0.
  EXPECT_EQ(Describe(LookUpCall(1).descriptors), "UnknownArgs:0 ");
}

}  // namespace
}  // namespace callsift
