// Large memory on Windows: committed pages of their own, zeroed by the
// system. Large pages need a privilege that callsift does not ask for.
#include <windows.h>

#include "decode/large_memory.h"

namespace callsift {

LargeMemory::LargeMemory(size_t bytes) {
  if (bytes == 0) return;
  data_ = VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (data_ != nullptr) size_ = bytes;
}

LargeMemory::~LargeMemory() {
  if (data_ != nullptr) VirtualFree(data_, 0, MEM_RELEASE);
}

}  // namespace callsift
