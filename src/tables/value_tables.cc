// The classic report's names for the numeric values that the file and object
// calls take, and the structures that their pointer arguments point to. These
// rows reproduce the classic report's names on purpose, the wrong ones too
// (one table for access masks and share access, so bit 0x80 of an access mask
// reads FILE_ATTRIBUTE_NORMAL and bit 0x01 FILE_SHARE_READ; dispositions read
// by the flag rule): programs that read the classic report match them. The
// names that are right are the verbose tables' (verbose_names.def). Row order
// matters: the flag printer names matching rows in table order, and the
// exact-match printer takes the first row that equals the value.

#include "tables/value_tables.h"

namespace callsift {
namespace {

// One table serves access masks and share access alike; FILE_FLAG_RANDOM_ACCESS
// deliberately carries the same value as GENERIC_ALL.
constexpr NameRow kAccessFlagNames[] = {
    {"DELETE", 0x10000},
    {"READ_CONTROL", 0x20000},
    {"SYNCHRONIZE", 0x100000},
    {"GENERIC_ALL", 0x10000000},
    {"GENERIC_EXECUTE", 0x20000000},
    {"GENERIC_WRITE", 0x40000000},
    {"GENERIC_READ", 0x80000000},
    {"FILE_SHARE_READ", 0x1},
    {"FILE_SHARE_WRITE", 0x2},
    {"FILE_SHARE_DELETE", 0x4},
    {"FILE_ATTRIBUTE_NORMAL", 0x80},
    {"FILE_FLAG_RANDOM_ACCESS", 0x10000000},
};

// Read by the flag rule, so 3 and 5 also name the rows whose bits they hold.
constexpr NameRow kDispositionNames[] = {
    {"FILE_OPEN", 1},      {"FILE_CREATE", 2},       {"FILE_OPEN_IF", 3},
    {"FILE_OVERWRITE", 4}, {"FILE_OVERWRITE_IF", 5}, {"FILE_MAXIMUM_DISPOSITION", 5},
};

// Rows 1 to 20 are single bits, the last six are combinations.
constexpr NameRow kCreateOptionNames[] = {
    {"FILE_DIRECTORY_FILE", 0x1},
    {"FILE_WRITE_THROUGH", 0x2},
    {"FILE_SEQUENTIAL_ONLY", 0x4},
    {"FILE_NO_INTERMEDIATE_BUFFERING", 0x8},
    {"FILE_SYNCHRONOUS_IO_ALERT", 0x10},
    {"FILE_SYNCHRONOUS_IO_NONALERT", 0x20},
    {"FILE_NON_DIRECTORY_FILE", 0x40},
    {"FILE_CREATE_TREE_CONNECTION", 0x80},
    {"FILE_COMPLETE_IF_OPLOCKED", 0x100},
    {"FILE_NO_EA_KNOWLEDGE", 0x200},
    {"FILE_OPEN_FOR_RECOVERY", 0x400},
    {"FILE_RANDOM_ACCESS", 0x800},
    {"FILE_DELETE_ON_CLOSE", 0x1000},
    {"FILE_OPEN_BY_FILE_ID", 0x2000},
    {"FILE_OPEN_FOR_BACKUP_INTENT", 0x4000},
    {"FILE_NO_COMPRESSION", 0x8000},
    {"FILE_RESERVE_OPFILTER", 0x100000},
    {"FILE_OPEN_REPARSE_POINT", 0x200000},
    {"FILE_OPEN_NO_RECALL", 0x400000},
    {"FILE_OPEN_FOR_FREE_SPACE_QUERY", 0x800000},
    {"FILE_COPY_STRUCTURED_STORAGE", 0x41},
    {"FILE_STRUCTURED_STORAGE", 0x441},
    {"FILE_VALID_OPTION_FLAGS", 0xFFFFFF},
    {"FILE_VALID_PIPE_OPTION_FLAGS", 0x32},
    {"FILE_VALID_MAILSLOT_OPTION_FLAGS", 0x32},
    {"FILE_VALID_SET_FLAGS", 0x36},
};

// Object attribute flags.
constexpr NameRow kObjectFlagNames[] = {
    {"OBJ_INHERIT", 0x2},           {"OBJ_PERMANENT", 0x10}, {"OBJ_EXCLUSIVE", 0x20},
    {"OBJ_CASE_INSENSITIVE", 0x40}, {"OBJ_OPENIF", 0x80},    {"OBJ_OPENLINK", 0x100},
};

// Row n has the value n.
constexpr NameRow kFileInformationClassNames[] = {
    {"FileDirectoryInformation", 1},
    {"FileFullDirectoryInformation", 2},
    {"FileBothDirectoryInformation", 3},
    {"FileBasicInformation", 4},
    {"FileStandardInformation", 5},
    {"FileInternalInformation", 6},
    {"FileEaInformation", 7},
    {"FileAccessInformation", 8},
    {"FileNameInformation", 9},
    {"FileRenameInformation", 10},
    {"FileLinkInformation", 11},
    {"FileNamesInformation", 12},
    {"FileDispositionInformation", 13},
    {"FilePositionInformation", 14},
    {"FileFullEaInformation", 15},
    {"FileModeInformation", 16},
    {"FileAlignmentInformation", 17},
    {"FileAllInformation", 18},
    {"FileAllocationInformation", 19},
    {"FileEndOfFileInformation", 20},
    {"FileAlternateNameInformation", 21},
    {"FileStreamInformation", 22},
    {"FilePipeInformation", 23},
    {"FilePipeLocalInformation", 24},
    {"FilePipeRemoteInformation", 25},
    {"FileMailslotQueryInformation", 26},
    {"FileMailslotSetInformation", 27},
    {"FileCompressionInformation", 28},
    {"FileCopyOnWriteInformation", 29},
    {"FileCompletionInformation", 30},
    {"FileMoveClusterInformation", 31},
    {"FileQuotaInformation", 32},
    {"FileReparsePointInformation", 33},
    {"FileNetworkOpenInformation", 34},
    {"FileObjectIdInformation", 35},
    {"FileTrackingInformation", 36},
    {"FileOleDirectoryInformation", 37},
    {"FileContentIndexInformation", 38},
    {"FileInheritContentIndexInformation", 39},
    {"FileOleInformation", 40},
    {"FileMaximumInformation", 41},
};

constexpr ArgDescriptor kStringFields[] = {
    {"Length", ArgUshort},
    {"MaximumLength", ArgUshort},
    {"Buffer", ArgStringBuffer},
};

constexpr ArgDescriptor kObjectAttributesFields[] = {
    {"RootDirectory", ArgUlong},
    {"ObjectName", ArgString},
    {"Attributes", ArgObjectFlags},
};

constexpr ArgDescriptor kLeftoverArgs[] = {
    {"UnknownArgs", ArgRaw},
};

}  // namespace

const std::span<const NameRow> AccessFlagNames = kAccessFlagNames;
const std::span<const NameRow> DispositionNames = kDispositionNames;
const std::span<const NameRow> CreateOptionNames = kCreateOptionNames;
const std::span<const NameRow> ObjectFlagNames = kObjectFlagNames;
const std::span<const NameRow> FileInformationClassNames = kFileInformationClassNames;

const NameTable AccessFlagTable{kAccessFlagNames, NameRule::kFlags};
const NameTable DispositionTable{kDispositionNames, NameRule::kFlags};
const NameTable CreateOptionTable{kCreateOptionNames, NameRule::kFlags};
const NameTable ObjectFlagTable{kObjectFlagNames, NameRule::kFlags};
const NameTable FileInformationClassTable{kFileInformationClassNames, NameRule::kExactMatch};

const std::span<const ArgDescriptor> StringFields = kStringFields;
const std::span<const ArgDescriptor> ObjectAttributesFields = kObjectAttributesFields;
const std::span<const ArgDescriptor> LeftoverArgs = kLeftoverArgs;

constexpr SideBlockPlan kStringPlan = SideBlockPlanOf(kStringFields);
constexpr SideBlockPlan kObjectAttributesPlan = SideBlockPlanOf(kObjectAttributesFields);
static_assert(kStringPlan.complete && kObjectAttributesPlan.complete);
const SideBlockPlan StringPlan = kStringPlan;
const SideBlockPlan ObjectAttributesPlan = kObjectAttributesPlan;

}  // namespace callsift
