// Memory for the large tables of a summary, which are filled at random
// places: taken from the system in one piece, zeroed, and where the system
// allows it backed by large pages, so that filling a table costs a few page
// faults rather than one for every 4 KiB of it. One implementation per host
// (host/table_memory_posix.cc, host/table_memory_windows.cc).
#pragma once

#include <cstddef>
#include <utility>

namespace callsift {

class TableMemory {
 public:
  TableMemory() = default;
  // `bytes` zeroed bytes; none (data() null) when the system has no room.
  explicit TableMemory(size_t bytes);
  ~TableMemory();
  TableMemory(TableMemory&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}
  TableMemory& operator=(TableMemory&& other) noexcept {
    TableMemory taken(std::move(other));
    std::swap(data_, taken.data_);
    std::swap(size_, taken.size_);
    return *this;
  }
  TableMemory(const TableMemory&) = delete;
  TableMemory& operator=(const TableMemory&) = delete;

  void* data() const { return data_; }

 private:
  void* data_ = nullptr;
  size_t size_ = 0;  // what the system mapped, which the host needs to give it back
};

}  // namespace callsift
