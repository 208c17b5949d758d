#include "decode/path_book.h"

#include <algorithm>
#include <cstring>

namespace callsift {

PathBook::PathBook(const PathBookLimits& limits) : limits_(limits) {}

std::optional<uint32_t> PathBook::Find(std::string_view path) const {
  const auto found = ids_.find(path);
  if (found == ids_.end()) return std::nullopt;
  return found->second;
}

uint32_t PathBook::Intern(std::string_view path) {
  if (path.empty()) return kNotKept;
  if (const auto found = ids_.find(path); found != ids_.end()) return found->second;
  if (path.size() > limits_.max_path_bytes || paths_.size() >= limits_.max_paths) {
    ++refused_;
    return kNotKept;
  }
  if (path.size() > chunk_left_) {
    // A new chunk; the rest of the last one is left unused. A path longer
    // than a chunk has one of its own size.
    const size_t size = std::max(kChunkBytes, path.size());
    if (text_bytes_ + size > limits_.max_text_bytes) {
      ++refused_;
      return kNotKept;
    }
    chunks_.push_back(std::make_unique<char[]>(size));
    chunk_at_ = chunks_.back().get();
    chunk_left_ = size;
    text_bytes_ += size;
  }
  std::memcpy(chunk_at_, path.data(), path.size());
  const std::string_view kept(chunk_at_, path.size());
  chunk_at_ += path.size();
  chunk_left_ -= path.size();
  const uint32_t id = static_cast<uint32_t>(paths_.size());
  paths_.push_back(kept);
  ids_.emplace(kept, id);
  return id;
}

}  // namespace callsift
