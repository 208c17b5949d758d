// The verbose decoding of a record's arguments: every call by its prototype.
//
// A call whose argument bytes fill exactly its prototype's parameters is told
// to the output parameter by parameter; a variadic call's fixed parameters
// are, when the bytes hold them, and the rest is a raw dump. Any other count,
// and every data export, keeps the one raw dump: the decoding never guesses.
//
// The calls with argument lists of their own keep their walk, so that side
// blocks are read exactly as in the classic report; only the names change:
// each slot is named from the table of the prototype's parameter at the same
// byte position, and where the bytes fit the prototype an "UnknownArgs" slot
// takes that parameter's name, as do the few classic labels that name
// something else (verbose_labels.h). A slot's parameter is the one that
// starts at the slot's byte position, whatever the record's byte count: the
// classic walk reads the slots by position too.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "decode/arg_walk.h"
#include "decode/call_filter.h"
#include "decode/call_log.h"
#include "decode/loop_options.h"
#include "decode/walk_output.h"
#include "decode/walk_state.h"
#include "tables/arg_types.h"
#include "tables/call_catalogue.h"
#include "tables/call_prototypes.h"
#include "tables/verbose_labels.h"
#include "tables/verbose_names.h"

namespace callsift {

// An output that can also take the verbose decoding:
//   Param(param, value)          one parameter of a prototype and its value
//                                (the output names it from param.names);
//   VerboseNames(table, value)   the names of a value of a classic slot, by
//                                the table's own rule.
template <typename T>
concept VerboseOutput = RecordOutput<T> &&
    requires(T out, const ParamPrototype& param, uint64_t value, const VerboseNameTable& table) {
  out.Param(param, value);
  out.VerboseNames(table, value);
};

// The label of the bytes that no parameter or descriptor covers.
inline constexpr std::string_view kUnknownArgsLabel = "UnknownArgs";

// The little-endian value of a parameter of 4 or 8 bytes.
inline uint64_t LoadParamValue(const uint8_t* bytes, size_t width) {
  const uint64_t low = LoadLe32(bytes);
  return width == 8 ? low | uint64_t{LoadLe32(bytes + 4)} << 32 : low;
}

// The parameter of `call` that starts `offset` argument bytes in, or null.
inline const ParamPrototype* ParamAt(const CallPrototype& call, size_t offset) {
  size_t at = 0;
  for (const ParamPrototype& param : call.params) {
    if (at == offset) return &param;
    if (at > offset) break;
    at += param.width;
  }
  return nullptr;
}

// `params` in order, their values taken from `bytes`, which must hold them.
// An output that writes a run of parameters at once (Params) is given them
// all.
template <VerboseOutput Output>
void DecodeParams(Output& out, std::span<const ParamPrototype> params,
                  std::span<const uint8_t> bytes) {
  if constexpr (requires { out.Params(params, bytes.data()); }) {
    out.Params(params, bytes.data());
  } else {
    size_t cursor = 0;
    for (size_t i = 0; i < params.size(); ++i) {
      if (i > 0) out.Separator();
      const ParamPrototype& param = params[i];
      out.Param(param, LoadParamValue(bytes.data() + cursor, param.width));
      cursor += param.width;
    }
  }
}

// The argument bytes of a call without a list of its own, by its prototype.
template <VerboseOutput Output>
void DecodeByPrototype(Output& out, const CallPrototype& call, std::span<const uint8_t> args) {
  if (!call.FitsArgumentBytes(args.size())) {
    out.Raw(kDefaultArgs[0], args);
    return;
  }
  DecodeParams(out, call.params, args);
  if (args.size() > call.param_bytes) {
    if (!call.params.empty()) out.Separator();
    out.Raw(LeftoverArgs[0], args.subspan(call.param_bytes));
  }
}

// Stands between the classic walk of a call with its own list and the
// output: passes every piece on, with the names and labels of the verbose
// decoding. Slots are matched to parameters by their byte position.
template <VerboseOutput Output>
class ClassicSlotNaming {
 public:
  static constexpr bool kWritesRawBytes = kShowsRawBytes<Output>;

  ClassicSlotNaming(Output& out, const CallPrototype& call, size_t arg_bytes)
      : out_(out),
        call_(call),
        fits_(arg_bytes == call.param_bytes),
        relabels_(HasRelabelledSlot(call.ordinal)) {}

