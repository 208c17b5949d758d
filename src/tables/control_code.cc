/*
 * Splits a 32-bit I/O control code into its four bit fields and names each one. The device type is
 * named through the verbose device-type table, and the method and access are named by indexing two
 * fixed four-entry arrays.
 */
#include "tables/control_code.h"

#include "tables/verbose_names.h"

namespace callsift {
namespace {

// METHOD_* and FILE_*_ACCESS of the public CTL_CODE layout, by value.
constexpr std::string_view kMethodNames[] = {"METHOD_BUFFERED", "METHOD_IN_DIRECT",
                                             "METHOD_OUT_DIRECT", "METHOD_NEITHER"};
constexpr std::string_view kAccessNames[] = {"FILE_ANY_ACCESS", "FILE_READ_ACCESS",
                                             "FILE_WRITE_ACCESS",
                                             "FILE_READ_ACCESS|FILE_WRITE_ACCESS"};

}  // namespace

ControlCodeFields SplitControlCode(uint32_t code) {
  ControlCodeFields fields{};
  fields.device_type = code >> 16;
  // Access and method are two-bit fields, so they always index the four-entry arrays. For example,
  // 0x00090028 gives device type 9, access 0, function 10 and method 0.
  fields.access = code >> 14 & 0x3;
  fields.function = code >> 2 & 0xFFF;
  fields.method = code & 0x3;
  const NamedValue device = NameValue(VerboseTableOf(NameTableId::kDeviceType), fields.device_type);
  if (device.count != 0) fields.device_name = device.name_slots[0];
  fields.method_name = kMethodNames[fields.method];
  fields.access_name = kAccessNames[fields.access];
  return fields;
}

}  // namespace callsift
