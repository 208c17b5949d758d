// Names the handles and pointers of one side's records for a comparison that
// compares them by name rather than by value:
// - a handle bound by the handle table's rule to a path is named by that
//   path (under ValueRule::kFile);
// - any other handle, or every handle under ValueRule::kOrder, is named by
//   the order of its first use on this side: h1, h2... A value closed by
//   NtClose and used again later gets a new name;
// - pointers under ValueRule::kOrder are named p1, p2... by first use;
// - the value 0 is NULL under every rule.
// Every record of the log is told, compared or not, in log order, so that
// the table sees each open, use and close. The names known at once are
// bounded: past kMaxNamed values of a kind, a new value is named "h?" or
// "p?", which compares equal to any other value named so.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "decode/file_facts_output.h"
#include "decode/flat_u32_map.h"
#include "decode/handle_table.h"
#include "diff/diff_record.h"
#include "diff/record_key.h"

namespace callsift::diff {

class ValueNamer {
 public:
  static constexpr size_t kMaxNamed = 65536;

  ValueNamer(ValueRule handles, ValueRule pointers);

  // Whether the rules name anything at all: if not, Name() need not be
  // called, nor the record's file facts gathered.
  bool names_values() const { return name_handles_ || name_pointers_; }

  // Names the record's handles and pointers, and notes what it does to them.
  // `facts`: what the walk gathered of the record (its call, argument bytes
  // and first string).
  void Name(DiffRecord& record, RecordFileFacts& facts);

 private:
  struct Order {
    FlatU32Map numbers;
    uint32_t next = 1;
  };
  void NameArgs(std::vector<DiffArg>& args, const HandleEvent& event);
  void NameByOrder(DiffArg& arg, Order& order, AliasKind kind);

  bool name_handles_;
  bool name_pointers_;
  std::unique_ptr<HandleTable> table_;  // under ValueRule::kFile
  Order handles_;
  Order pointers_;
};

}  // namespace callsift::diff
