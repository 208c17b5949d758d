// Large buffers taken from the system in one piece, zeroed, and where the
// system allows it backed by large pages, so that filling one costs a few
// page faults rather than one for every 4 KiB of it: the log reader's
// blocks, the summary's tables. One implementation per host
// (host/large_memory_posix.cc, host/large_memory_windows.cc).
#pragma once

#include <cstddef>
#include <new>
#include <utility>

namespace callsift {

class LargeMemory {
 public:
  LargeMemory() = default;
  // `bytes` zeroed bytes; none (data() null) when the system has no room.
  explicit LargeMemory(size_t bytes);
  ~LargeMemory();
  LargeMemory(LargeMemory&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}
  LargeMemory& operator=(LargeMemory&& other) noexcept {
    LargeMemory taken(std::move(other));
    std::swap(data_, taken.data_);
    std::swap(size_, taken.size_);
    return *this;
  }
  LargeMemory(const LargeMemory&) = delete;
  LargeMemory& operator=(const LargeMemory&) = delete;

  void* data() const { return data_; }
  // The bytes that may be used, at least as many as were asked for: on
  // large pages, all of the last one.
  size_t size() const { return size_; }

 private:
  void* data_ = nullptr;
  size_t size_ = 0;  // what the system mapped, which the host needs to give it back
};

// `bytes` of large memory; throws std::bad_alloc when the system has none.
inline LargeMemory TakeLargeMemory(size_t bytes) {
  LargeMemory memory(bytes);
  if (memory.data() == nullptr) throw std::bad_alloc();
  return memory;
}

}  // namespace callsift
