/*
 * Gathers page lines into chunks, each with an index holding a group of LEB128 numbers for every
 * line. A writer thread gzips each chunk's lines and index, Base64-encodes them and writes them to
 * the sink as two script elements. The filling thread and the writer share waiting_, busy_,
 * failed_ and finishing_ under mutex_, with changed_ signalling each change, and since at most one
 * chunk waits, filling runs at most one chunk ahead of writing. Only Finish tells whether
 * everything was written.
 */
#include "output/page_chunks.h"

#include <algorithm>
#include <utility>

#include "output/base64_text.h"

#ifdef CALLSIFT_HAVE_ZLIB
#include <zlib.h>
#endif

namespace callsift {

namespace {

// Unsigned LEB128: seven bits a byte, low first, the high bit set on every
// byte but the last.
void PutLeb128(std::string& out, uint64_t value) {
  // For example, 300 becomes 0xAC then 0x02.
  while (value >= 0x80) {
    out.push_back(static_cast<char>((value & 0x7F) | 0x80));
    value >>= 7;
  }
  out.push_back(static_cast<char>(value));
}

// A signed difference as an unsigned number: 2n for n >= 0, -2n-1 below.
uint64_t ZigZag(uint64_t to, uint64_t from) {
  // From 7 to 5 gives 3, and from 5 to 7 gives 4.
  return to >= from ? (to - from) << 1 : ((from - to) << 1) - 1;
}

}  // namespace

PageChunks::PageChunks(OutputSink& out) : out_(out) {
  lines_.reserve(kChunkText + kLongestLine + 64);
#ifdef CALLSIFT_HAVE_ZLIB
  auto* stream = new z_stream{};
  // Level 1, as gzip -1: the page is written at about the speed of the
  // text it holds. 15 + 16: a gzip wrapper around the deflate stream.
  if (deflateInit2(stream, 1, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    delete stream;
    stream = nullptr;
  }
  deflate_ = stream;
#endif
  writer_ = std::thread([this] { WriteChunks(); });
}

PageChunks::~PageChunks() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The writer still writes a chunk already waiting before it returns.
    finishing_ = true;
  }
  changed_.notify_all();
  writer_.join();
#ifdef CALLSIFT_HAVE_ZLIB
  if (auto* stream = static_cast<z_stream*>(deflate_)) {
    deflateEnd(stream);
    delete stream;
  }
#endif
}

void PageChunks::PutNumber(uint64_t value) { PutLeb128(index_, value); }

bool PageChunks::EndLine(const PageRecordFacts& facts) {
  lines_.push_back('\n');
  PutNumber(facts.number - last_number_);
  // The offset is measured from the last record's end: with that end at 100, offset 100 gives 0
  // and offset 96 gives 7.
  PutNumber(ZigZag(facts.offset, last_end_));
  PutNumber(facts.length);
  PutNumber(facts.ordinal);
  PutNumber(line_length_ > kLongestLine ? line_length_ : 0);
  PutNumber(facts.file_ref);
  last_number_ = facts.number;
  last_end_ = facts.offset + facts.length;
  line_length_ = 0;
  line_kept_ = 0;
  ++lines_ended_;
  // Handing over only at a line's end keeps whole lines and their index entries in one chunk.
  if (lines_.size() < kChunkText) return true;
  return HandOver();
}

bool PageChunks::HandOver() {
  Chunk chunk{std::move(lines_), std::move(index_)};
  lines_ = std::string();
  index_ = std::string();
  {
    std::unique_lock<std::mutex> lock(mutex_);
    // This waits until the writer has taken the chunk before, so no chunk is overwritten.
    changed_.wait(lock, [this] { return waiting_.empty() || failed_; });
    if (failed_) return false;
    waiting_.push_back(std::move(chunk));
  }
  changed_.notify_all();
  // The buffers of the chunk before come back when it is written; until
  // then fresh ones are filled.
  lines_.reserve(kChunkText + kLongestLine + 64);
  return true;
}

bool PageChunks::Finish() {
  if (!lines_.empty() && !HandOver()) return false;
  std::unique_lock<std::mutex> lock(mutex_);
  // busy_ is checked too, because the writer empties waiting_ before it writes the chunk.
  changed_.wait(lock, [this] { return (waiting_.empty() && !busy_) || failed_; });
  return !failed_;
}

void PageChunks::WriteChunks() {
  for (;;) {
    Chunk chunk;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [this] { return !waiting_.empty() || finishing_; });
      if (waiting_.empty()) return;
      chunk = std::move(waiting_.back());
      waiting_.clear();
      busy_ = true;
    }
    changed_.notify_all();
    const bool written = WriteChunk(chunk);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      busy_ = false;
      if (!written) failed_ = true;
    }
    changed_.notify_all();
  }
}

bool PageChunks::WriteChunk(const Chunk& chunk) {
  return WriteElement("lines", chunk.lines) && WriteElement("index", chunk.index);
}

bool PageChunks::WriteElement(std::string_view kind, const std::string& bytes) {
#ifdef CALLSIFT_HAVE_ZLIB
  auto* stream = static_cast<z_stream*>(deflate_);
  if (stream == nullptr || deflateReset(stream) != Z_OK) return false;
  // With deflateBound's room, a single Z_FINISH call must reach the stream's end, so anything else
  // counts as a failure.
  compressed_.resize(deflateBound(stream, static_cast<uLong>(bytes.size())));
  stream->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream->avail_in = static_cast<uInt>(bytes.size());
  stream->next_out = reinterpret_cast<Bytef*>(compressed_.data());
  stream->avail_out = static_cast<uInt>(compressed_.size());
  if (deflate(stream, Z_FINISH) != Z_STREAM_END) return false;
  const size_t size = compressed_.size() - stream->avail_out;
  static constexpr std::string_view kOpen =
      "<script type=\"application/octet-stream\" class=\"callsift-";
  static constexpr std::string_view kClose = "</script>\n";
  text_.assign(kOpen);
  text_.append(kind);
  text_.append("\">");
  const size_t at = text_.size();
  text_.resize(at + Base64Size(size));
  PutBase64(text_.data() + at, {reinterpret_cast<const uint8_t*>(compressed_.data()), size});
  text_.append(kClose);
  return out_.Write(text_.data(), text_.size());
#else
  (void)kind;
  (void)bytes;
  // Without zlib no chunk is ever written, and the first handed-over chunk fails.
  return false;
#endif
}

}  // namespace callsift
