// Where finished report text goes: the host's standard output (see
// host/host_io.h), or a string in tests.
#pragma once

#include <cstddef>
#include <string>

namespace callsift {

class OutputSink {
 public:
  virtual ~OutputSink() = default;
  // Writes all of the bytes; false when they could not all be written.
  virtual bool Write(const char* data, size_t size) = 0;
  // The errno of the first failed write, 0 when none failed or none is known.
  virtual int error() const { return 0; }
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
