// Ordinals of the kernel calls that test, sample, fuzz and benchmark logs
// are built from. CallCatalogueTest checks each against the call catalogue.
#pragma once

#include <cstdint>

namespace callsift {

inline constexpr uint32_t kExAllocatePool = 14;
inline constexpr uint32_t kExAllocatePoolWithTag = 15;
inline constexpr uint32_t kExFreePool = 17;
inline constexpr uint32_t kKeDelayExecutionThread = 99;
inline constexpr uint32_t kKeQueryPerformanceCounter = 126;
inline constexpr uint32_t kKeQuerySystemTime = 128;
inline constexpr uint32_t kKeSetEvent = 145;
inline constexpr uint32_t kKeWaitForSingleObject = 159;
inline constexpr uint32_t kMmAllocateContiguousMemory = 165;
inline constexpr uint32_t kNtClose = 187;
inline constexpr uint32_t kNtCreateEvent = 189;
inline constexpr uint32_t kNtCreateFile = 190;
inline constexpr uint32_t kNtCreateIoCompletion = 191;
inline constexpr uint32_t kNtCreateMutant = 192;
inline constexpr uint32_t kNtCreateSemaphore = 193;
inline constexpr uint32_t kNtCreateTimer = 194;
inline constexpr uint32_t kNtDeleteFile = 195;
inline constexpr uint32_t kNtDeviceIoControlFile = 196;
inline constexpr uint32_t kNtFsControlFile = 200;
inline constexpr uint32_t kNtOpenFile = 202;
inline constexpr uint32_t kNtOpenSymbolicLinkObject = 203;
inline constexpr uint32_t kNtQueryDirectoryFile = 207;
inline constexpr uint32_t kNtQueryFullAttributesFile = 210;
inline constexpr uint32_t kNtQueryInformationFile = 211;
inline constexpr uint32_t kNtQueryVolumeInformationFile = 218;
inline constexpr uint32_t kNtReadFile = 219;
inline constexpr uint32_t kNtSetInformationFile = 226;
inline constexpr uint32_t kNtWaitForSingleObject = 233;
inline constexpr uint32_t kNtWriteFile = 236;
inline constexpr uint32_t kRtlInitAnsiString = 289;
inline constexpr uint32_t kXeLoadSection = 327;

}  // namespace callsift
