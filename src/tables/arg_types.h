// The vocabulary shared by the tables and the decoder: argument type codes,
// argument descriptors and name-table rows.
#pragma once

#include <cstdint>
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

}  // namespace callsift
