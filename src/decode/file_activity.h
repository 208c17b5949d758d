// Placeholder until the files view lands.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>
namespace callsift {
struct FileRef {
  bool any = false;
  uint32_t row = 0;
  bool inferred = false;
};
class FileActivity {
 public:
  FileRef Note(uint64_t, uint32_t, std::span<const uint8_t>, const std::string_view*) { return {}; }
};
}  // namespace callsift
