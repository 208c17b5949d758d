// Which file a handle stands for. The log holds no returned handle, so the
// handle is inferred, record by record, by this rule:
//   1. An open or create (NtCreateFile, NtOpenFile, IoCreateFile) of path P
//      makes P the pending open, replacing any pending one. One that names
//      no path (no object attributes, no name, an empty name) leaves no open
//      pending.
//   2. The first value of a FileHandle parameter (of a call of class file or
//      io) that is not bound to a path is bound to the pending open, which
//      then stops pending.
//   3. NtClose of a bound value unbinds it.
//   4. A value used with no open pending stays unbound: it is not bound by a
//      later open either, until NtClose of it (a handle in use before an
//      open cannot be the one that open returns).
// A NULL handle (0) stands for no file: it is never bound and leaves the
// pending open pending.
//
// The table is fed every record in log order (or the records a reader
// keeps, in order); it knows nothing of text or of any output format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "decode/file_calls.h"
#include "decode/flat_u32_map.h"
#include "decode/path_book.h"

namespace callsift {

struct HandleTableLimits {
  PathBookLimits paths;
  // Handle values known at once (bound, or seen unbound and not closed).
  // When a new value would make one more, the table stops binding for good
  // (saturated()): the values it knows keep their paths until closed, and
  // every other value is reported unbound, so that no value it could not
  // remember is ever bound to the wrong path.
  uint32_t max_values = 65536;
};

// What a value stands for.
enum class HandleState : uint8_t {
  kUnbound,      // used with no open pending (or NULL, or not kept once saturated)
  kBound,        // bound to a kept path
  kBoundUnkept,  // bound to an open whose path the path book could not keep
};

// What one record did, as the handle rule sees it.
struct HandleEvent {
  enum class Kind : uint8_t {
    kNone,   // not a file call, or nothing the rule reads
    kNamed,  // the record names a path in its object attributes
    kUsed,   // the record uses a handle (FileHandle)
    kClosed  // the record closes a value the table knew
  };
  Kind kind = Kind::kNone;
  FileCallRole role = FileCallRole::kNone;
  // kNamed: the path named; kUsed, kClosed: the handle's path when kBound.
  // PathBook::kNotKept otherwise.
  uint32_t path = PathBook::kNotKept;
  uint32_t handle = 0;                        // kUsed, kClosed
  HandleState state = HandleState::kUnbound;  // kUsed, kClosed
  bool bound_now = false;                     // kUsed: this use bound the value
  // kUsed: the table did not know the value before this use (its first use,
  // or its first since it was closed).
  bool new_value = false;
};

class HandleTable {
 public:
  explicit HandleTable(const HandleTableLimits& limits = {});

  // One record: its call, its argument bytes (behind the leading word; of a
  // record too long to be held, its first bytes, which hold every
  // parameter the rule reads) and its first string (the object name of a
  // naming call, the mask of a directory query), or null when it has none.
  HandleEvent Note(uint32_t ordinal, std::span<const uint8_t> args,
                   const std::string_view* first_string);

  // What `value` stands for now: empty when the table does not know it.
  std::optional<HandleState> StateOf(uint32_t value) const;
  // The path `value` is bound to now, if it is bound to a kept one.
  std::optional<uint32_t> PathOf(uint32_t value) const;

  // Whether an open is pending, and its path (kNotKept for a path not kept).
  bool open_pending() const { return pending_ != kNoPending; }
  uint32_t pending_path() const { return pending_ == kNoPending ? PathBook::kNotKept : pending_; }

  const PathBook& paths() const { return paths_; }
  // Values known now.
  size_t known_values() const { return values_.size(); }
  // Whether the table stopped binding (see HandleTableLimits::max_values).
  bool saturated() const { return saturated_; }

 private:
  // The mapped value of a known handle: a path id, or one of these.
  static constexpr uint32_t kUnboundMark = UINT32_MAX - 1;
  static constexpr uint32_t kNoPending = UINT32_MAX - 2;
  static_assert(PathBook::kNotKept == UINT32_MAX);

  HandleEvent Use(const FileCallFacts& facts, uint32_t value);

  HandleTableLimits limits_;
  PathBook paths_;
  FlatU32Map values_;
  uint32_t pending_ = kNoPending;
  bool saturated_ = false;
};

}  // namespace callsift
