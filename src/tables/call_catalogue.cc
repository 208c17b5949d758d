// The catalogue: the kernel exports of the console as the classic report
// reads them, by ordinal: ordinal k is row k - 1. Each row's name and the
// argument list it names come from the prototype rows (call_prototypes.def).
// Eighteen Nt calls carry argument lists of their own, below; every other call
// shows all of its argument bytes as one raw dump labelled "UnknownArgs". The
// lists' labels are the classic report's, kept as they always were on purpose
// (the programs that read the report match them), even where a label names
// something else than the prototype's parameter.

#include "tables/call_catalogue.h"

#include <array>
#include <cstddef>
#include <string_view>

namespace callsift {
namespace {
constexpr ArgDescriptor kNtCreateEventArgs[] = {
    {"pFileHandle", ArgUlong},
    {"UnknownArgs", ArgUlong},
    {"UnknownArgs", ArgUlong},
    {"UnknownArgs", ArgUlong},
};
constexpr ArgDescriptor kNtCreateFileArgs[] = {
    {"pFileHandle", ArgUlong},
    {"DesiredAccess", ArgAccessMask},
    {"pObjectAttributes", ArgObjectAttributes},
    {"pIoStatusBlock", ArgUlong},
    {"AllocationSize", ArgUlong},
    {"FileAttributes", ArgUlong},
    {"ShareAccess", ArgAccessMask},
    {"CreateDisposition", ArgDisposition},
    {"CreateOptions", ArgCreateOptions},
};
constexpr ArgDescriptor kNtCreateIoCompletionArgs[] = {
    {"FileHandle", ArgUlong},
    {"DesiredAccess", ArgAccessMask},
    {"pObjectAttributes", ArgObjectAttributes},
    {"UnknownArgs", ArgRaw},
};
constexpr ArgDescriptor kNtCreateMutantArgs[] = {
    {"FileHandle", ArgUlong},
    {"DesiredAccess", ArgAccessMask},
    {"pObjectAttributes", ArgObjectAttributes},
};
constexpr ArgDescriptor kNtCreateSemaphoreArgs[] = {
    {"FileHandle", ArgUlong},
    {"DesiredAccess", ArgAccessMask},
    {"pObjectAttributes", ArgObjectAttributes},
    {"UnknownArgs", ArgRaw},
};
constexpr ArgDescriptor kNtCreateTimerArgs[] = {
    {"FileHandle", ArgUlong},
    {"DesiredAccess", ArgAccessMask},
    {"pObjectAttributes", ArgObjectAttributes},
    {"UnknownArgs", ArgRaw},
};
constexpr ArgDescriptor kNtDeleteFileArgs[] = {
    {"pObjectAttributes", ArgObjectAttributes},
};
constexpr ArgDescriptor kNtDeviceIoControlFileArgs[] = {
    {"FileHandle", ArgUlong},     {"Event", ArgUlong},
    {"pApcRoutine", ArgUlong},    {"pApcContext", ArgUlong},
    {"pIoStatusBlock", ArgUlong}, {"pIoControlCode", ArgUlong},
    {"pInputBuffer", ArgUlong},   {"InputBufferLength", ArgUlong},
    {"pOutputBuffer", ArgUlong},  {"OutputBufferLength", ArgUlong},
};
constexpr ArgDescriptor kNtFsControlFileArgs[] = {
    {"FileHandle", ArgUlong},     {"Event", ArgUlong},
    {"pApcRoutine", ArgUlong},    {"pApcContext", ArgUlong},
    {"pIoStatusBlock", ArgUlong}, {"FsControlCode", ArgUlong},
    {"pInputBuffer", ArgUlong},   {"InputBufferLength", ArgUlong},
    {"pOutputBuffer", ArgUlong},  {"OutputBufferLength", ArgUlong},
};
constexpr ArgDescriptor kNtOpenFileArgs[] = {
    {"pFileHandle", ArgUlong},
    {"DesiredAccess", ArgAccessMask},
    {"pObjectAttributes", ArgObjectAttributes},
    {"pIoStatusBlock", ArgUlong},
    {"ShareAccess", ArgAccessMask},
    {"OpenOptions", ArgCreateOptions},
};
constexpr ArgDescriptor kNtOpenSymbolicLinkObjectArgs[] = {
    {"pFileHandle", ArgUlong},
    {"pObjectAttributes", ArgObjectAttributes},
};
constexpr ArgDescriptor kNtQueryDirectoryFileArgs[] = {
    {"FileHandle", ArgUlong},     {"Event", ArgUlong},
    {"pApcRoutine", ArgUlong},    {"pApcContext", ArgUlong},
    {"pIoStatusBlock", ArgUlong}, {"pFileInformation", ArgUlong},
    {"Length", ArgUlong},         {"FileInformationClass", ArgInfoClass},
    {"pFileMask", ArgString},     {"RestartScan", ArgUlong},
};
constexpr ArgDescriptor kNtQueryFullAttributesFileArgs[] = {
    {"pObjectAttributes", ArgObjectAttributes},
    {"pAttributes", ArgUlong},
};
constexpr ArgDescriptor kNtQueryInformationFileArgs[] = {
    {"FileHandle", ArgUlong},
    {"pIoStatusBlock", ArgUlong},
    {"pFileInformation", ArgUlong},
    {"Length", ArgUlong},
    {"FileInformationClass", ArgInfoClass},
};
constexpr ArgDescriptor kNtQueryVolumeInformationFileArgs[] = {
    {"FileHandle", ArgUlong},
    {"pIoStatusBlock", ArgUlong},
    {"pFileSystemInformation", ArgUlong},
    {"Length", ArgUlong},
    {"FileInformationClass", ArgInfoClass},
};
constexpr ArgDescriptor kNtReadFileArgs[] = {
    {"FileHandle", ArgUlong},  {"Event", ArgUlong},          {"pApcRoutine", ArgUlong},
    {"pApcContext", ArgUlong}, {"pIoStatusBlock", ArgUlong}, {"pBuffer", ArgUlong},
    {"Length", ArgUlong},      {"pByteOffset", ArgUlong},
};
constexpr ArgDescriptor kNtSetInformationFileArgs[] = {
    {"FileHandle", ArgUlong}, {"pIoStatusBlock", ArgUlong},           {"FileInformation", ArgUlong},
    {"Length", ArgUlong},     {"FileInformationClass", ArgInfoClass},
};
constexpr ArgDescriptor kNtWriteFileArgs[] = {
    {"FileHandle", ArgUlong},  {"Event", ArgUlong},          {"pApcRoutine", ArgUlong},
    {"pApcContext", ArgUlong}, {"pIoStatusBlock", ArgUlong}, {"pBuffer", ArgUlong},
    {"Length", ArgUlong},      {"pByteOffset", ArgUlong},
};

}  // namespace

// The rows come from the prototype rows (call_prototypes.def), which name
// each call's classic argument list, so that a call's name is written once.
constexpr CallEntry kCallCatalogue[kCallCount] = {
#define CALLSIFT_EXPORT(ordinal, name, convention, bytes, return_type, classes, classic) \
  {ordinal, #name, k##classic},
#define CALLSIFT_PARAM(name, ctype, width, kind, table)
#include "tables/call_prototypes.def"
#undef CALLSIFT_PARAM
#undef CALLSIFT_EXPORT
};

namespace {

constexpr bool EveryRowSitsAtItsOrdinal() {
  for (uint32_t i = 0; i < kCallCount; ++i) {
    if (kCallCatalogue[i].ordinal != i + 1) return false;
  }
  return true;
}
static_assert(EveryRowSitsAtItsOrdinal(), "a catalogue row is out of place");

// The classic column of each prototype row, as written: a call that has a list
// of its own has the one named after it.
struct ClassicColumn {
  std::string_view name;
  std::string_view list;
};
constexpr ClassicColumn kClassicColumns[] = {
#define CALLSIFT_EXPORT(ordinal, name, convention, bytes, return_type, classes, classic) \
  {#name, #classic},
#define CALLSIFT_PARAM(name, ctype, width, kind, table)
#include "tables/call_prototypes.def"
#undef CALLSIFT_PARAM
#undef CALLSIFT_EXPORT
};

constexpr bool EveryOwnListBearsItsCallsName() {
  for (const ClassicColumn& row : kClassicColumns) {
    if (row.list == "DefaultArgs") continue;
    if (row.list.size() != row.name.size() + 4 || !row.list.starts_with(row.name) ||
        !row.list.ends_with("Args"))
      return false;
  }
  return true;
}
static_assert(EveryOwnListBearsItsCallsName(), "a call reads another call's argument list");

// Eighteen calls have lists of their own; every other call, the raw dump.
constexpr size_t CallsWithOwnLists() {
  size_t count = 0;
  for (const CallEntry& call : kCallCatalogue) count += call.descriptors.data() != kDefaultArgs;
  return count;
}
static_assert(CallsWithOwnLists() == 18, "the classic report decodes eighteen argument lists");

constexpr std::array<CallShape, kCallCount + 1> kShapesFromCatalogue = [] {
  std::array<CallShape, kCallCount + 1> shapes{};
  for (const CallEntry& call : kCallCatalogue) {
    CallShape& shape = shapes[call.ordinal];
    for (const ArgDescriptor& descriptor : call.descriptors) {
      if (LeadsToSideBlock(descriptor.type)) shape.reads_side_blocks = true;
    }
    shape.one_raw_dump = call.descriptors.size() == 1 && ArgWidth(call.descriptors[0].type) == 0;
  }
  return shapes;
}();

}  // namespace

constinit const std::array<CallShape, kCallCount + 1> kCallShapes = kShapesFromCatalogue;

namespace {

constexpr std::array<SideBlockPlan, kCallCount + 1> kPlansFromCatalogue = [] {
  std::array<SideBlockPlan, kCallCount + 1> plans{};
  for (const CallEntry& call : kCallCatalogue)
    plans[call.ordinal] = SideBlockPlanOf(call.descriptors);
  return plans;
}();

constexpr bool EveryPlanIsComplete() {
  for (const SideBlockPlan& plan : kPlansFromCatalogue) {
    if (!plan.complete) return false;
  }
  return true;
}
static_assert(EveryPlanIsComplete(), "a call has more side block arguments than a plan holds");

}  // namespace

constinit const std::array<SideBlockPlan, kCallCount + 1> kCallSideBlockPlans = kPlansFromCatalogue;

std::optional<uint32_t> FindCallOrdinal(std::string_view name) {
  for (uint32_t ordinal = 1; ordinal <= kCallCount; ++ordinal) {
    if (kCallCatalogue[ordinal - 1].name == name) return ordinal;
  }
  return std::nullopt;
}

}  // namespace callsift
