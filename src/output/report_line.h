// The report line under construction and its append primitives.
//
// Finished lines collect in one large output buffer that is handed to the
// sink in big writes; the line being built sits at the tail of that buffer,
// so dropping a line costs nothing and no line is ever copied. The buffer
// grows when a single line needs more room, so a line is never cut.
//
// When the sink writes on its own time (a BlockSink), a full buffer is handed
// over to it whole and a spare one taken in its place, so that the next
// lines are built while the last ones are written, and still never copied.
//
// The primitives are inline: a record's line is a few dozen short appends,
// and each costs a bounds check and a store or two.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "output/hex_text.h"
#include "output/output_sink.h"

namespace callsift {

// Copies a short text to `out` without a library call and gives the end.
// Labels and names are 8 to 32 characters as a rule: four overlapping moves
// cover those with no branch on the length.
[[gnu::always_inline]] inline char* PutText(char* out, std::string_view text) {
  const size_t n = text.size();
  const char* in = text.data();
  if (n >= 8 && n <= 32) {
    const size_t last = n - 8;
    const size_t second = last < 8 ? last : 8;
    const size_t third = last < 16 ? last : 16;
    std::memcpy(out, in, 8);
    std::memcpy(out + second, in + second, 8);
    std::memcpy(out + third, in + third, 8);
    std::memcpy(out + last, in + last, 8);
  } else if (n > 32) {
    std::memcpy(out, in, n);
  } else if (n >= 4) {
    std::memcpy(out, in, 4);
    std::memcpy(out + n - 4, in + n - 4, 4);
  } else {
    for (size_t i = 0; i < n; ++i) out[i] = in[i];
  }
  return out + n;
}

class ReportLine {
 public:
  // Finished lines are handed to the sink once this many bytes have gathered.
  static constexpr size_t kFlushSize = size_t{1} << 20;
  // Room for an ordinary line beyond the flush point.
  static constexpr size_t kLineStartCapacity = 16536;
  // Bytes behind the room that Extend hands out which a writer may scribble
  // on, so that short texts can be copied in fixed-size moves; later appends
  // overwrite them.
  static constexpr size_t kScribbleRoom = 64;

  explicit ReportLine(OutputSink& sink);

  // Set by AppendQuoted: the line carries a string.
  bool string_seen = false;

  // Empties the line and clears string_seen.
  void ResetLine() {
    size_ = committed_;
    string_seen = false;
  }

  void AppendText(std::string_view text) { PutText(Extend(text.size()), text); }
  void AppendChar(char c) { *Extend(1) = c; }
  // A double quote, the text, a double quote; sets string_seen.
  void AppendQuoted(std::string_view text) {
    char* out = Reserve(text.size() + 2);
    *out++ = '"';
    out = PutText(out, text);
    *out++ = '"';
    CommitTo(out);
    string_seen = true;
  }

  // Appends room for `count` characters to the line and returns where they
  // start; the caller fills every one of them, and may write up to
  // kScribbleRoom bytes beyond them. For renderers that write long runs (raw
  // dumps) without a call per character.
  char* Extend(size_t count) {
    if (capacity_ - size_ < count) Grow(count);
    char* out = data_ + size_;
    size_ += count;
    return out;
  }

  // Makes room for up to `count` characters behind the line (and
  // kScribbleRoom past them) and gives where they start, without adding
  // them; CommitTo then adds the ones written. For a renderer that writes a
  // run of pieces through a local pointer instead of an append per piece.
  char* Reserve(size_t count) {
    if (capacity_ - size_ < count) Grow(count);
    return data_ + size_;
  }
  // Adds the characters written from Reserve's pointer up to `end`.
  void CommitTo(const char* end) { size_ = static_cast<size_t>(end - data_); }

  // Keeps the line, which already ends with its line feed, for output.
  bool KeepLine() {
    committed_ = size_;
    return committed_ < kFlushSize || PassOn();
  }
  // Keeps the part of the line built so far for output, for a line too long
  // to be held whole (a record's run told in pieces): that part can no
  // longer be dropped. False when the sink failed.
  bool KeepPart() { return KeepLine(); }
  // For a writer of many short lines at a time: empties the line under
  // construction and gives where it starts. Lines may follow one another
  // from there for as long as each starts before FlushPoint() and takes at
  // most kLineStartCapacity characters with its line feed; KeepLinesTo then
  // keeps them.
  char* StartLines() {
    ResetLine();
    return data_ + size_;
  }
  const char* FlushPoint() const { return data_ + kFlushSize; }
  // Keeps the lines written from StartLines' pointer up to `end`. False when
  // the sink failed.
  bool KeepLinesTo(const char* end) {
    CommitTo(end);
    return KeepLine();
  }

  // Hands every finished line to the sink, and waits until the sink has
  // written them. False when the sink failed.
  bool Flush();

  // Hands the finished lines not yet written to the sink where they lie,
  // and leaves the line under construction alone, so that it may be called
  // in the middle of a record: for showing the report while the log's input
  // is idle. They are written once the lines handed over before are. False
  // when the sink failed.
  bool WriteFinished();
  bool HasUnwritten() const { return committed_ > written_; }

  // The text of the line under construction.
  std::string_view Line() const { return {data_ + committed_, size_ - committed_}; }

 private:
  // Hands the finished lines to the sink, which may write them later, and
  // keeps the line under construction. False when the sink failed.
  bool PassOn();
  // PassOn for a sink that takes the buffer itself.
  bool HandOverBuffer(BlockSink& blocks);
  void Grow(size_t count);

  OutputSink& sink_;
  BlockSink* const blocks_;  // the sink, when it takes whole buffers
  OutputBlock buffer_;       // the finished lines and the line under construction
  char* data_;               // buffer_'s bytes
  size_t capacity_;
  size_t written_ = 0;    // end of the finished lines already handed to the sink
  size_t committed_ = 0;  // end of the finished lines
  size_t size_ = 0;       // end of the line under construction
  bool sink_failed_ = false;
};

}  // namespace callsift
