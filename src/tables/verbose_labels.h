// The classic labels that name something other than the prototype's
// parameter at the same place. The classic report keeps them; the verbose
// decoding shows the prototype's parameter name instead (NtCreateEvent's
// pFileHandle is its EventHandle). Every other classic label stays as it is
// under the verbose decoding, "p" prefixes included; NtCreateMutant,
// NtCreateSemaphore and NtCreateTimer keep theirs too, as their slots differ
// in kind from their prototypes' parameters.
#pragma once

#include <cstdint>
#include <string_view>

namespace callsift {

struct RelabelledSlot {
  uint32_t ordinal;
  std::string_view classic_label;
};

inline constexpr RelabelledSlot kRelabelledSlots[] = {
    {189, "pFileHandle"},             // NtCreateEvent: EventHandle
    {191, "FileHandle"},              // NtCreateIoCompletion: IoCompletionHandle
    {203, "pFileHandle"},             // NtOpenSymbolicLinkObject: LinkHandle
    {207, "pFileMask"},               // NtQueryDirectoryFile: FileName
    {210, "pAttributes"},             // NtQueryFullAttributesFile: FileInformation
    {218, "pFileSystemInformation"},  // NtQueryVolumeInformationFile: FsInformation
    {218, "FileInformationClass"},    // NtQueryVolumeInformationFile: FsInformationClass
};

// Whether any classic slot of the call `ordinal` takes its prototype's
// parameter name.
constexpr bool HasRelabelledSlot(uint32_t ordinal) {
  for (const RelabelledSlot& slot : kRelabelledSlots) {
    if (slot.ordinal == ordinal) return true;
  }
  return false;
}

// Whether the verbose decoding shows the prototype's parameter name for the
// classic slot `label` of the call `ordinal`.
constexpr bool TakesPrototypeLabel(uint32_t ordinal, std::string_view label) {
  for (const RelabelledSlot& slot : kRelabelledSlots) {
    if (slot.ordinal == ordinal && slot.classic_label == label) return true;
  }
  return false;
}

}  // namespace callsift
