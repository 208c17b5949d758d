// Large memory on Linux and other POSIX systems: an anonymous mapping, on
// Linux aligned to and advised for transparent huge pages.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

#include "decode/large_memory.h"

namespace callsift {

namespace {

// The size of a huge page on x86-64 and arm64 Linux; elsewhere it only sets
// the alignment of the mapping.
constexpr size_t kLargePage = size_t{2} << 20;

}  // namespace

LargeMemory::LargeMemory(size_t bytes) {
  if (bytes == 0) return;
  // Rounded up to whole large pages, and mapped with one large page to
  // spare, so that the memory can start on a large page's boundary.
  const size_t size = (bytes + kLargePage - 1) / kLargePage * kLargePage;
  const size_t mapped = size + kLargePage;
  if (size < bytes || mapped < size) return;
  void* const start =
      mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (start == MAP_FAILED) return;
  const auto first = reinterpret_cast<uintptr_t>(start);
  const uintptr_t aligned = (first + kLargePage - 1) & ~uintptr_t{kLargePage - 1};
  // The parts before and behind the aligned run go back at once.
  if (aligned > first) munmap(start, aligned - first);
  const uintptr_t end = first + mapped;
  if (end > aligned + size) munmap(reinterpret_cast<void*>(aligned + size), end - (aligned + size));
  data_ = reinterpret_cast<void*>(aligned);
  size_ = size;
#ifdef MADV_HUGEPAGE
  madvise(data_, size_, MADV_HUGEPAGE);
#endif
}

LargeMemory::~LargeMemory() {
  if (data_ != nullptr) munmap(data_, size_);
}

}  // namespace callsift
