/*
 * Checks that each named ordinal constant resolves through LookUpCall to the call whose name the
 * constant carries. A constant that holds the wrong number fails here with both names shown,
 * because EXPECT_EQ prints the expected and the actual value. The list covers the ordinals that
 * log builders and fixtures use, such as kNtCreateFile and kExAllocatePool in the worked example.
 */
#include "call_ordinals.h"

#include <gtest/gtest.h>

#include "tables/call_catalogue.h"

namespace callsift {
namespace {

TEST(CallOrdinalsTest, OrdinalsNameTheirCalls) {
  struct Case {
    uint32_t ordinal;
    const char* name;
  };
  const Case cases[] = {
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
  // The failure message adds no ordinal, so the mismatched pair of names is what identifies the
  // failing case.
  for (const Case& c : cases) EXPECT_EQ(LookUpCall(c.ordinal).name, c.name);
}

}  // namespace
}  // namespace callsift
