// The call list's data in the page: the records' -v lines and their index,
// in chunks of about 1 MiB of text, each compressed as one gzip member and
// written as base64 in an element of its own (doc/html-page.md). The
// compressing and writing are done on a thread of their own while the next
// chunk is filled, so that a page costs the decoding's core little more
// than the -v report does.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "output/output_sink.h"

namespace callsift {

// What the index tells of one record besides its line.
struct PageRecordFacts {
  uint64_t number = 0;  // from 1, every record read counting
  uint64_t offset = 0;
  uint64_t length = 0;  // header, payload and side blocks
  uint32_t ordinal = 0;
  uint32_t file_ref = 0;  // 0, or (row * 2 + inferred) + 1
};

class PageChunks {
 public:
  // A line longer than this is cut to it in the page.
  static constexpr size_t kLongestLine = size_t{64} << 10;
  // A chunk is written once its lines hold this many bytes.
  static constexpr size_t kChunkText = size_t{1} << 20;

  explicit PageChunks(OutputSink& out);
  ~PageChunks();
  PageChunks(const PageChunks&) = delete;
  PageChunks& operator=(const PageChunks&) = delete;

  // Bytes of the line being built, in order, without its line end.
  void AddLineText(std::string_view text) {
    line_length_ += text.size();
    const size_t kept = line_kept_;
    if (kept >= kLongestLine) return;
    const size_t take = std::min(text.size(), kLongestLine - kept);
    lines_.append(text.data(), take);
    line_kept_ = kept + take;
  }
  // Ends the line being built, with the facts of its record. False when the
  // page could not be written.
  bool EndLine(const PageRecordFacts& facts);
  // Writes the last chunk and waits until every chunk is written. False
  // when the page could not be written.
  bool Finish();

  // Lines ended so far.
  uint64_t lines() const { return lines_ended_; }

 private:
  struct Chunk {
    std::string lines;
    std::string index;
  };
  void PutNumber(uint64_t value);
  // Hands the chunk filled to the writing thread. False once a write failed.
  bool HandOver();
  void WriteChunks();
  bool WriteChunk(const Chunk& chunk);
  bool WriteElement(std::string_view kind, const std::string& bytes);

  OutputSink& out_;
  std::string lines_;
  std::string index_;
  size_t line_length_ = 0;  // of the line being built, cut or not
  size_t line_kept_ = 0;
  uint64_t lines_ended_ = 0;
  uint64_t last_number_ = 0;
  uint64_t last_end_ = 0;

  // The writing thread's side.
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Chunk> waiting_;  // at most one
  bool finishing_ = false;
  bool failed_ = false;
  bool busy_ = false;
  std::thread writer_;
  // Used by the writing thread alone.
  void* deflate_ = nullptr;
  std::string compressed_;
  std::string text_;
};

}  // namespace callsift
