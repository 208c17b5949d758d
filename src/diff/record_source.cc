#include "diff/record_source.h"

#include "decode/record_walk.h"

namespace callsift::diff {

RecordSource::RecordSource(ByteSource& bytes, const SourceOptions& options, size_t block_size)
    : log_(bytes, block_size),
      state_{log_, blocks_},
      compared_(options.calls),
      strings_only_(options.strings_only),
      namer_(options.handles, options.pointers),
      builder_(unused_, namer_.names_values() ? &facts_ : nullptr),
      log_has_size_(bytes.size().has_value()) {
  // The handle table, and the names by order that NtClose ends, must see
  // every record, compared or not: the walk then tells them all, and the
  // records not compared are passed over here.
  if (!namer_.names_values()) {
    options_.calls = options.calls;
    options_.strings_only = options.strings_only;
  }
  // Records are compared as the verbose report decodes them.
  options_.verbose = true;
}

bool RecordSource::Next(DiffRecord& record) {
  while (!ended_) {
    const uint64_t record_offset = log_.offset();
    builder_.Retarget(record);
    LoopResult result;
    const WalkStep step = WalkNextRecord(state_, builder_, options_, result);
    if (step != WalkStep::kStopped) {
      ++records_read_;
      if (counter_ != nullptr) *counter_ = records_read_;
      if (step == WalkStep::kHidden || !builder_.complete()) continue;
      if (namer_.names_values()) namer_.Name(record, facts_);
      if (!compared_.Shows(record.ordinal)) continue;
      if (strings_only_ && !record.carries_string) continue;
      return true;
    }
    ended_ = true;
    end_.end = result.end;
    end_.record_offset = record_offset;
    if (result.end == LoopEnd::kReadError) {
      end_.error = result.spool_error != 0 ? result.spool_error : log_.error();
    } else if (result.end == LoopEnd::kUnknownOrdinal && log_has_size_) {
      end_.ordinal = result.ordinal;
      bool all_zero = false;
      log_.DrainRest(all_zero);
      end_.bytes_unread = log_.offset() - record_offset;
      end_.unread_all_zero = all_zero && result.zero_words;
      if (log_.error() != 0) {
        end_.end = LoopEnd::kReadError;
        end_.error = log_.error();
      }
    } else if (result.end == LoopEnd::kUnknownOrdinal) {
      end_.ordinal = result.ordinal;
    }
  }
  return false;
}

}  // namespace callsift::diff
