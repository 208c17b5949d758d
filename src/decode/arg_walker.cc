#include "decode/arg_walker.h"

#include "decode/named_value_renderers.h"
#include "decode/scalar_renderers.h"
#include "decode/side_block_renderers.h"
#include "tables/value_tables.h"

namespace callsift {

size_t ArgWidth(ArgType type) {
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

size_t RenderArgument(WalkContext& ctx, const ArgDescriptor& descriptor,
                      std::span<const uint8_t> bytes) {
  ReportLine& line = ctx.line;
  if (!descriptor.label.empty()) {
    line.AppendText(descriptor.label);
    line.AppendChar('=');
  }
  switch (descriptor.type) {
    case ArgByte:
      return RenderByte(line, bytes.data());
    case ArgUshort:
      return RenderUshort(line, bytes.data());
    case ArgUlong:
      return RenderUlong(line, bytes.data());
    case ArgObjectAttributes:
    case ArgObjectFlags:
    case ArgAccessMask:
    case ArgDisposition:
    case ArgCreateOptions:
    case ArgString:
    case ArgStringBuffer:
    case ArgInfoClass:
      break;
    default:
      return RenderRaw(line, bytes);
  }

  // A 32-bit value followed by its names or by the side block it points to.
  const size_t consumed = RenderUlong(line, bytes.data());
  const uint32_t value = LoadLe32(bytes.data());
  switch (descriptor.type) {
    case ArgObjectAttributes:
      if (value != 0) RenderStructBlock(ctx, ObjectAttributesFields);
      break;
    case ArgString:
      if (value != 0) RenderStructBlock(ctx, StringFields);
      break;
    case ArgStringBuffer:
      if (value != 0) RenderStringBlock(ctx);
      break;
    case ArgObjectFlags:
      RenderFlagNames(line, value, ObjectFlagNames);
      break;
    case ArgAccessMask:
      RenderFlagNames(line, value, AccessFlagNames);
      break;
    case ArgDisposition:
      RenderFlagNames(line, value, DispositionNames);
      break;
    case ArgCreateOptions:
      RenderFlagNames(line, value, CreateOptionNames);
      break;
    default:  // ArgInfoClass
      RenderEnumName(line, value, FileInformationClassNames);
      break;
  }
  return consumed;
}

void WalkArguments(WalkContext& ctx, std::span<const ArgDescriptor> descriptors,
                   std::span<const uint8_t> bytes) {
  const bool emit_on_entry = ctx.line.emit_enabled;
  if (ctx.strings_only) ctx.line.emit_enabled = false;

  size_t cursor = 0;
  for (const ArgDescriptor& descriptor : descriptors) {
    // Bytes too few for a fixed-width descriptor are not rendered by it: the
    // walk stops describing, and what is left goes to the "UnknownArgs" dump
    // below, so nothing beyond the bytes is read and nothing is dropped.
    if (ArgWidth(descriptor.type) > bytes.size() - cursor) break;
    cursor += RenderArgument(ctx, descriptor, bytes.subspan(cursor));
    if (ctx.log_ended) break;
    if (cursor != bytes.size()) ctx.line.AppendChar(',');
  }
  if (cursor != bytes.size() && !ctx.log_ended) {
    RenderArgument(ctx, LeftoverArgs[0], bytes.subspan(cursor));
  }

  ctx.line.emit_enabled = emit_on_entry;
}

}  // namespace callsift
