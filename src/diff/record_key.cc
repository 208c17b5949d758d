/*
 * Builds a record's key under a CompareRules: its 64-bit hash, an equality test, and the list of
 * argument paths where two records differ. UseOf decides, for each fixed-width argument, whether
 * its value, its alias (a name by order or by path) or nothing takes part. The hashing pair
 * (HashArg, HashArgs) and the comparing pair (SameValue, SameArgs) follow the same choices and
 * recurse into block fields. The hash takes in only what the comparison checks, so equal keys
 * always hash equal. HashBytes and PieceHash give one byte hash whether the bytes come whole or in
 * pieces.
 */
#include "diff/record_key.h"

#include <cstdint>
#include <cstring>

namespace callsift::diff {

namespace {

constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;

// The final scramble of every hash: xor-shift, multiply, xor-shift.
uint64_t Mix(uint64_t h) {
  h ^= h >> 31;
  h *= 0xBF58476D1CE4E5B9ull;
  h ^= h >> 29;
  return h;
}

// One value into the running hash: a multiply and a shift; the key's hash is
// mixed once more at the end.
uint64_t Step(uint64_t h, uint64_t value) {
  h = (h ^ value) * kMultiplier;
  return h ^ (h >> 29);
}

// How a fixed-width value takes part in the key.
enum class ValueUse { kNone, kValue, kAlias };

// A width of 0 means there is no fixed-width value. An unmasked argument is always compared by
// value. A masked one follows the handle rule when its kind is kHandle and the pointer rule
// otherwise; kOrder and kFile both compare the alias, and kMask drops the value.
ValueUse UseOf(const DiffArg& arg, const CompareRules& rules) {
  if (arg.width == 0) return ValueUse::kNone;
  if (!arg.masked()) return ValueUse::kValue;
  switch (arg.kind == CompareKind::kHandle ? rules.handles : rules.pointers) {
    case ValueRule::kExact:
      return ValueUse::kValue;
    case ValueRule::kOrder:
    case ValueRule::kFile:
      return ValueUse::kAlias;
    case ValueRule::kMask:
      break;
  }
  return ValueUse::kNone;
}

// Declared ahead because HashArg and HashArgs call each other through block fields.
uint64_t HashArgs(uint64_t h, const std::vector<DiffArg>& args, const CompareRules& rules);

uint64_t HashArg(uint64_t h, const DiffArg& arg, const CompareRules& rules) {
  // Packs the descriptor's type and the argument's kind into one step.
  h = Step(h, static_cast<uint64_t>(arg.descriptor.type) << 8 | static_cast<uint64_t>(arg.kind));
  // The prototype is hashed by its address, and SameValue compares the same pointers. Two
  // arguments therefore match only through the very same prototype object.
  if (arg.param != nullptr) h = Step(h, reinterpret_cast<uintptr_t>(arg.param));
  switch (UseOf(arg, rules)) {
    case ValueUse::kValue:
      h = Step(h, arg.value);
      break;
    case ValueUse::kAlias:
      // The alias kind goes in the high 32 bits and its number in the low bits. For example, a
      // handle named h2 steps (kHandle << 32) | 2.
      h = Step(h, static_cast<uint64_t>(arg.alias) << 32 | arg.alias_number);
      if (arg.alias == AliasKind::kPath) {
        // Only the path's hash goes into the key. SameValue also compares the path text, so two
        // paths whose hashes collide still compare unequal.
        h = Step(h, arg.alias_hash);
      }
      break;
    case ValueUse::kNone:
      break;
  }
  // Byte-carrying arguments add their full length and content hash; the bytes themselves are
  // compared only in SameValue.
  if (arg.carries_bytes()) h = Step(Step(h, arg.full_length), arg.content_hash);
  // A marker step goes before the fields, and then the field list is hashed with its own count.
  if (arg.has_block) h = HashArgs(Step(h, 0xB10C), arg.fields, rules);
  return h;
}

uint64_t HashArgs(uint64_t h, const std::vector<DiffArg>& args, const CompareRules& rules) {
  // The count is stepped first, so a list and a longer list with the same prefix hash differently.
  h = Step(h, args.size());
  for (const DiffArg& arg : args) h = HashArg(h, arg, rules);
  return h;
}

// Compares one argument without its block's fields, which SameArgs compares. Width is compared
// here but not hashed, which is allowed because comparing may be stricter than hashing.
bool SameValue(const DiffArg& a, const DiffArg& b, const CompareRules& rules) {
  if (a.descriptor.type != b.descriptor.type || a.param != b.param || a.kind != b.kind ||
      a.width != b.width) {
    return false;
  }
  switch (UseOf(a, rules)) {
    case ValueUse::kValue:
      if (a.value != b.value) return false;
      break;
    case ValueUse::kAlias:
      if (a.alias != b.alias || a.alias_number != b.alias_number ||
          (a.alias == AliasKind::kPath &&
           (a.alias_hash != b.alias_hash || a.alias_path != b.alias_path))) {
        return false;
      }
      break;
    case ValueUse::kNone:
      break;
  }
  if (a.has_string != b.has_string) return false;
  if (a.carries_bytes() &&
      (a.full_length != b.full_length || a.content_hash != b.content_hash || a.bytes != b.bytes)) {
    return false;
  }
  // Only whether both have a block; SameArgs or CollectChanged then looks into the fields.
  return a.has_block == b.has_block;
}

bool SameArgs(const std::vector<DiffArg>& a, const std::vector<DiffArg>& b,
              const CompareRules& rules) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (!SameValue(a[i], b[i], rules)) return false;
    if (a[i].has_block && !SameArgs(a[i].fields, b[i].fields, rules)) return false;
  }
  return true;
}