  // Inlined into the walk's loop, whatever else the walk grows to hold.
  [[gnu::always_inline]] void Number(const ArgDescriptor& descriptor, uint32_t value,
                                     size_t width) {
    if (depth_ > 0) {
      out_.Number(descriptor, value, width);
      // The one named field of a structure block.
      if (descriptor.type == ArgObjectFlags) {
        out_.VerboseNames(VerboseTableOf(NameTableId::kObjectAttributeFlags), value);
      }
      return;
    }
    const ParamPrototype* param = width == 4 ? NextParamAt(offset_) : nullptr;
    if (param != nullptr && param->width != 4) param = nullptr;
    offset_ += width;
    ArgDescriptor shown = descriptor;
    if (param != nullptr && ((fits_ && descriptor.label == kUnknownArgsLabel) ||
                             (relabels_ && TakesPrototypeLabel(call_.ordinal, descriptor.label)))) {
      shown.label = param->name;
    }
    out_.Number(shown, value, width);
    // Whatever the byte count, a slot is named from the table of its
    // parameter, as the walk reads it by its position; a pointer to a side
    // block never is.
    if (param != nullptr && param->names != NameTableId::kNone &&
        !LeadsToSideBlock(descriptor.type)) {
      out_.VerboseNames(VerboseTableOf(param->names), value);
    }
  }
  // The classic tables are not used.
  void Names(const NameTable&, uint32_t) {}
  void BeginBlock() {
    ++depth_;
    out_.BeginBlock();
  }
  void EndBlock() {
    --depth_;
    out_.EndBlock();
  }
  void String(std::string_view text) { out_.String(text); }
  void Raw(const ArgDescriptor& descriptor, std::span<const uint8_t> bytes) {
    if (depth_ > 0) {
      out_.Raw(descriptor, bytes);
      return;
    }
    const size_t offset = offset_;
    offset_ += bytes.size();
    if (fits_ && descriptor.label == kUnknownArgsLabel) {
      // The bytes of the prototype's last parameters, or none at all.
      if (bytes.empty()) return;
      if (const ParamPrototype* param = NextParamAt(offset)) {
        DecodeParams(out_, call_.params.subspan(static_cast<size_t>(param - call_.params.data())),
                     bytes);
        return;
      }
    }
    out_.Raw(descriptor, bytes);
  }
  void Separator() { out_.Separator(); }
  // A run too long to be held never fits the prototype: passed on as it is.
  void BeginRaw(const ArgDescriptor& descriptor, uint64_t size) {
    if (depth_ == 0) offset_ += static_cast<size_t>(size);
    out_.BeginRaw(descriptor, size);
  }
  void RawPiece(std::span<const uint8_t> bytes) { out_.RawPiece(bytes); }
  void EndRaw() { out_.EndRaw(); }
  void BeginString() { out_.BeginString(); }
  void StringPiece(std::string_view text) { out_.StringPiece(text); }
  void EndString() { out_.EndString(); }

 private:
  // ParamAt(call_, offset) for slots met in order of their offsets: the
  // parameters before the slot are passed over once for the whole walk.
  const ParamPrototype* NextParamAt(size_t offset) {
    const std::span<const ParamPrototype> params = call_.params;
    while (next_param_ < params.size() && next_param_offset_ < offset) {
      next_param_offset_ += params[next_param_].width;
      ++next_param_;
    }
    return next_param_ < params.size() && next_param_offset_ == offset ? &params[next_param_]
                                                                       : nullptr;
  }

  Output& out_;
  const CallPrototype& call_;
  bool fits_;
  bool relabels_;                 // some slot of the call takes its parameter's name
  size_t next_param_ = 0;         // the first parameter that may start at a later slot
  size_t next_param_offset_ = 0;  // where it starts
  size_t depth_ = 0;              // side blocks around the slot
  size_t offset_ = 0;             // argument bytes before the slot
};

// The argument walk of a record: the verbose decoding when it is asked for
// and the output takes it, the classic walk otherwise.
template <ArgumentOutput Output>
void WalkRecordArguments(WalkState& state, Output& out, bool verbose, uint32_t ordinal,
                         std::span<const ArgDescriptor> descriptors, std::span<const uint8_t> args);

// The verbose decoding of a record's argument bytes (the payload after its
// leading word). Side blocks are read exactly as the classic walk reads them.
template <VerboseOutput Output>
void DecodeVerboseArguments(WalkState& state, Output& out, uint32_t ordinal,
                            std::span<const ArgDescriptor> descriptors,
                            std::span<const uint8_t> args) {
  const CallPrototype& call = PrototypeOf(ordinal);
  if (ShapeOfCall(ordinal).one_raw_dump) {
    DecodeByPrototype(out, call, args);
    return;
  }
  ClassicSlotNaming<Output> naming(out, call, args.size());
  WalkArguments(state, naming, descriptors, args);
}

// WalkRecordArguments over a payload too long to be held: `head` holds its
// first argument bytes, every described one among them, and `tail` the rest
// (long_runs.h).
template <ArgumentOutput Output>
void WalkLongRecordArguments(WalkState& state, Output& out, bool verbose, uint32_t ordinal,
                             std::span<const ArgDescriptor> descriptors,
                             std::span<const uint8_t> head, LongTail& tail) {
  if constexpr (VerboseOutput<Output>) {
    if (verbose) {
      const CallPrototype& call = PrototypeOf(ordinal);
      const uint64_t arg_bytes = head.size() + tail.size;
      if (!ShapeOfCall(ordinal).one_raw_dump) {
        ClassicSlotNaming<Output> naming(out, call, static_cast<size_t>(arg_bytes));
        WalkLongArguments(state, naming, descriptors, head, tail);
      } else if (!call.FitsArgumentBytes(static_cast<size_t>(arg_bytes)) ||
                 call.param_bytes > head.size()) {
        TellLongRaw(state, out, kDefaultArgs[0], head, tail);
      } else {
        // A variadic call: its fixed parameters, and the rest as leftover.
        DecodeParams(out, call.params, head);
        if (!call.params.empty()) out.Separator();
        TellLongRaw(state, out, LeftoverArgs[0], head.subspan(call.param_bytes), tail);
      }
      return;
    }
  }
  WalkLongArguments(state, out, descriptors, head, tail);
}

template <ArgumentOutput Output>
void WalkRecordArguments(WalkState& state, Output& out, bool verbose, uint32_t ordinal,
                         std::span<const ArgDescriptor> descriptors,
                         std::span<const uint8_t> args) {
  if constexpr (VerboseOutput<Output>) {
    if (verbose) {
      DecodeVerboseArguments(state, out, ordinal, descriptors, args);
      return;
    }
  }
  WalkArguments(state, out, descriptors, args);
}

}  // namespace callsift
