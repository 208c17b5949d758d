// Bytes set aside in a temporary file: the part of a run too long to be held
// that the walk must show after side blocks which lie behind it in the log.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace callsift {

// A new temporary file, open for writing and reading back, removed when it
// is closed; null with errno set when none could be made. One
// implementation per host (host/host_io_posix.cc, host/host_io_windows.cc):
// the C library's tmpfile() on Windows makes its file in the root of the
// current drive, where a user commonly may not write.
std::FILE* OpenSpoolFile();

class RunSpool {
 public:
  RunSpool() = default;
  ~RunSpool();
  RunSpool(const RunSpool&) = delete;
  RunSpool& operator=(const RunSpool&) = delete;

  // Appends `count` bytes; the file is made by the first call. False when
  // it could not be made or written (error() then says why).
  bool Write(const uint8_t* bytes, size_t count);
  // Goes back to the first byte written, for the reads.
  bool Rewind();
  // Reads the next `count` bytes written; false when they could not be.
  bool Read(uint8_t* out, size_t count);
  // The errno of what failed, 0 when nothing did.
  int error() const { return error_; }

 private:
  bool Fail();
  std::FILE* file_ = nullptr;
  int error_ = 0;
};

}  // namespace callsift
