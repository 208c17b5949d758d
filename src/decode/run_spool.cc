/*
 * Lazily makes a temporary file on the first Write, then rewinds it for reads; the first failure's
 * errno sticks in error_, and every call after it returns false.
 */
#include "decode/run_spool.h"

#include <cerrno>

namespace callsift {

RunSpool::~RunSpool() {
  if (file_ != nullptr) std::fclose(file_);
}

bool RunSpool::Fail() {
  // errno is cleared before each operation, so a failure that sets no errno is still reported, as
  // EIO.
  if (error_ == 0) error_ = errno != 0 ? errno : EIO;
  return false;
}

bool RunSpool::Write(const uint8_t* bytes, size_t count) {
  if (error_ != 0) return false;
  errno = 0;
  if (file_ == nullptr && (file_ = OpenSpoolFile()) == nullptr) return Fail();
  if (count > 0 && std::fwrite(bytes, 1, count, file_) != count) return Fail();
  return true;
}

bool RunSpool::Rewind() {
  if (error_ != 0) return false;
  errno = 0;
  // Nothing was written, so there is nothing to rewind.
  if (file_ == nullptr) return true;
  if (std::fflush(file_) != 0 || std::fseek(file_, 0, SEEK_SET) != 0) return Fail();
  return true;
}

bool RunSpool::Read(uint8_t* out, size_t count) {
  if (error_ != 0) return false;
  errno = 0;
  // With no file, any read of one byte or more fails.
  if (count > 0 && (file_ == nullptr || std::fread(out, 1, count, file_) != count)) return Fail();
  return true;
}

}  // namespace callsift
