/*
 * Writes each operation as one JSON object per line into a buffer. Runs of equal operations become
 * one "equal" object holding the run's first indices and a count. The buffer goes to the sink once
 * it reaches 1 MiB, and at Finish; a failed write sets failed_ for good.
 */
#include "diff/json_writer.h"

#include "output/json_text.h"

namespace callsift::diff {

// An element is written as its index only when its name is empty; otherwise the name is written in
// quotes.
std::string PathJson(const ArgPath& path) {
  std::string text = "[";
  for (size_t i = 0; i < path.size(); ++i) {
    if (i > 0) text += ',';
    if (path[i].name.empty()) {
      text += std::to_string(path[i].index);
    } else {
      text += '"' + std::string(path[i].name) + '"';
    }
  }
  return text + "]";
}

// After writing, the count is reset, so the next equal operation starts a new run with its own
// indices.
void JsonWriter::EndEqualRun() {
  if (equal_count_ == 0) return;
  buffer_ += "{\"op\":\"equal\",\"old_index\":" + std::to_string(equal_old_) +
             ",\"new_index\":" + std::to_string(equal_new_) +
             ",\"count\":" + std::to_string(equal_count_) + "}\n";
  equal_count_ = 0;
}

// The buffer is cleared even after a failure, so it does not keep growing once the sink has
// failed.
bool JsonWriter::Flush() {
  if (!failed_ && !buffer_.empty() && !out_.Write(buffer_.data(), buffer_.size())) failed_ = true;
  buffer_.clear();
  return !failed_;
}

// Equal operations are only counted here, and written later by EndEqualRun. With first_only, the
// first equal operation after any edit returns false, which stops the caller; edits still in the
// buffer are written by Finish.
bool JsonWriter::Take(DiffOp& op) {
  if (op.kind == OpKind::kEqual) {
    if (first_only_ && edits_seen_) return false;
    if (equal_count_ == 0) {
      equal_old_ = op.old_index;
      equal_new_ = op.new_index;
    }
    ++equal_count_;
    return !failed_;
  }
  EndEqualRun();
  edits_seen_ = true;
  if (op.kind == OpKind::kRepeat) {
    buffer_ += "{\"op\":\"repeat\",\"old_index\":" + std::to_string(op.old_index) +
               ",\"new_index\":" + std::to_string(op.new_index);
    if (op.after_window_cut) buffer_ += ",\"window_cut\":true";
    buffer_ += ",\"length\":" + std::to_string(op.repeat_length) +
               ",\"old_times\":" + std::to_string(op.old_times) +
               ",\"new_times\":" + std::to_string(op.new_times);
    for (const auto& [field, block] : {std::pair{",\"old_block\":[", &op.old_block},
                                       std::pair{",\"new_block\":[", &op.new_block}}) {
      buffer_ += field;
      for (size_t k = 0; k < block->size(); ++k) {
        if (k > 0) buffer_ += ',';
        buffer_ += printer_.Json(*(*block)[k]);
      }
      buffer_ += ']';
    }
    buffer_ += "}\n";
    // While the buffer is under 1 MiB, it is kept in memory and true is returned without writing.
    return buffer_.size() < (size_t{1} << 20) || Flush();
  }
  const char* name = op.kind == OpKind::kDelete   ? "delete"
                     : op.kind == OpKind::kInsert ? "insert"
                                                  : "change";
  buffer_ += std::string("{\"op\":\"") + name + "\",\"old_index\":" + std::to_string(op.old_index) +
             ",\"new_index\":" + std::to_string(op.new_index);
  if (op.after_window_cut) buffer_ += ",\"window_cut\":true";
  if (op.moved) {
    // A delete writes moved_to, and any other kind writes moved_from, holding the index on the
    // other side.
    buffer_ += op.kind == OpKind::kDelete ? ",\"moved_to\":" : ",\"moved_from\":";
    buffer_ += std::to_string(op.moved_index);
  }
  if (op.old_record != nullptr) buffer_ += ",\"old\":" + printer_.Json(*op.old_record);
  if (op.new_record != nullptr) buffer_ += ",\"new\":" + printer_.Json(*op.new_record);
  if (op.kind == OpKind::kChange) {
    buffer_ += ",\"changed\":[";
    for (size_t i = 0; i < op.changed.size(); ++i) {
      if (i > 0) buffer_ += ',';
      buffer_ += PathJson(op.changed[i]);
    }
    buffer_ += ']';
  }
  buffer_ += "}\n";
  return buffer_.size() < (size_t{1} << 20) || Flush();
}

// A final run of equal records is written only if an edit was seen. Flush then writes whatever the
// buffer holds.
bool JsonWriter::Finish() {
  // Logs that agree give no output.
  if (edits_seen_) EndEqualRun();
  return Flush();
}

}  // namespace callsift::diff