// `path` is a shared stack, pushed and popped around each step so it comes back as it was given.
// Indexes past the shorter list count as changed. An argument that differs itself is reported
// once, without going into its fields. Example: three OLD arguments against two NEW ones, with
// field 0 of argument 1 differing, give {1, "fields", 0} and then {2}.
void CollectChanged(const std::vector<DiffArg>& a, const std::vector<DiffArg>& b,
                    const CompareRules& rules, ArgPath& path, std::vector<ArgPath>& changed) {
  const size_t common = std::min(a.size(), b.size());
  for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    path.push_back({i, {}});
    if (i >= common || !SameValue(a[i], b[i], rules)) {
      changed.push_back(path);
    } else if (a[i].has_block) {
      path.push_back({0, "fields"});
      CollectChanged(a[i].fields, b[i].fields, rules, path, changed);
      path.pop_back();
    }
    path.pop_back();
  }
}

}  // namespace

// The length is stepped in first. Whole 8-byte words are then read with memcpy in host byte order,
// and the leftover bytes are packed low byte first. For 11 bytes that is one word and a 3-byte
// tail; with no leftover, a tail of 0 is still stepped in.
uint64_t HashBytes(const void* data, size_t size, uint64_t seed) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  uint64_t h = Step(seed, size);
  size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    uint64_t word;
    std::memcpy(&word, bytes + i, 8);
    h = (h ^ word) * kMultiplier;
    h ^= h >> 32;
  }
  uint64_t tail = 0;
  for (size_t shift = 0; i < size; ++i, shift += 8) tail |= uint64_t{bytes[i]} << shift;
  return Mix(Step(h, tail));
}

// Steps the total size in first, as HashBytes does, so the size must be known before any piece
// arrives.
PieceHash::PieceHash(uint64_t size, uint64_t seed) : h_(Step(seed, size)) {}

// A word left partly filled by an earlier piece is completed first. Whole words of this piece
// follow, and any leftover bytes stay in word_ for the next Add or for Finish.
void PieceHash::Add(std::span<const uint8_t> bytes) {
  size_t i = 0;
  while (held_ != 0 && i < bytes.size()) {
    word_ |= uint64_t{bytes[i++]} << (8 * held_);
    if (++held_ == 8) {
      h_ = (h_ ^ word_) * kMultiplier;
      h_ ^= h_ >> 32;
      word_ = 0;
      held_ = 0;
    }
  }
  for (; i + 8 <= bytes.size(); i += 8) {
    uint64_t word;
    std::memcpy(&word, bytes.data() + i, 8);
    h_ = (h_ ^ word) * kMultiplier;
    h_ ^= h_ >> 32;
  }
  for (; i < bytes.size(); ++i) word_ |= uint64_t{bytes[i]} << (8 * held_++);
}

// The held bytes are the tail, exactly as in HashBytes (0 when none). Finish is const and can be
// called at any time.
uint64_t PieceHash::Finish() const { return Mix(Step(h_, word_)); }

// kCalls hashes the ordinal alone. In kExact, a present leading word is tagged with bit 32, so a
// present leading 0 gives 1 << 32 while an absent one gives 0. Other modes hash only whether a
// leading word is present.
uint64_t KeyHash(const DiffRecord& record, const CompareRules& rules) {
  const CompareMode mode = rules.mode;
  uint64_t h = Step(0x5EED, record.ordinal);
  if (mode == CompareMode::kCalls) return Mix(h);
  if (mode == CompareMode::kExact) {
    h = Step(Step(h, record.word1), record.word2);
    h = Step(h, record.has_leading ? uint64_t{record.leading} | uint64_t{1} << 32 : 0);
  } else {
    h = Step(h, record.has_leading);
  }
  return Mix(HashArgs(h, record.args, rules));
}

// Checks the same fields KeyHash hashes, in step with it; any field added to one must be added to
// the other.
bool SameKey(const DiffRecord& a, const DiffRecord& b, const CompareRules& rules) {
  const CompareMode mode = rules.mode;
  if (a.ordinal != b.ordinal) return false;
  if (mode == CompareMode::kCalls) return true;
  if (a.has_leading != b.has_leading) return false;
  if (mode == CompareMode::kExact &&
      (a.word1 != b.word1 || a.word2 != b.word2 || a.leading != b.leading)) {
    return false;
  }
  return SameArgs(a.args, b.args, rules);
}

// kCalls never reports a change. kExact lists the header words first, each as a single named step,
// and then the argument paths in order.
std::vector<ArgPath> ChangedPaths(const DiffRecord& a, const DiffRecord& b,
                                  const CompareRules& rules) {
  const CompareMode mode = rules.mode;
  std::vector<ArgPath> changed;
  if (mode == CompareMode::kCalls) return changed;
  if (mode == CompareMode::kExact) {
    if (a.word1 != b.word1) changed.push_back({PathStep{0, "word1"}});
    if (a.word2 != b.word2) changed.push_back({PathStep{0, "word2"}});
    if (a.has_leading != b.has_leading || a.leading != b.leading) {
      changed.push_back({PathStep{0, "leading"}});
    }
  }
  ArgPath path;
  CollectChanged(a.args, b.args, rules, path, changed);
  return changed;
}

}  // namespace callsift::diff
