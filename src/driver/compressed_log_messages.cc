/*
 * Words the messages for a compressed log: one for a build that cannot decompress it, and one for
 * a stream damaged part way through. Both take their nouns from CompressedLogWords, so one message
 * can fit the file's name, the program, and what became of the records already read. Where it
 * helps, each suggests a command line that decompresses the log first.
 */
#include "driver/compressed_log_messages.h"

#include "decode/grouped_number.h"

namespace callsift {

// Any compression other than zstd is named gzip.
std::string_view CompressionName(Compression compression) {
  return compression == Compression::kZstd ? "zstd" : "gzip";
}

namespace {

// "gzip -dc PATH | callsift -", with the tool's own options.
std::string DecompressFirst(const CompressedLogWords& words, const std::string& tool) {
  // Example: tool "gzip -dc", path "log.gz" and pipe_into "callsift -" give "gzip -dc log.gz |
  // callsift -"; a path of "-" drops the file name, so the tool reads standard input.
  return tool + " " + (words.path == "-" ? std::string() : words.path + " ") + "| " +
         words.pipe_into;
}

}  // namespace

std::string NoDecompressorMessage(const CompressedLogWords& words, Compression compression) {
  const std::string tool(CompressionName(compression));
  std::string message =
      words.name + " is " + tool + "-compressed, and this build of " + words.program + " ";
  // The wording names the other format when this build can read that one.
  if (compression == Compression::kZstd && CanDecompress(Compression::kGzip)) {
    message += "reads gzip only";
  } else if (compression == Compression::kGzip && CanDecompress(Compression::kZstd)) {
    message += "reads zstd only";
  } else {
    message += "reads no compressed logs";
  }
#ifndef _WIN32
  message += compression == Compression::kZstd ? " (built without libzstd-dev)"
                                               : " (built without zlib1g-dev)";
#endif
  return message + "; decompress it first: " + DecompressFirst(words, tool + " -dc");
}

std::string DamageMessage(const CompressedLogWords& words, Compression compression,
                          const StreamDamage& damage) {
  const std::string kind(CompressionName(compression));
  const std::string where = "byte " + GroupedNumber(damage.compressed_offset) + " of the file, " +
                            GroupedNumber(damage.log_offset) + " bytes into the log";
  const std::string before = "; the records before it are " + words.records_were;
  switch (damage.kind) {
    case StreamDamage::Kind::kCut:
      return words.name + ": the " + kind + " stream is cut short at " + where + before;
    case StreamDamage::Kind::kWindowTooLarge:
      return words.name + ": a zstd frame at " + where + " needs a window over 8 MiB, more than " +
             words.program +
             " gives; decompress it first: " + DecompressFirst(words, "zstd -dc --long=31");
    case StreamDamage::Kind::kTrailingGarbage:
      return words.name + ": the bytes from " + where + " are not another " + kind +
             (compression == Compression::kZstd ? " frame" : " member") + before;
    case StreamDamage::Kind::kCorrupt:
    case StreamDamage::Kind::kNone:
      break;
  }
  // A corrupt stream and an unset kind share this general message.
  std::string message = words.name + ": the " + kind + " stream is damaged at " + where + before;
  // Damage at the very first byte of the log points to a plain file whose opening bytes only look
  // compressed, hence the hint.
  if (damage.log_offset == 0) {
    message +=
        "; a plain log that starts like a " + kind + " stream is read with --decompress=never";
  }
  return message;
}

}  // namespace callsift
