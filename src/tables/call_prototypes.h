// The prototype of every kernel export, by ordinal: calling convention,
// published argument byte count, return type, call classes and parameters.
// The rows live in call_prototypes.def.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "tables/call_catalogue.h"
#include "tables/call_classes.h"
#include "tables/verbose_names.h"

namespace callsift {

enum class CallingConvention : uint8_t {
  kStdcall,   // arguments on the stack, callee pops; published byte count
  kFastcall,  // first two in registers; the log holds every argument in order
  kVariadic,  // cdecl with "..."; fixed parameters only, no published count
  kData,      // a variable, never called; no parameters
};

// What a parameter's value is, as a decoder shows it. A closed list: the
// verbose JSON writes it as "type".
enum class ValueKind : uint8_t {
  kHandle,     // HANDLE
  kPointer,    // any pointer, PHANDLE and PVOID alike
  kUlong,      // ULONG, SIZE_T, ULONG_PTR and other unsigned 32-bit counts
  kLong,       // LONG, KPRIORITY
  kUshort,     // USHORT, WCHAR (in a 32-bit slot)
  kUchar,      // UCHAR, KIRQL (in a 32-bit slot)
  kChar,       // CHAR, CCHAR (in a 32-bit slot)
  kBoolean,    // BOOLEAN, LOGICAL: named FALSE or TRUE
  kNtstatus,   // NTSTATUS: named from the status table
  kUlonglong,  // ULONGLONG by value (two slots)
  kLonglong,   // LARGE_INTEGER, LONGLONG by value (two slots)
  kEnum,       // one name from an enumeration table
  kFlags,      // names of set bits plus a remainder from a flag table
  kPoolTag,    // four characters, lowest byte first
};

// The kind as the verbose output spells it ("handle", "pool_tag", ...).
constexpr std::string_view ValueKindName(ValueKind kind) {
  switch (kind) {
    case ValueKind::kHandle:
      return "handle";
    case ValueKind::kPointer:
      return "pointer";
    case ValueKind::kUlong:
      return "ulong";
    case ValueKind::kLong:
      return "long";
    case ValueKind::kUshort:
      return "ushort";
    case ValueKind::kUchar:
      return "uchar";
    case ValueKind::kChar:
      return "char";
    case ValueKind::kBoolean:
      return "boolean";
    case ValueKind::kNtstatus:
      return "ntstatus";
    case ValueKind::kUlonglong:
      return "ulonglong";
    case ValueKind::kLonglong:
      return "longlong";
    case ValueKind::kEnum:
      return "enum";
    case ValueKind::kFlags:
      return "flags";
    case ValueKind::kPoolTag:
      return "pool_tag";
  }
  return "";
}

// One parameter: its name, its C type as the header writes it, the argument
// bytes it fills (4, or 8 for a 64-bit value passed by value), its kind and
// the table that names its values (NameTableId::kNone for none).
struct ParamPrototype {
  std::string_view name;
  std::string_view ctype;
  uint8_t width;
  ValueKind kind;
  NameTableId names;
};

// The published argument byte count of a row that has none (variadic and
// data exports).
inline constexpr int16_t kNoArgumentBytes = -1;

struct CallPrototype {
  uint32_t ordinal;
  std::string_view name;
  CallingConvention convention;
  int16_t argument_bytes;                  // from the decorated export list, or kNoArgumentBytes
  std::string_view return_type;            // empty for a data export
  uint16_t classes;                        // CallClass bits
  std::span<const ParamPrototype> params;  // the fixed parameters, in order
  uint16_t param_bytes;                    // the sum of the params' widths

  constexpr bool IsVariadic() const { return convention == CallingConvention::kVariadic; }
  constexpr bool IsData() const { return convention == CallingConvention::kData; }
  // Whether `count` argument bytes are decoded by the prototype: exactly its
  // parameters' bytes, or for a variadic call at least its fixed ones.
  constexpr bool FitsArgumentBytes(size_t count) const {
    if (IsVariadic()) return count >= param_bytes;
    return !IsData() && count == param_bytes;
  }
};

// The prototypes by ordinal (row 0 for no ordinal), laid out when the table
// is compiled.
extern const std::array<CallPrototype, kCallCount + 1> kCallPrototypes;

// The prototype of a known ordinal (see IsKnownOrdinal): read once a record
// on the verbose decoding's fast path, so inline.
inline const CallPrototype& PrototypeOf(uint32_t ordinal) { return kCallPrototypes[ordinal]; }

}  // namespace callsift
