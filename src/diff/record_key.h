// The key of a record: what two records must share to count as the same
// under a comparison mode, its fixed-size hash, and the arguments in which
// two records of the same call differ.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "diff/diff_record.h"

namespace callsift::diff {

enum class CompareMode {
  kValues,  // the call and every value but pointers, handles and header words
  kExact,   // everything the record shows
  kCalls,   // the call alone
};

// How handles or pointers compare.
enum class ValueRule : uint8_t {
  kMask,   // not at all
  kOrder,  // by the order of first use on each side (h1, h2...; p1, p2...)
  kFile,   // handles: by the path the handle rule binds them to, else by order
  kExact,  // by their values
};

// What two records must share to count as the same: the mode, and how its
// handles and pointers compare. Made from a mode alone, handles and
// pointers are masked, or exact for kExact.
struct CompareRules {
  CompareMode mode = CompareMode::kValues;
  ValueRule handles = ValueRule::kMask;
  ValueRule pointers = ValueRule::kMask;

  CompareRules() = default;
  CompareRules(CompareMode m)  // NOLINT(google-explicit-constructor): a mode is a set of rules
      : mode(m),
        handles(m == CompareMode::kExact ? ValueRule::kExact : ValueRule::kMask),
        pointers(handles) {}
  CompareRules(CompareMode m, ValueRule h, ValueRule p) : mode(m), handles(h), pointers(p) {}
  bool operator==(const CompareRules&) const = default;
};

// A 64-bit hash of the record's key; equal keys give equal hashes.
uint64_t KeyHash(const DiffRecord& record, const CompareRules& rules);

// Whether the two records have the same key: the check behind every match
// of hashes.
bool SameKey(const DiffRecord& a, const DiffRecord& b, const CompareRules& rules);

// A path to a value that differs: index steps into argument lists, with
// "fields" between an argument and its block's fields; or one name, "word1",
// "word2" or "leading", for a header word.
struct PathStep {
  size_t index = 0;       // a step into an argument list,
  std::string_view name;  // or, when set, a named step
  bool operator==(const PathStep&) const = default;
};
using ArgPath = std::vector<PathStep>;

// The values of two records of the same call that differ under `mode`, in
// the order they appear.
std::vector<ArgPath> ChangedPaths(const DiffRecord& a, const DiffRecord& b,
                                  const CompareRules& rules);

// A fast 64-bit hash of bytes, continuing from `seed`.
uint64_t HashBytes(const void* data, size_t size, uint64_t seed);

// HashBytes over bytes told in pieces of any sizes, `size` bytes in all:
// the same hash, with no piece held beyond a word.
class PieceHash {
 public:
  PieceHash(uint64_t size, uint64_t seed);
  void Add(std::span<const uint8_t> bytes);
  uint64_t Finish() const;

 private:
  uint64_t h_;
  uint64_t word_ = 0;  // the bytes of a word not yet whole
  size_t held_ = 0;    // how many
};

}  // namespace callsift::diff
