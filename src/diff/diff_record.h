// A record as the comparison sees it, as the verbose decoding reads it:
// where it lies, its call, its header words and its arguments as values with
// a kind, nested into the side blocks that pointers lead to. Long strings and raw dumps keep only
// their first kKeptBytes bytes, their full length and a hash of all their bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tables/arg_types.h"
#include "tables/call_prototypes.h"
#include "tables/verbose_names.h"

namespace callsift::diff {

// How an argument's value is compared: what it is, as far as comparing two
// runs goes (apart from the prototype table's ValueKind, which says how a
// parameter is shown).
enum class CompareKind : uint8_t {
  kNumber,   // a count, size, code or other plain value
  kPointer,  // an address, different from run to run
  kHandle,   // a handle, different from run to run
  kFlags,    // bits named from a flag table
  kEnum,     // a value named from an enumeration table
  kRaw,      // a raw dump of bytes
};

// The bytes of a string or raw dump kept in a record.
inline constexpr size_t kKeptBytes = 4096;

// What a handle or pointer compared by name (see ValueNamer) compares as.
enum class AliasKind : uint8_t {
  kNone,     // not named: compared by value, or not at all
  kNull,     // the value 0
  kHandle,   // h1, h2...: by order of first use (number 0: past the bound, "h?")
  kPointer,  // p1, p2...: likewise
  kPath,     // the path its handle is bound to
};

struct DiffArg {
  // Label and type of a slot of the call's own list or of a raw dump; for a
  // parameter decoded by its prototype, its name.
  ArgDescriptor descriptor{};
  const ParamPrototype* param = nullptr;  // the prototype's parameter, if decoded by it
  uint64_t value = 0;                     // a fixed-width argument's value
  const NameTable* names = nullptr;       // the classic table that names the value, if any
  const VerboseNameTable* verbose_names = nullptr;  // the verbose table that names a slot
  std::vector<DiffArg> fields;                      // a structure block's, when has_block
  // The bytes of the string or the raw dump: the first kKeptBytes of them.
  std::string bytes;
  uint64_t full_length = 0;
  uint64_t content_hash = 0;  // of all its bytes
  // For kPath: the path, held by the side's handle table for the whole run.
  std::string_view alias_path;
  uint64_t alias_hash = 0;    // for kPath: the path's hash (PathBook::PathHash)
  uint32_t alias_number = 0;  // for kHandle and kPointer
  AliasKind alias = AliasKind::kNone;
  CompareKind kind = CompareKind::kNumber;
  uint8_t width = 0;        // 1, 2, 4 or 8; 0 for a raw dump
  bool has_block = false;   // a structure block followed: its fields
  bool has_string = false;  // a string block followed

  std::string_view label() const { return descriptor.label; }
  // Run-to-run noise, left out of the comparison of values.
  bool carries_bytes() const { return has_string || kind == CompareKind::kRaw; }
  bool masked() const { return kind == CompareKind::kPointer || kind == CompareKind::kHandle; }
};

struct DiffRecord {
  uint64_t offset = 0;  // of the record's first byte in its log
  uint32_t ordinal = 0;
  std::string_view name;
  uint32_t word1 = 0;
  uint32_t word2 = 0;
  bool has_leading = false;
  uint32_t leading = 0;
  std::vector<DiffArg> args;
  bool carries_string = false;

  // Roughly the memory the record holds, for the bound on a window.
  size_t footprint = 0;
};

}  // namespace callsift::diff
