#include "decode/side_block_renderers.h"

#include <cstring>
#include <string_view>

#include "decode/arg_walker.h"

namespace callsift {

std::optional<std::span<const uint8_t>> ReadSideBlock(WalkContext& ctx) {
  BlockLevel& level = ctx.blocks.Level(ctx.depth);
  uint32_t length = 0;
  std::span<const uint8_t> block;
  // Structure blocks are a few words: copied in one fixed move when the
  // log's buffer holds them, instead of through the growable buffer.
  if (!ctx.log.ReadLogWord(length) ||
      !ctx.log.ReadLogCopy(length, level.short_block, level.bytes, block)) {
    ctx.log_ended = true;
    return std::nullopt;
  }
  return block;
}

void RenderStructBlock(WalkContext& ctx, std::span<const ArgDescriptor> fields) {
  ctx.line.AppendChar('{');
  const std::optional<std::span<const uint8_t>> block = ReadSideBlock(ctx);
  if (!block) return;
  // A block shorter than its structure is walked like short argument bytes:
  // the fields that fit, then the rest as "UnknownArgs".
  ++ctx.depth;
  WalkArguments(ctx, fields, *block);
  --ctx.depth;
  ctx.line.AppendChar('}');
}

void RenderStringBlock(WalkContext& ctx) {
  ReportLine& line = ctx.line;
  line.AppendCharAlways('{');
  // The characters go to the line as soon as they are read, so they are read
  // where they lie in the log's buffer when they can be.
  std::span<const uint8_t> block;
  uint32_t length = 0;
  if (!ctx.log.ReadLogWord(length) ||
      !ctx.log.ReadLogRun(length, ctx.blocks.Level(ctx.depth).bytes, block)) {
    ctx.log_ended = true;
    return;
  }
  // The text runs to the first NUL or to the end of the block; the bytes
  // behind a NUL were consumed with the block all the same.
  const char* text = reinterpret_cast<const char*>(block.data());
  const void* nul = block.empty() ? nullptr : std::memchr(text, '\0', block.size());
  const size_t size =
      nul ? static_cast<size_t>(static_cast<const char*>(nul) - text) : block.size();
  line.AppendQuoted(std::string_view(text, size));
  line.AppendCharAlways('}');
}

}  // namespace callsift
