/*
 * Builds the one-line messages for a compressed log: one for when this build cannot decompress its
 * format, and one for when decompression stops at damage. Both take their wording from
 * CompressedLogWords: the log's name, the program, the path, the command to pipe into, and how the
 * earlier records were handled. Where the log can still be read another way, the message ends with
 * a shell pipeline built by DecompressFirst.
 */
#include "cli/compressed_log_messages.h"

#include <cstdint>
#include <iterator>

#include "output/run_messages.h"

namespace callsift {

std::string_view CompressionName(Compression compression) {
  // Any value other than kZstd is named gzip.
  return compression == Compression::kZstd ? "zstd" : "gzip";
}

namespace {

// "gzip -dc PATH | callsift -", with the tool's own options.
std::string DecompressFirst(const CompressedLogWords& words, const std::string& tool) {
  // For path "-" the tool gets no path and so reads standard input, giving "gzip -dc | callsift
  // -".
  return tool + " " + (words.path == "-" ? std::string() : words.path + " ") + "| " +
         words.pipe_into;
}

// "2 TiB", "2.25 TiB", "3 GiB": a zstd window is a power of two and up to
// seven eighths more.
std::string WindowSize(uint64_t bytes) {
  static constexpr const char* kUnits[] = {"bytes", "KiB", "MiB", "GiB", "TiB"};
  size_t unit = 0;
  while (unit + 1 < std::size(kUnits) && bytes >= (uint64_t{1} << (10 * (unit + 1)))) ++unit;
  const uint64_t scale = uint64_t{1} << (10 * unit);
  const uint64_t whole = bytes / scale;
  // Eighths of the unit, the mantissa's steps, written as hundredths and
  // thousandths without trailing zeros.
  const uint64_t thousandths = (bytes % scale) * 1000 / scale;
  std::string text = std::to_string(whole);
  if (thousandths != 0) {
    // Adding 1000 keeps leading zeros: 62 gives "1062", which becomes "062". The trailing zeros
    // are then dropped, so 250 becomes "25".
    std::string fraction = std::to_string(1000 + thousandths).substr(1);
    while (fraction.back() == '0') fraction.pop_back();
    text += "." + fraction;
  }
  return text + " " + kUnits[unit];
}

}  // namespace

std::string NoDecompressorMessage(const CompressedLogWords& words, Compression compression) {
  const std::string tool(CompressionName(compression));
  std::string message =
      words.name + " is " + tool + "-compressed, and this build of " + words.program + " ";
  // Tells the user which format this build does read, if any.
  if (compression == Compression::kZstd && CanDecompress(Compression::kGzip)) {
    message += "reads gzip only";
  } else if (compression == Compression::kGzip && CanDecompress(Compression::kZstd)) {
    message += "reads zstd only";
  } else {
    message += "reads no compressed logs";
  }
#ifndef _WIN32
  // Outside Windows the message names the development package that was missing at build time.
  message += compression == Compression::kZstd ? " (built without libzstd-dev)"
                                               : " (built without zlib1g-dev)";
#endif
  return message + "; decompress it first: " + DecompressFirst(words, tool + " -dc");
}

std::string DamageMessage(const CompressedLogWords& words, Compression compression,
                          const StreamDamage& damage) {
  const std::string kind(CompressionName(compression));
  // Gives both positions: one in the compressed file and one in the decompressed log.
  const std::string where = "byte " + GroupedNumber(damage.compressed_offset) + " of the file, " +
                            GroupedNumber(damage.log_offset) + " bytes into the log";
  const std::string before = "; the records before it are " + words.records_were;
  switch (damage.kind) {
    case StreamDamage::Kind::kCut:
      return words.name + ": the " + kind + " stream is cut short at " + where + before;
    case StreamDamage::Kind::kWindowTooLarge:
      // Above this limit no zstd can read the frame, so no decompress command is suggested.
      if (damage.window_size > kLargestReadableZstdWindow) {
        return words.name + ": a zstd frame at " + where + " cannot be read: it asks for a " +
               "window of " + WindowSize(damage.window_size) +
               ", and no zstd reads one over 2 GiB" + before;
      }
      return words.name + ": a zstd frame at " + where + " needs a window over 8 MiB, more than " +
             words.program +
             " gives; decompress it first: " + DecompressFirst(words, "zstd -dc --long=31");
    case StreamDamage::Kind::kTrailingGarbage:
      return words.name + ": the bytes from " + where + " are not another " + kind +
             (compression == Compression::kZstd ? " frame" : " member") + before;
    case StreamDamage::Kind::kCorrupt:
    // Corrupt data, and a damage record marked kNone, both get the general message below.
    case StreamDamage::Kind::kNone:
      break;
  }
  std::string message = words.name + ": the " + kind + " stream is damaged at " + where + before;
  // Damage at log offset 0 means nothing was decompressed, so the input may be a plain log whose
  // first bytes look like this format.
  if (damage.log_offset == 0) {
    message +=
        "; a plain log that starts like a " + kind + " stream is read with --decompress=never";
  }
  return message;
}

}  // namespace callsift
