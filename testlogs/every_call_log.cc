#include "every_call_log.h"

#include <array>
#include <string>

#include "tables/arg_types.h"
#include "tables/call_catalogue.h"
#include "tables/verbose_names.h"

namespace callsift {

Bytes ArgumentsByPrototype(const CallPrototype& call,
                           const std::function<uint64_t(const ParamPrototype&)>& value_of) {
  Bytes args;
  for (const ParamPrototype& param : call.params) {
    const uint64_t value = value_of(param);
    args.U32(static_cast<uint32_t>(value));
    if (param.width == 8) args.U32(static_cast<uint32_t>(value >> 32));
  }
  return args;
}

void AppendClassicSideBlocks(LogBuilder& log, uint32_t ordinal, const Bytes& args,
                             std::string_view path) {
  const std::vector<uint8_t>& bytes = args.data();
  size_t at = 0;
  for (const ArgDescriptor& descriptor : LookUpCall(ordinal).descriptors) {
    const size_t width = ArgWidth(descriptor.type);
    if (width == 0 || at + width > bytes.size()) break;
    const uint32_t value = bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
                           static_cast<uint32_t>(bytes[at + 3]) << 24;
    at += width;
    if (value == 0) continue;
    if (descriptor.type == ArgObjectAttributes) {
      log.ObjectAttributesBlocks(0xD004FE18, 0x0003C000 + 0x40 * ordinal, path);
    } else if (descriptor.type == ArgString) {
      log.CountedStringBlocks(0x0003C000 + 0x40 * ordinal, path);
    }
  }
}

namespace {

// A bit that no row of a flag table names.
uint32_t FreeBit(const VerboseNameTable& table) {
  uint32_t named = 0;
  for (const NameRow& row : table.rows) named |= row.value;
  for (uint32_t bit = 1u << 9; bit != 0; bit <<= 1) {
    if ((named & bit) == 0) return bit;
  }
  return 0;
}

// Picks the fixture's values: each table's first use shows names (with a
// remainder for flags), later uses another row, a value without a name, or
// for flags a remainder alone.
class FixtureValues {
 public:
  uint64_t operator()(const ParamPrototype& param) {
    const uint32_t k = ++params_;
    const uint32_t use = param.names == NameTableId::kNone
                             ? kind_uses_[static_cast<size_t>(param.kind)]++
                             : table_uses_[static_cast<size_t>(param.names)]++;
    const VerboseNameTable& table = VerboseTableOf(param.names);
    const size_t rows = table.rows.size();
    // A number that a table names (a KIRQL, an I/O control code): as an
    // enumeration.
    const bool named_number =
        (param.kind == ValueKind::kUchar || param.kind == ValueKind::kUlong) &&
        param.names != NameTableId::kNone;
    switch (named_number ? ValueKind::kEnum : param.kind) {
      case ValueKind::kHandle:
        return 0xA0 + 4 * (k % 32);
      case ValueKind::kPointer:
        return 0xD0040000u + 0x10 * k;
      case ValueKind::kUlonglong:
      case ValueKind::kLonglong:
        return 0x0000000100000000u + k;
      case ValueKind::kPoolTag:
        return use == 0 ? 0x656C6946 : use == 1 ? 0x0000001F : 0x2020624F;  // 'File', -, 'Ob  '
      case ValueKind::kBoolean:
        return use == 2 ? 2 : (use + 1) % 2;
      case ValueKind::kNtstatus:
        return use == 1 ? 0xC0FF0001 : table.rows[(5 * use) % rows].value;
      case ValueKind::kEnum:
        if (use == 1) return table.rows[rows - 1].value + 1;
        return table.rows[use % rows].value;
      case ValueKind::kFlags:
        if (use % 3 == 0) {
          return table.rows[0].value | table.rows[rows > 1 ? 1 : 0].value | FreeBit(table);
        }
        if (use % 3 == 1) return table.rows[use % rows].value;
        return FreeBit(table);
      default:
        return k;
    }
  }

 private:
  uint32_t params_ = 0;
  std::array<uint32_t, 16> kind_uses_{};
  std::array<uint32_t, static_cast<size_t>(NameTableId::kEnd)> table_uses_{};
};

// Paths of the side blocks, with bytes that the verbose string form escapes.
constexpr std::string_view kPaths[] = {
    "\\Device\\CdRom0\\default.xbe",
    "U:\\saves\\\"slot 1\"\\",
    "T:\\cache\\x86\\tab\there",
    "D:\\media\\\xFFtitle.xpr",
};

}  // namespace

std::vector<uint8_t> BuildEveryCallLog() {
  LogBuilder log;
  uint32_t sequence = 0;
  const auto record = [&](uint32_t ordinal, const Bytes& args) -> LogBuilder& {
    ++sequence;
    return log.Record(sequence, 0x00011000 + 0x10 * sequence, ordinal, 0x000000F4, args);
  };
  FixtureValues values;
  size_t paths = 0;
  for (uint32_t ordinal = 1; ordinal <= kCallCount; ++ordinal) {
    const CallPrototype& call = PrototypeOf(ordinal);
    if (call.IsData()) continue;
    Bytes args = ArgumentsByPrototype(call, std::ref(values));
    // A variadic call's first variable argument.
    if (call.IsVariadic()) args.U32(0x0000002A);
    record(ordinal, args);
    if (!ShapeOfCall(ordinal).one_raw_dump) {
      AppendClassicSideBlocks(log, ordinal, args, kPaths[paths++ % std::size(kPaths)]);
    }
  }
  // The raw dump stays: a data export, and byte counts that fit no prototype.
  record(16, Words({0x80010000}));                        // ExEventObjectType
  record(14, Words({0x00001000, 0x00000001}));            // ExAllocatePool
  record(15, Bytes().U32(0x00000040).U16(0x6946));        // ExAllocatePoolWithTag
  record(189, Words({0xD004FE80, 0, 1, 0, 0x0000C000}));  // NtCreateEvent
  return log.bytes();
}

}  // namespace callsift
