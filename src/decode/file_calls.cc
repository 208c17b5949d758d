// The file facts of every call, derived from the prototype rows when they are
// compiled, and checked against the calls they must come to.
//
// Which strings reach the handle table: the walk reads the side blocks of a
// call only when the call has an argument list of its own
// (call_catalogue.cc). Of the calls that name a path, NtCreateFile,
// NtOpenFile, NtDeleteFile and NtQueryFullAttributesFile have one, and its
// only argument with side blocks is pObjectAttributes, at the byte position
// of the prototype's ObjectAttributes: their first string is the object
// name, the path. IoCreateFile has none: its argument bytes are one raw dump,
// the log carries no path for it, and so it is an open that names no path.
// NtQueryDirectoryFile's only argument with side blocks is pFileMask, at the
// prototype's FileName: its first string is the mask. The tests hold these
// facts to the catalogue's side block plans.

#include "decode/file_calls.h"

#include <string_view>

#include "decode/le_words.h"
#include "tables/call_classes.h"
#include "tables/call_prototypes.h"

namespace callsift {
namespace {

// One line of call_prototypes.def: an export row or one of its parameters.
struct DefLine {
  bool is_export;
  uint32_t ordinal;
  std::string_view name;
  uint16_t classes;
  std::string_view ctype;
  uint8_t width;
  ValueKind kind;
  NameTableId names;
};

constexpr DefLine kDefLines[] = {
#define CALLSIFT_EXPORT(ordinal, name, convention, bytes, return_type, classes, classic) \
  {true,                                                                                 \
   ordinal,                                                                              \
   #name,                                                                                \
   static_cast<uint16_t>(classes),                                                       \
   {},                                                                                   \
   0,                                                                                    \
   ValueKind::kPointer,                                                                  \
   NameTableId::kNone},
#define CALLSIFT_PARAM(name, ctype, width, kind, table) \
  {false, 0, #name, 0, ctype, width, ValueKind::k##kind, NameTableId::k##table},
#include "tables/call_prototypes.def"
#undef CALLSIFT_PARAM
#undef CALLSIFT_EXPORT
};

constexpr bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// One export's rows of parameters, with their byte offsets.
struct ExportView {
  const DefLine* row;
  const DefLine* params;
  size_t count;
};

// The facts of one export from its prototype.
constexpr FileCallFacts FactsOf(const ExportView& call) {
  struct Found {
    int offset = -1;
    const DefLine* param = nullptr;
  };
  Found handle, pointer_out, object_attributes, length, access, share, disposition, file_name,
      close_handle;
  int offset = 0;
  for (size_t i = 0; i < call.count; ++i) {
    const DefLine& param = call.params[i];
    const Found here{offset, &param};
    if (param.name == "FileHandle" && param.kind == ValueKind::kHandle) handle = here;
    if (param.name == "FileHandle" && param.ctype == "PHANDLE") pointer_out = here;
    if (param.name == "Handle" && param.kind == ValueKind::kHandle) close_handle = here;
    if (param.ctype == "POBJECT_ATTRIBUTES") object_attributes = here;
    if (param.name == "Length" && param.kind == ValueKind::kUlong) length = here;
    if (param.name == "DesiredAccess" && param.kind == ValueKind::kFlags) access = here;
    if (param.name == "ShareAccess" && param.kind == ValueKind::kFlags) share = here;
    if (param.names == NameTableId::kCreateDisposition) disposition = here;
    if (param.name == "FileName" && param.ctype == "POBJECT_STRING") file_name = here;
    offset += param.width;
  }
  const auto at = [](const Found& found) {
    return found.offset < 0 ? kNoFileParam : static_cast<uint8_t>(found.offset);
  };
  FileCallFacts facts;
  facts.param_bytes = static_cast<uint8_t>(offset);
  const uint16_t classes = call.row->classes;
  const std::string_view name = call.row->name;
  if ((classes & kClassFile) != 0 && object_attributes.param != nullptr) {
    facts.role = pointer_out.param != nullptr ? FileCallRole::kOpen : FileCallRole::kNamesPath;
    facts.string_param = at(object_attributes);
    facts.access = at(access);
    facts.share = at(share);
    facts.disposition = at(disposition);
  } else if ((classes & (kClassFile | kClassIo)) != 0 && handle.param != nullptr) {
    facts.role = FileCallRole::kUsesHandle;
    facts.handle = at(handle);
    facts.length = at(length);
    facts.use = StartsWith(name, "NtRead")    ? HandleUseKind::kRead
                : StartsWith(name, "NtWrite") ? HandleUseKind::kWrite
                : StartsWith(name, "NtQuery") ? HandleUseKind::kQuery
                                              : HandleUseKind::kOther;
    if (file_name.param != nullptr) {
      facts.first_string_is_mask = true;
      facts.string_param = at(file_name);
    }
  } else if (name == "NtClose" && close_handle.param != nullptr) {
    facts.role = FileCallRole::kClose;
    facts.handle = at(close_handle);
  }
  return facts;
}

constexpr std::array<FileCallFacts, kCallCount + 1> kFacts = [] {
  std::array<FileCallFacts, kCallCount + 1> facts{};
  constexpr size_t kLines = std::size(kDefLines);
  for (size_t i = 0; i < kLines; ++i) {
    if (!kDefLines[i].is_export) continue;
    size_t count = 0;
    while (i + 1 + count < kLines && !kDefLines[i + 1 + count].is_export) ++count;
    const DefLine* params = count == 0 ? nullptr : &kDefLines[i + 1];
    facts[kDefLines[i].ordinal] = FactsOf({&kDefLines[i], params, count});
  }
  return facts;
}();

// The ordinal of the export spelt `name`, or 0.
constexpr uint32_t OrdinalNamed(std::string_view name) {
  for (const DefLine& line : kDefLines) {
    if (line.is_export && line.name == name) return line.ordinal;
  }
  return 0;
}

// The calls of each role are exactly the ones the handle rule speaks of.
constexpr bool RoleIsExactly(FileCallRole role, std::span<const std::string_view> names) {
  size_t count = 0;
  for (const FileCallFacts& facts : kFacts) count += facts.role == role ? 1 : 0;
  if (count != names.size()) return false;
  for (const std::string_view name : names) {
    const uint32_t ordinal = OrdinalNamed(name);
    if (ordinal == 0 || kFacts[ordinal].role != role) return false;
  }
  return true;
}

constexpr std::string_view kOpens[] = {"IoCreateFile", "NtCreateFile", "NtOpenFile"};
constexpr std::string_view kNamers[] = {"NtDeleteFile", "NtQueryFullAttributesFile"};
constexpr std::string_view kUsers[] = {"NtDeviceIoControlFile",
                                       "NtFlushBuffersFile",
                                       "NtFsControlFile",
                                       "NtQueryDirectoryFile",
                                       "NtQueryInformationFile",
                                       "NtQueryVolumeInformationFile",
                                       "NtReadFile",
                                       "NtReadFileScatter",
                                       "NtSetInformationFile",
                                       "NtWriteFile",
                                       "NtWriteFileGather"};
constexpr std::string_view kClosers[] = {"NtClose"};
static_assert(RoleIsExactly(FileCallRole::kOpen, kOpens), "the opens are not the three calls");
static_assert(RoleIsExactly(FileCallRole::kNamesPath, kNamers));
static_assert(RoleIsExactly(FileCallRole::kUsesHandle, kUsers));
static_assert(RoleIsExactly(FileCallRole::kClose, kClosers));

// Every open has its access and share; the creates their disposition; each
// named from the table the files view says (kFile*Names); every read and
// write its Length; only NtQueryDirectoryFile a mask; every handle a slot.
constexpr bool ParamsAreWhereTheViewReadsThem() {
  for (size_t ordinal = 1; ordinal <= kCallCount; ++ordinal) {
    const FileCallFacts& facts = kFacts[ordinal];
    switch (facts.role) {
      case FileCallRole::kOpen:
        if (facts.access == kNoFileParam || facts.share == kNoFileParam) return false;
        if (facts.string_param == kNoFileParam) return false;
        break;
      case FileCallRole::kNamesPath:
        if (facts.string_param == kNoFileParam) return false;
        break;
      case FileCallRole::kUsesHandle:
      case FileCallRole::kClose:
        if (facts.handle == kNoFileParam) return false;
        if ((facts.use == HandleUseKind::kRead || facts.use == HandleUseKind::kWrite) &&
            facts.length == kNoFileParam) {
          return false;
        }
        if (facts.first_string_is_mask != (ordinal == OrdinalNamed("NtQueryDirectoryFile"))) {
          return false;
        }
        break;
      case FileCallRole::kNone:
        break;
    }
  }
  const FileCallFacts& create = kFacts[OrdinalNamed("NtCreateFile")];
  const FileCallFacts& io_create = kFacts[OrdinalNamed("IoCreateFile")];
  const FileCallFacts& open = kFacts[OrdinalNamed("NtOpenFile")];
  return create.disposition != kNoFileParam && io_create.disposition != kNoFileParam &&
         open.disposition == kNoFileParam;
}
static_assert(ParamsAreWhereTheViewReadsThem());

// The access, share and disposition parameters of the opens are named from
// the tables the files view gives its writer.
constexpr bool OpensAreNamedFromTheViewsTables() {
  for (size_t i = 0; i < std::size(kDefLines); ++i) {
    if (!kDefLines[i].is_export || kFacts[kDefLines[i].ordinal].role != FileCallRole::kOpen) {
      continue;
    }
    for (size_t j = i + 1; j < std::size(kDefLines) && !kDefLines[j].is_export; ++j) {
      const DefLine& param = kDefLines[j];
      if (param.name == "DesiredAccess" && param.names != kFileAccessNames) return false;
      if (param.name == "ShareAccess" && param.names != kFileShareNames) return false;
      if (param.kind == ValueKind::kEnum && param.names != kFileDispositionNames) return false;
    }
  }
  return true;
}
static_assert(OpensAreNamedFromTheViewsTables());

}  // namespace

constinit const std::array<FileCallFacts, kCallCount + 1> kFileCallFacts = kFacts;

std::optional<uint32_t> FileCallParam(uint32_t ordinal, uint8_t offset,
                                      std::span<const uint8_t> args) {
  if (offset == kNoFileParam || !IsKnownOrdinal(ordinal)) return std::nullopt;
  const bool by_position = !ShapeOfCall(ordinal).one_raw_dump;
  if (by_position ? size_t{offset} + 4 > args.size()
                  : !PrototypeOf(ordinal).FitsArgumentBytes(args.size())) {
    return std::nullopt;
  }
  return LoadLe32(args.data() + offset);
}

}  // namespace callsift
