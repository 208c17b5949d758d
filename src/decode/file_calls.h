// What the handle table and the files view need to know of each kernel call:
// whether it opens a file, names a path, or uses or closes a file handle, and
// where in its argument bytes the parameters they read lie. Derived from the
// prototype rows (call_prototypes.def) when this table is compiled, never
// written down by hand.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "tables/call_catalogue.h"
#include "tables/verbose_names.h"

namespace callsift {

// What a call does to files, as the handle rule sees it.
enum class FileCallRole : uint8_t {
  kNone,        // no file call: the rule ignores it
  kOpen,        // opens or creates the path in its object attributes
  kNamesPath,   // names the path in its object attributes without opening it
  kUsesHandle,  // works through a FileHandle parameter (a HANDLE, class file or io)
  kClose,       // NtClose: closes the handle it is given
};

// What a use of a handle does, for the files view's counts.
enum class HandleUseKind : uint8_t {
  kOther,  // flush, set information, control codes, close
  kRead,
  kWrite,
  kQuery,  // information, volume information, directory entries
};

// A parameter the call has not.
inline constexpr uint8_t kNoFileParam = 0xFF;

// The facts of one call. Offsets are argument bytes from the start of the
// arguments (behind a record's leading word).
struct FileCallFacts {
  FileCallRole role = FileCallRole::kNone;
  HandleUseKind use = HandleUseKind::kOther;
  // The record's first string is the mask of a directory query
  // (NtQueryDirectoryFile's FileName) rather than a path.
  bool first_string_is_mask = false;
  uint8_t handle = kNoFileParam;        // FileHandle (HANDLE), or NtClose's Handle
  uint8_t length = kNoFileParam;        // Length (ULONG) of a use
  uint8_t access = kNoFileParam;        // DesiredAccess of an open
  uint8_t share = kNoFileParam;         // ShareAccess of an open
  uint8_t disposition = kNoFileParam;   // CreateDisposition / Disposition of a create
  uint8_t string_param = kNoFileParam;  // ObjectAttributes of a naming call, FileName of a mask
  uint8_t param_bytes = 0;              // the prototype's argument bytes
};

// The facts of every call by ordinal (row 0 for no ordinal).
extern const std::array<FileCallFacts, kCallCount + 1> kFileCallFacts;

// The facts of any ordinal: those of an unknown one say kNone.
inline const FileCallFacts& FileCallFactsOf(uint32_t ordinal) {
  return kFileCallFacts[IsKnownOrdinal(ordinal) ? ordinal : 0];
}

// The tables that name the values the files view keeps of opens: the same
// tables the verbose decoding names those parameters from (checked against
// every open's prototype when the facts are compiled).
inline constexpr NameTableId kFileAccessNames = NameTableId::kFileAccess;
inline constexpr NameTableId kFileShareNames = NameTableId::kShareAccess;
inline constexpr NameTableId kFileDispositionNames = NameTableId::kCreateDisposition;

// The 32-bit parameter at `offset` of a record of `ordinal`, read as the
// verbose decoding reads it: a call that the walk decodes by its own argument
// list (call_catalogue.cc) has its slots read by byte position whenever the
// bytes hold them; any other call is decoded only when its bytes fill its
// prototype exactly, and otherwise shows one raw dump, so nothing is read
// from it here either. Empty for kNoFileParam.
std::optional<uint32_t> FileCallParam(uint32_t ordinal, uint8_t offset,
                                      std::span<const uint8_t> args);

}  // namespace callsift
