// The fields of an I/O control code, as the public CTL_CODE macro lays them
// out: device type in bits 16-31, required access in bits 14-15, function in
// bits 2-13, transfer method in bits 0-1.
#pragma once

#include <cstdint>
#include <string_view>

namespace callsift {

struct ControlCodeFields {
  uint32_t device_type;
  uint32_t function;
  uint32_t method;
  uint32_t access;
  std::string_view device_name;  // FILE_DEVICE_*, empty for a type without a name
  std::string_view method_name;  // METHOD_*
  std::string_view access_name;  // FILE_ANY_ACCESS, FILE_READ_ACCESS, ...
};

// The four fields of `code`, each named where the public headers name it.
// The access of value 3 is "FILE_READ_ACCESS|FILE_WRITE_ACCESS", as the
// headers write it.
ControlCodeFields SplitControlCode(uint32_t code);

}  // namespace callsift
