/*
 * Gives the masked handle and pointer arguments of a record a name in place of their value. Name
 * first tells the handle table about the record when its call has a file role, then NameArgs walks
 * the arguments, nested blocks included. A handle gets a path from the table where one is known,
 * and otherwise a first-use number from NameByOrder. Handles and pointers are numbered in separate
 * maps, and a close drops the closed handle's number.
 */
#include "diff/value_names.h"

#include "decode/file_calls.h"

namespace callsift::diff {

namespace {

// Only these two rules name values. Under any other rule, that kind of argument keeps its raw
// value.
bool NamedBy(ValueRule rule) { return rule == ValueRule::kOrder || rule == ValueRule::kFile; }

}  // namespace

ValueNamer::ValueNamer(ValueRule handles, ValueRule pointers)
    : name_handles_(NamedBy(handles)), name_pointers_(NamedBy(pointers)) {
  // The path table exists only when handles follow the file rule, so a null table_ means handles
  // are named by order alone.
  if (handles == ValueRule::kFile) table_ = std::make_unique<HandleTable>();
}

void ValueNamer::NameByOrder(DiffArg& arg, Order& order, AliasKind kind) {
  const auto value = static_cast<uint32_t>(arg.value);
  arg.alias = kind;
  // Values are keyed by their low 32 bits. A value seen before keeps its number: with next at 3, a
  // new value gets 3 and next becomes 4, and a repeat of that value gets 3 again.
  if (const uint32_t* found = order.numbers.Find(value)) {
    arg.alias_number = *found;
    return;
  }
  // Past the bound, or with the counter used up, a new value gets number 0 and is not stored, so
  // every such value shares one name.
  if (order.numbers.size() >= kMaxNamed || order.next == UINT32_MAX) {
    arg.alias_number = 0;
    return;
  }
  arg.alias_number = order.next++;
  order.numbers.Set(value, arg.alias_number);
}

void ValueNamer::NameArgs(std::vector<DiffArg>& args, const HandleEvent& event) {
  for (DiffArg& arg : args) {
    // Block fields are named first, with the same event, under the same rules as top-level
    // arguments.
    if (arg.has_block) NameArgs(arg.fields, event);
    if (arg.width == 0 || !arg.masked()) continue;
    const bool handle = arg.kind == CompareKind::kHandle;
    if (!(handle ? name_handles_ : name_pointers_)) continue;
    if (arg.value == 0) {
      arg.alias = AliasKind::kNull;
      continue;
    }
    if (!handle) {
      NameByOrder(arg, pointers_, AliasKind::kPointer);
      continue;
    }
    const auto value = static_cast<uint32_t>(arg.value);
    if (table_ != nullptr) {
      // The record's own use or close tells the path the value was bound
      // to when it was used; a value the record does not use through the
      // rule's parameter is named by what the table holds now.
      std::optional<uint32_t> path;
      // For the handle this record uses or closes, the event's state at that use decides. If the
      // event says the handle was not bound, path stays empty and the handle falls through to
      // order numbering.
      if ((event.kind == HandleEvent::Kind::kUsed || event.kind == HandleEvent::Kind::kClosed) &&
          event.handle == value) {
        if (event.state == HandleState::kBound) path = event.path;
      } else {
        path = table_->PathOf(value);
      }
      if (path && *path != PathBook::kNotKept) {
        arg.alias = AliasKind::kPath;
        arg.alias_path = table_->paths().Path(*path);
        arg.alias_hash = table_->paths().PathHash(*path);
        continue;
      }
    }
    NameByOrder(arg, handles_, AliasKind::kHandle);
  }
}

void ValueNamer::Name(DiffRecord& record, RecordFileFacts& facts) {
  HandleEvent event;
  const FileCallFacts& call = FileCallFactsOf(record.ordinal);
  // Note runs before naming, so the event describes this record's own use of its handle.
  if (table_ != nullptr && call.role != FileCallRole::kNone) {
    event = table_->Note(facts.ordinal(), facts.args(), facts.first_string());
  }
  NameArgs(record.args, event);
  // A value closed is named anew when it is used again.
  if (call.role == FileCallRole::kClose && name_handles_) {
    if (const std::optional<uint32_t> closed =
            FileCallParam(record.ordinal, call.handle, facts.args())) {
      handles_.numbers.Erase(*closed);
    }
  }
}

}  // namespace callsift::diff
