#include "decode/arg_walker.h"

#include <cstring>

#include "decode/named_value_renderers.h"
#include "decode/scalar_renderers.h"
#include "decode/side_block_renderers.h"
#include "driver/hex_text.h"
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

namespace {

// Writes "label=" (nothing for an empty label) and, for a fixed-width
// descriptor, "0x" and the value's digits; gives the end. Needs room for
// the label and 11 more characters.
char* PutLabelledValue(char* out, const ArgDescriptor& descriptor, const uint8_t* bytes,
                       size_t width) {
  if (!descriptor.label.empty()) {
    out = PutText(out, descriptor.label);
    *out++ = '=';
  }
  if (width == 0) return out;
  out[0] = '0';
  out[1] = 'x';
  if (width == 1) {
    PutHexPair(out + 2, bytes[0]);
  } else if (width == 2) {
    PutHexPair(out + 2, bytes[1]);
    PutHexPair(out + 4, bytes[0]);
  } else {
    PutHexQuad(out + 2, bytes[3], bytes[2], bytes[1], bytes[0]);
  }
  return out + 2 + 2 * width;
}

bool IsPlainNumber(ArgType type) {
  return type == ArgByte || type == ArgUshort || type == ArgUlong;
}

// The names of a value, from the walk's cache when it holds them.
void RenderNames(WalkContext& ctx, uint32_t value, std::span<const NameRow> table, bool flag_rule) {
  ReportLine& line = ctx.line;
  if (!line.emit_enabled) return;
  if (ctx.names) {
    if (const NameTextCache::Entry* entry = ctx.names->Find(table, flag_rule, value)) {
      char* out = line.Reserve(entry->text.size());
      std::memcpy(out, entry->text.data(), entry->text.size());
      line.CommitTo(out + entry->size);
      return;
    }
  }
  const size_t start = line.Line().size();
  if (flag_rule) {
    RenderFlagNames(line, value, table);
  } else {
    RenderEnumName(line, value, table);
  }
  if (ctx.names) ctx.names->Store(table, flag_rule, value, line.Line().substr(start));
}

}  // namespace

size_t RenderArgument(WalkContext& ctx, const ArgDescriptor& descriptor,
                      std::span<const uint8_t> bytes) {
  ReportLine& line = ctx.line;
  const size_t width = ArgWidth(descriptor.type);
  if (line.emit_enabled) {
    char* out = line.Reserve(descriptor.label.size() + 11);
    line.CommitTo(PutLabelledValue(out, descriptor, bytes.data(), width));
  }
  if (width == 0) return RenderRaw(line, bytes);
  if (width < 4 || descriptor.type == ArgUlong) return width;

  // A 32-bit value followed by its names or by the side block it points to.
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
      RenderNames(ctx, value, ObjectFlagNames, true);
      break;
    case ArgAccessMask:
      RenderNames(ctx, value, AccessFlagNames, true);
      break;
    case ArgDisposition:
      RenderNames(ctx, value, DispositionNames, true);
      break;
    case ArgCreateOptions:
      RenderNames(ctx, value, CreateOptionNames, true);
      break;
    default:  // ArgInfoClass
      RenderNames(ctx, value, FileInformationClassNames, false);
      break;
  }
  return width;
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
    const size_t width = ArgWidth(descriptor.type);
    if (width > bytes.size() - cursor) break;
    if (IsPlainNumber(descriptor.type) && ctx.line.emit_enabled) {
      // The most common argument: the number and its comma in one go.
      char* out = ctx.line.Reserve(descriptor.label.size() + 12);
      out = PutLabelledValue(out, descriptor, bytes.data() + cursor, width);
      cursor += width;
      *out = ',';  // kept only when bytes follow
      ctx.line.CommitTo(out + (cursor != bytes.size()));
      continue;
    }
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
