// The paths a log names, each kept once and known by a small id, in the
// order of first naming; in memory that stays under fixed bounds whatever
// the log holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace callsift {

struct PathBookLimits {
  // Paths kept. Past it, a path not yet kept is not kept: its namings are
  // counted (refused()), and it gets no id.
  uint32_t max_paths = 65536;
  // Bytes of memory for the paths' text. Past it, as past max_paths.
  size_t max_text_bytes = size_t{4} << 20;
  // The longest path kept. A longer one is never kept, rather than kept
  // cut, where it would be taken for another path of the same beginning.
  // Callers that gather a path in pieces need gather no more than one byte
  // beyond it to know.
  size_t max_path_bytes = 4096;
};

class PathBook {
 public:
  // The id of a path that is not kept.
  static constexpr uint32_t kNotKept = UINT32_MAX;

  explicit PathBook(const PathBookLimits& limits = {});

  // The id of `path`, given on its first naming: 0, 1, 2, ... in that order.
  // Paths compare byte for byte: the console's file systems ignore case, but
  // a path is kept as it was written. kNotKept for an empty path, and for a
  // path past the bounds.
  uint32_t Intern(std::string_view path);
  // The id of a path kept before, without keeping it.
  std::optional<uint32_t> Find(std::string_view path) const;

  // The path of an id that Intern gave.
  std::string_view Path(uint32_t id) const { return paths_[id]; }
  // A 64-bit hash of that path's bytes, the same for the same bytes in any
  // book: a caller that compares paths of two books compares these first.
  uint64_t PathHash(uint32_t id) const { return hashes_[id]; }
  uint32_t size() const { return static_cast<uint32_t>(paths_.size()); }
  // Namings of paths that could not be kept (each naming counts).
  uint64_t refused() const { return refused_; }
  // Bytes of text memory taken so far.
  size_t text_bytes() const { return text_bytes_; }
  const PathBookLimits& limits() const { return limits_; }

 private:
  static constexpr size_t kChunkBytes = size_t{64} << 10;

  PathBookLimits limits_;
  // The text, in chunks that never move: the views below point into them.
  std::vector<std::unique_ptr<char[]>> chunks_;
  size_t chunk_left_ = 0;
  char* chunk_at_ = nullptr;
  size_t text_bytes_ = 0;
  std::vector<std::string_view> paths_;
  std::vector<uint64_t> hashes_;  // of each path
  // The index: ids by hash, in a flat table at most half full, probed in
  // turn from a path's home slot. A slot holds the hash's high half above
  // the id, so that a probe reads the path only when they agree; an empty
  // slot holds kEmptySlot.
  static constexpr uint64_t kEmptySlot = UINT64_MAX;
  std::vector<uint64_t> slots_;
  // The slot that holds `path` (of hash `hash`), or the empty one where it
  // would go.
  size_t SlotOf(std::string_view path, uint64_t hash) const;
  uint64_t refused_ = 0;
};

}  // namespace callsift
