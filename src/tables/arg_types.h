// The vocabulary shared by the tables and the decoder: argument type codes,
// argument descriptors and name-table rows.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace callsift {

// The type code of one argument. Codes outside 1 to 11 are dumped as raw
// bytes, so the underlying type stays a plain 32-bit integer.
enum ArgType : int32_t {
  ArgRaw = 0,
  ArgByte = 1,
  ArgUshort = 2,
  ArgUlong = 3,
  ArgObjectAttributes = 4,
  ArgObjectFlags = 5,
  ArgAccessMask = 6,
  ArgDisposition = 7,
  ArgCreateOptions = 8,
  ArgString = 9,
  ArgStringBuffer = 10,
  ArgInfoClass = 11,
};

// One argument of a call or one field of a structure. An empty label writes
// the value alone, without "label=".
struct ArgDescriptor {
  std::string_view label;
  ArgType type;
};

// One row of a name table: the name written for a value or a set of bits.
struct NameRow {
  std::string_view name;
  uint32_t value;
};

// How a value is named from its table.
enum class NameRule {
  kFlags,       // every row whose bits are all set in the value, in table order
  kExactMatch,  // the first row whose value equals the value
};

// A name table and the rule it is read by.
struct NameTable {
  std::span<const NameRow> rows;
  NameRule rule;
};

// The argument bytes a descriptor takes: 1, 2 or 4, or 0 for a raw dump,
// which takes whatever remains.
constexpr size_t ArgWidth(ArgType type) {
  switch (type) {
    case ArgByte:
      return 1;
    case ArgUshort:
      return 2;
    case ArgUlong:
    case ArgObjectAttributes:
    case ArgObjectFlags:
    case ArgAccessMask:
    case ArgDisposition:
    case ArgCreateOptions:
    case ArgString:
    case ArgStringBuffer:
    case ArgInfoClass:
      return 4;
    default:
      return 0;
  }
}

// A non-zero value of these types points to a side block behind the record.
constexpr bool LeadsToSideBlock(ArgType type) {
  return type == ArgObjectAttributes || type == ArgString || type == ArgStringBuffer;
}

// An argument that leads to a side block when it is not zero: where its four
// bytes start in the list's bytes, and its type.
struct SideBlockArg {
  uint32_t offset = 0;
  ArgType type = ArgRaw;
};

// What a walk for strings alone needs of a descriptor list: the arguments
// that lead to side blocks, in order. A walk reaches one when the bytes hold
// its four bytes; those behind a raw dump, which takes the rest of the
// bytes, it never reaches, and they are left out.
struct SideBlockPlan {
  static constexpr size_t kMaxArgs = 4;
  std::array<SideBlockArg, kMaxArgs> args{};
  size_t count = 0;
  bool complete = true;  // false when the list has more than kMaxArgs of them
};

constexpr SideBlockPlan SideBlockPlanOf(std::span<const ArgDescriptor> descriptors) {
  SideBlockPlan plan;
  uint32_t offset = 0;
  for (const ArgDescriptor& descriptor : descriptors) {
    const size_t width = ArgWidth(descriptor.type);
    if (width == 0) break;
    if (LeadsToSideBlock(descriptor.type)) {
      if (plan.count == SideBlockPlan::kMaxArgs) {
        plan.complete = false;
        break;
      }
      plan.args[plan.count++] = {offset, descriptor.type};
    }
    offset += static_cast<uint32_t>(width);
  }
  return plan;
}

}  // namespace callsift
