// Where finished report text goes: the host's standard output (see
// host/host_io.h), or a string in tests.
#pragma once

#include <cstddef>
#include <string>
#include <utility>

#include "decode/large_memory.h"

namespace callsift {

class OutputSink {
 public:
  virtual ~OutputSink() = default;
  // Writes all of the bytes; false when they could not all be written.
  virtual bool Write(const char* data, size_t size) = 0;
  // The errno of the first failed write, 0 when none failed or none is known.
  virtual int error() const { return 0; }
};

// A block of report text that changes hands whole: the one who fills it
// passes it to a sink that writes it later, and takes a spare one to go on.
// Its memory is large memory: a block costs a few page faults, not one for
// every 4 KiB of it.
struct OutputBlock {
  LargeMemory memory;
  size_t size = 0;   // bytes that may be used
  size_t asked = 0;  // bytes asked for when it was made, at most `size`
  char* data() const { return static_cast<char*>(memory.data()); }
};

// A new block of at least `size` bytes; throws std::bad_alloc when the
// system has no room.
inline OutputBlock NewOutputBlock(size_t size) {
  LargeMemory memory = TakeLargeMemory(size);
  const size_t usable = memory.size();
  return {std::move(memory), usable, size};
}

// A sink that writes on its own time. Instead of copying the bytes given to
// Write, it takes the blocks they lie in, writes them in the order handed
// over, and hands out spare blocks, so that a writer can fill the next block
// while the last one is still being written. Write still writes at once,
// after everything handed over.
class BlockSink : public OutputSink {
 public:
  // A block of at least `size` bytes to fill, for handing over later. May
  // wait until blocks handed over earlier are written, so that only a few
  // blocks are ever out at once: hand over the full block first.
  virtual OutputBlock SpareBlock(size_t size) = 0;
  // Takes `block`, whose bytes from `begin` up to `end` are written after
  // everything handed over before. False when a write failed, this one or
  // an earlier one that was seen by now; after a failure nothing more is
  // written.
  virtual bool HandOver(OutputBlock block, size_t begin, size_t end) = 0;
  // Waits until every block handed over is written. False when a write
  // failed.
  virtual bool Drain() = 0;
};

class StringSink : public OutputSink {
 public:
  bool Write(const char* data, size_t size) override {
    text.append(data, size);
    return true;
  }
  std::string text;
};

}  // namespace callsift
