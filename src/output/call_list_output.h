// The calls callsift knows, one line each, as --list-calls writes them.
#pragma once

#include <string>
#include <string_view>

#include "decode/call_filter.h"

namespace callsift {

// The calls that `calls` shows, in ordinal order: the ordinal, the name and
// its classes ("%file %io"), in aligned columns, each line ending in
// `line_end`.
// With `prototypes`, each call's line is followed by its prototype, indented:
// the return type, the convention (stdcall, fastcall, cdecl), the name and
// the parameters with their C types, "..." behind a variadic call's fixed
// ones, "(VOID)" for none, then the published argument byte count in
// brackets ("[36 bytes]"); a data export's line says so ("data export: ...").
std::string CallListText(const CallFilter& calls, std::string_view line_end,
                         bool prototypes = false);

// The same as JSON Lines:
// {"ordinal":190,"call":"NtCreateFile","classes":["file","io"]}.
// With `prototypes`, each object also has "convention" (as above, "data" for
// a data export), "argument_bytes" (null where none is published),
// "return_type" (null for a data export), "variadic" and "params", the fixed
// parameters in order as {"name":..,"ctype":..} (empty for a data export).
std::string CallListJson(const CallFilter& calls, bool prototypes = false);

}  // namespace callsift
