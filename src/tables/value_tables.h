// Flag and enumeration names, and the structure field lists that side blocks
// are walked with.
#pragma once

#include <span>

#include "tables/arg_types.h"

namespace callsift {

// Name tables, read by the flag rule (all but the last) or by the
// exact-match rule (FileInformationClassNames).
extern const std::span<const NameRow> AccessFlagNames;            // 12 rows
extern const std::span<const NameRow> DispositionNames;           // 6 rows
extern const std::span<const NameRow> CreateOptionNames;          // 26 rows
extern const std::span<const NameRow> ObjectFlagNames;            // 6 rows
extern const std::span<const NameRow> FileInformationClassNames;  // 41 rows

// The same tables with the rule each is read by.
extern const NameTable AccessFlagTable;
extern const NameTable DispositionTable;
extern const NameTable CreateOptionTable;
extern const NameTable ObjectFlagTable;
extern const NameTable FileInformationClassTable;

// The table that names the values of a type; null for a type whose values
// are not named.
constexpr const NameTable* NameTableOf(ArgType type) {
  switch (type) {
    case ArgAccessMask:
      return &AccessFlagTable;
    case ArgDisposition:
      return &DispositionTable;
    case ArgCreateOptions:
      return &CreateOptionTable;
    case ArgObjectFlags:
      return &ObjectFlagTable;
    case ArgInfoClass:
      return &FileInformationClassTable;
    default:
      return nullptr;
  }
}

// A counted string: Length, MaximumLength, Buffer (8 bytes).
extern const std::span<const ArgDescriptor> StringFields;
// An object attributes structure: RootDirectory, ObjectName, Attributes (12 bytes).
extern const std::span<const ArgDescriptor> ObjectAttributesFields;
// The side blocks behind the fields of those structures.
extern const SideBlockPlan StringPlan;
extern const SideBlockPlan ObjectAttributesPlan;
// The descriptor that shows bytes no other descriptor covered.
extern const std::span<const ArgDescriptor> LeftoverArgs;

}  // namespace callsift
