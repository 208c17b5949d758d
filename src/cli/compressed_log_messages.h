// What callsift and callsift-diff say about a compressed log that they
// cannot read, or cannot read to its end.
#pragma once

#include <string>
#include <string_view>

#include "decode/decompressing_source.h"

namespace callsift {

// How the messages on one compressed log name it, and what to run instead.
struct CompressedLogWords {
  std::string name;          // the log as the program's messages name it
  std::string path;          // as given on the command line, "-" for standard input
  std::string program;       // the program that gives up on it
  std::string pipe_into;     // what reads the decompressed log from a pipe
  std::string records_were;  // what became of the records before damage
};

// "gzip" or "zstd".
std::string_view CompressionName(Compression compression);

// For a compressed log that this build has no library for.
std::string NoDecompressorMessage(const CompressedLogWords& words, Compression compression);

// For a compressed log that could not be read to its end.
std::string DamageMessage(const CompressedLogWords& words, Compression compression,
                          const StreamDamage& damage);

}  // namespace callsift
