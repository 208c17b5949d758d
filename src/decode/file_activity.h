// The files view of a run: one row per path that an open, a create, an
// attribute query or a delete names in its object attributes, in the order
// of first naming, with what the records that name it asked for and what was
// done through its handle (inferred by the handle table's rule); and the
// handle values used with no open pending. Raw values only: a writer names
// them (kFileAccessNames and the other tables in file_calls.h) and escapes
// the paths and masks as it writes them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "decode/file_calls.h"
#include "decode/handle_table.h"

namespace callsift {

struct FileActivityLimits {
  HandleTableLimits handles;
  uint32_t max_rows = 16384;
  // Handle values used with no open pending that get a row of their own.
  uint32_t max_unbound = 1024;
  // Per row: the handle values bound to its path, and the distinct masks of
  // the directory queries through them, each at most max_mask_bytes long.
  uint32_t max_handles_per_row = 16;
  uint32_t max_masks_per_row = 16;
  size_t max_mask_bytes = 1024;
  // The masks of all rows together: how many, and their bytes.
  uint32_t max_masks = 16384;
  size_t max_mask_text = size_t{1} << 20;
  // The distinct dispositions of a row.
  uint32_t max_dispositions_per_row = 8;
};

// How many records of a call.
struct CallCount {
  uint32_t ordinal;
  uint64_t count;
};

// What was done through the handles bound to a path: inferred.
struct InferredUse {
  uint64_t reads = 0;
  uint64_t read_bytes = 0;  // the sum of the reads' Length
  uint64_t writes = 0;
  uint64_t write_bytes = 0;  // the sum of the writes' Length
  uint64_t queries = 0;
  std::vector<uint32_t> handles;   // the values bound to the path, first bound first
  uint64_t handles_left_out = 0;   // bindings of values past max_handles_per_row
  std::vector<std::string> masks;  // of the directory queries, raw, first met first
  uint64_t masks_left_out = 0;     // queries whose new mask was not kept
  std::vector<CallCount> calls;    // every call through the handles, NtClose included
};

struct FileRow {
  uint32_t path = 0;   // the path's id in the handle table's path book
  uint64_t first = 0;  // the first and last record that name the path
  uint64_t last = 0;
  std::vector<CallCount> calls;  // the calls that name it
  // The DesiredAccess and ShareAccess bits of the opens that name it, all of
  // them together; whether there was one.
  uint32_t access = 0;
  uint32_t share = 0;
  bool opened = false;
  std::vector<uint32_t> dispositions;  // the distinct dispositions, first met first
  uint64_t dispositions_left_out = 0;
  InferredUse inferred;
};

// A handle value used with no open pending.
struct UnboundHandle {
  uint32_t handle = 0;
  uint64_t first = 0;  // the first and last record that use it
  uint64_t last = 0;
  std::vector<CallCount> calls;
};

// The row that a record names or uses, for an index of the records.
struct FileRef {
  static constexpr uint32_t kNoRow = UINT32_MAX;
  uint32_t row = kNoRow;
  bool inferred = false;  // the record uses the row's handle rather than naming its path
  bool has_row() const { return row != kNoRow; }
  bool operator==(const FileRef&) const = default;
};

class FileActivity {
 public:
  explicit FileActivity(const FileActivityLimits& limits = {});

  // One record, numbered `record_number`, in log order: its call, its
  // argument bytes (behind the leading word; of a record too long to be
  // held, its first bytes) and its first string, or null. Cheap for any call
  // that is not a file call.
  FileRef Note(uint64_t record_number, uint32_t ordinal, std::span<const uint8_t> args,
               const std::string_view* first_string);

  std::span<const FileRow> rows() const { return rows_; }
  std::string_view PathOf(const FileRow& row) const { return handles_.paths().Path(row.path); }
  // Paths named but given no row: kept by the path book past max_rows, and
  // (paths_not_kept) namings of paths the book could not keep, which may
  // name the same path more than once.
  uint64_t more_paths() const { return handles_.paths().size() - rows_.size(); }
  uint64_t paths_not_kept() const { return handles_.paths().refused(); }

  std::span<const UnboundHandle> unbound() const { return unbound_; }
  // Values used unbound that got no row: each time one became known unbound
  // (first used, or first used again after NtClose of it) past max_unbound.
  uint64_t unbound_left_out() const { return unbound_left_out_; }

  const HandleTable& handles() const { return handles_; }
  const FileActivityLimits& limits() const { return limits_; }

 private:
  FileRef Named(uint64_t record_number, uint32_t ordinal, const FileCallFacts& facts,
                std::span<const uint8_t> args, uint32_t path);
  FileRef Used(uint32_t ordinal, const FileCallFacts& facts, std::span<const uint8_t> args,
               const std::string_view* first_string, const HandleEvent& event);
  void NoteUnbound(uint64_t record_number, uint32_t ordinal, uint32_t handle, bool new_value);
  void KeepMask(InferredUse& use, std::string_view mask);

  FileActivityLimits limits_;
  HandleTable handles_;
  std::vector<FileRow> rows_;
  std::vector<UnboundHandle> unbound_;
  std::unordered_map<uint32_t, uint32_t> unbound_rows_;  // value -> index in unbound_
  uint64_t unbound_left_out_ = 0;
  size_t masks_ = 0;
  size_t mask_text_ = 0;
};

}  // namespace callsift
