// The prototype rows of call_prototypes.def, laid out by ordinal and checked
// when they are compiled.

#include "tables/call_prototypes.h"

#include <array>

namespace callsift {
namespace {

// The facts of a row apart from its parameters.
struct ExportFacts {
  uint32_t ordinal;
  std::string_view name;
  CallingConvention convention;
  int16_t argument_bytes;
  std::string_view return_type;
  uint16_t classes;
};

// Row 0 stands for no ordinal, so that ordinal k is row k.
constexpr ExportFacts kExportFacts[] = {
    {},
#define CALLSIFT_EXPORT(ordinal, name, convention, bytes, return_type, classes, classic) \
  {ordinal, #name,       CallingConvention::k##convention,                               \
   bytes,   return_type, static_cast<uint16_t>(classes)},
#define CALLSIFT_PARAM(name, ctype, width, kind, table)
#include "tables/call_prototypes.def"
#undef CALLSIFT_PARAM
#undef CALLSIFT_EXPORT
};

// Every parameter of every row, row after row.
constexpr ParamPrototype kAllParams[] = {
#define CALLSIFT_EXPORT(ordinal, name, convention, bytes, return_type, classes, classic)
#define CALLSIFT_PARAM(name, ctype, width, kind, table) \
  {#name, ctype, width, ValueKind::k##kind, NameTableId::k##table},
#include "tables/call_prototypes.def"
#undef CALLSIFT_PARAM
#undef CALLSIFT_EXPORT
};

// The number of parameters of each row.
constexpr size_t kParamCounts[] = {0
#define CALLSIFT_EXPORT(ordinal, name, convention, bytes, return_type, classes, classic) , 0
#define CALLSIFT_PARAM(name, ctype, width, kind, table) +1
#include "tables/call_prototypes.def"
#undef CALLSIFT_PARAM
#undef CALLSIFT_EXPORT
};

static_assert(std::size(kExportFacts) == kCallCount + 1, "one prototype row per ordinal");
static_assert(std::size(kParamCounts) == kCallCount + 1);

constexpr std::array<CallPrototype, kCallCount + 1> kPrototypes = [] {
  std::array<CallPrototype, kCallCount + 1> rows{};
  size_t offset = 0;
  for (size_t i = 0; i <= kCallCount; ++i) {
    const ExportFacts& facts = kExportFacts[i];
    const auto params =
        std::span<const ParamPrototype>(kAllParams).subspan(offset, kParamCounts[i]);
    uint16_t bytes = 0;
    for (const ParamPrototype& param : params) bytes += param.width;
    rows[i] = {facts.ordinal,     facts.name,    facts.convention, facts.argument_bytes,
               facts.return_type, facts.classes, params,           bytes};
    offset += kParamCounts[i];
  }
  return rows;
}();

constexpr bool EveryRowSitsAtItsOrdinal() {
  for (uint32_t i = 1; i <= kCallCount; ++i) {
    if (kPrototypes[i].ordinal != i) return false;
  }
  return true;
}
static_assert(EveryRowSitsAtItsOrdinal(), "a prototype row is out of place");

// A called export has a published count exactly when it is not variadic, and
// its parameters fill exactly that many bytes; a data export has neither
// count, return type nor parameters.
constexpr bool CountsFitConventions() {
  for (uint32_t i = 1; i <= kCallCount; ++i) {
    const CallPrototype& row = kPrototypes[i];
    const bool published = row.argument_bytes != kNoArgumentBytes;
    if (row.IsData()) {
      if (published || !row.params.empty() || !row.return_type.empty()) return false;
    } else if (row.IsVariadic() == published || row.return_type.empty()) {
      return false;
    } else if (published && row.param_bytes != row.argument_bytes) {
      return false;
    }
  }
  return true;
}
static_assert(CountsFitConventions(), "a row's byte count does not fit its convention");

// Only the 64-bit kinds fill two slots, and a table serves only the kinds
// that are named, by the rule the kind expects.
constexpr bool ParamKindsAgree(const ParamPrototype& param) {
  const bool wide = param.kind == ValueKind::kLonglong || param.kind == ValueKind::kUlonglong;
  if (param.width != (wide ? 8 : 4)) return false;
  const bool has_table = param.names != NameTableId::kNone;
  switch (param.kind) {
    case ValueKind::kEnum:
    case ValueKind::kBoolean:
    case ValueKind::kNtstatus:
      return has_table && RuleOf(param.names) == VerboseRule::kOneName;
    case ValueKind::kFlags:
      return has_table && RuleOf(param.names) == VerboseRule::kFlags;
    case ValueKind::kUchar:
      // A KIRQL: a number with the levels' names.
      return !has_table || RuleOf(param.names) == VerboseRule::kOneName;
    case ValueKind::kUlong:
      // An I/O control code: a number with its name and fields.
      return !has_table || RuleOf(param.names) == VerboseRule::kControlCode;
    default:
      return !has_table;
  }
}

constexpr bool EveryParamAgreesWithItsKind() {
  for (const ParamPrototype& param : kAllParams) {
    if (!ParamKindsAgree(param)) return false;
  }
  return true;
}
static_assert(EveryParamAgreesWithItsKind(),
              "a parameter's width or name table does not fit its kind");

// Every export has a class; the data exports are in kClassData, and only they.
constexpr bool EveryExportHasItsClasses() {
  for (uint32_t i = 1; i <= kCallCount; ++i) {
    const CallPrototype& row = kPrototypes[i];
    if (row.classes == 0) return false;
    if (row.IsData() != (row.classes == kClassData)) return false;
    if (!row.IsData() && (row.classes & kClassData) != 0) return false;
  }
  return true;
}
static_assert(EveryExportHasItsClasses(), "an export is in no class, or misplaced in %data");

}  // namespace

constinit const std::array<CallPrototype, kCallCount + 1> kCallPrototypes = kPrototypes;

uint16_t ClassesOfCall(uint32_t ordinal) { return kPrototypes[ordinal].classes; }

}  // namespace callsift
