/*
 * MemorySource hands out bytes from an in-memory span, moving a single position that never passes
 * the span's end.
 */
#include "decode/byte_source.h"

#include <algorithm>
#include <cstring>

namespace callsift {

ptrdiff_t MemorySource::Read(uint8_t* buffer, size_t size) {
  const size_t take = std::min(size, bytes_.size() - position_);
  if (take > 0) std::memcpy(buffer, bytes_.data() + position_, take);
  position_ += take;
  return static_cast<ptrdiff_t>(take);
}

bool MemorySource::Seek(uint64_t offset) {
  // An offset past the end stops at the end, so the next Read returns 0 and Seek never fails.
  position_ = static_cast<size_t>(std::min<uint64_t>(offset, bytes_.size()));
  return true;
}

}  // namespace callsift
