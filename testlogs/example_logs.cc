/*
 * Builds the log of the worked example: an NtCreateFile record followed by its object-attributes
 * side blocks, then an ExAllocatePool record with one argument word.
 */
#include "example_logs.h"

#include "call_ordinals.h"

namespace callsift {

LogBuilder CreateFileAndAllocate() {
  LogBuilder log;
  log.Record(1, 0x0A0B0C0D, kNtCreateFile, 0x2A,
             Words({0xD0001000, 0x80100000, 0xD0000F00, 0xD0000F10, 0, 0x80, 1, 1, 0x60}))
      .ObjectAttributesBlocks(0xD0000F20, 0xD0000F40, "T:\\save.dat")
      .Record(2, 0x0A0B0C0E, kExAllocatePool, 0x2B, Words({0x00001000}));
  return log;
}

}  // namespace callsift
