// Logs whose records carry each call's arguments as its prototype lays them
// out: the fixture samples/every-call.calllog, with one record of every
// function export, and the pieces the benchmark generator's prototype
// profile is made of.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "log_builder.h"
#include "tables/call_prototypes.h"

namespace callsift {

// The argument bytes of `call`'s parameters, each in its width, with the
// values `value_of` picks.
Bytes ArgumentsByPrototype(const CallPrototype& call,
                           const std::function<uint64_t(const ParamPrototype&)>& value_of);

// The side blocks the classic walk of the call `ordinal` reads for the
// argument bytes `args` (a call with an argument list of its own): an object
// attributes pointer that is not 0 names `path`, a counted string pointer
// that is not 0 holds it.
void AppendClassicSideBlocks(LogBuilder& log, uint32_t ordinal, const Bytes& args,
                             std::string_view path);

// One record of every function export, in ordinal order, its values chosen
// so that every name table shows, a flag table's remainder too; then a few
// records that keep the raw dump (a data export, a count that fits no
// prototype).
std::vector<uint8_t> BuildEveryCallLog();

}  // namespace callsift
