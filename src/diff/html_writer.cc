/*
 * Builds the comparison page. Start writes the page head once, before anything else; each Take
 * turns one operation into report lines for the "lines" PageStream and hands it to a JsonWriter
 * that writes into the "ops" PageStream through OpsSink. Finish ends both streams and then writes
 * a JSON element of totals and the page script. A PageStream gathers text and writes it as base64
 * gzip members inside script elements. Failure sticks: once failed_ is set, later calls return
 * false.
 */
#include "diff/html_writer.h"

#include <utility>

#include "diff/diff_page_assets.h"
#include "diff/diff_text.h"
#include "output/base64_text.h"
#include "output/json_text.h"
#include "output/page_head.h"

#ifdef CALLSIFT_HAVE_ZLIB
#include <zlib.h>
#endif

namespace callsift::diff {

namespace {

// JSON text that nothing in it can end the element that holds it: '<', '>'
// and '&' are written as \u escapes.
class PageJson {
 public:
  void Raw(std::string_view text) { text_.append(text); }
  void Number(uint64_t value) { text_ += std::to_string(value); }
  void String(std::string_view bytes) {
    std::string quoted(JsonStringRoom(bytes.size()), '\0');
    quoted.resize(static_cast<size_t>(PutJsonString(quoted.data(), bytes) - quoted.data()));
    for (const char c : quoted) {
      if (c == '<') {
        text_ += "\\u003c";
      } else if (c == '>') {
        text_ += "\\u003e";
      } else if (c == '&') {
        text_ += "\\u0026";
      } else {
        text_.push_back(c);
      }
    }
  }
  void Key(std::string_view key) {
    String(key);
    text_.push_back(':');
  }
  // An absent size is written as null, a present one as a number.
  void Size(const std::optional<uint64_t>& size) {
    if (size) {
      Number(*size);
    } else {
      Raw("null");
    }
  }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

}  // namespace

// If deflateInit2 fails, deflate_ stays null and the first WriteElement fails, so nothing
// compressed is ever written.
PageStream::PageStream(OutputSink& out, std::string kind) : out_(out), kind_(std::move(kind)) {
#ifdef CALLSIFT_HAVE_ZLIB
  auto* stream = new z_stream{};
  // Level 1 and a gzip wrapper, as the chunks of callsift's page.
  if (deflateInit2(stream, 1, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    delete stream;
    stream = nullptr;
  }
  deflate_ = stream;
#endif
}

// deflateEnd frees zlib's internal state before the z_stream itself is deleted.
PageStream::~PageStream() {
#ifdef CALLSIFT_HAVE_ZLIB
  if (auto* stream = static_cast<z_stream*>(deflate_)) {
    deflateEnd(stream);
    delete stream;
  }
#endif
}

// Text is only gathered until kChunkText (1 MiB) is reached. The element then holds all of it, so
// one element can exceed kChunkText by the last Add's text.
bool PageStream::Add(std::string_view text) {
  if (failed_) return false;
  text_.append(text);
  if (text_.size() >= kChunkText) return WriteElement();
  return true;
}

// A stream that was never given text writes no element. The result of WriteElement is read back
// through failed_.
bool PageStream::Finish() {
  if (!failed_ && !text_.empty()) WriteElement();
  return !failed_;
}

// deflateReset makes each element a complete gzip member of its own. deflateBound sizes the output
// so that one Z_FINISH call can finish it; any result other than Z_STREAM_END counts as failure.
// text_ is cleared only once the member is built.
bool PageStream::WriteElement() {
#ifdef CALLSIFT_HAVE_ZLIB
  auto* stream = static_cast<z_stream*>(deflate_);
  if (stream == nullptr || deflateReset(stream) != Z_OK) {
    failed_ = true;
    return false;
  }
  compressed_.resize(deflateBound(stream, static_cast<uLong>(text_.size())));
  stream->next_in = reinterpret_cast<Bytef*>(text_.data());
  stream->avail_in = static_cast<uInt>(text_.size());
  stream->next_out = reinterpret_cast<Bytef*>(compressed_.data());
  stream->avail_out = static_cast<uInt>(compressed_.size());
  if (deflate(stream, Z_FINISH) != Z_STREAM_END) {
    failed_ = true;
    return false;
  }
  const size_t size = compressed_.size() - stream->avail_out;
  element_.assign("<script type=\"application/octet-stream\" class=\"callsift-diff-");
  element_.append(kind_);
  element_.append("\">");
  const size_t at = element_.size();
  element_.resize(at + Base64Size(size));
  PutBase64(element_.data() + at, {reinterpret_cast<const uint8_t*>(compressed_.data()), size});
  element_.append("</script>\n");
  text_.clear();
  if (!out_.Write(element_.data(), element_.size())) failed_ = true;
  return !failed_;
#else
  // Without zlib, the first element fails, so any stream that was given text fails the page.
  failed_ = true;
  return false;
#endif
}

// Members are initialized in declaration order: ops_, then ops_sink_ over it, then json_ over
// that, and no_output_ before stat_. Each reference is therefore bound to an object that is
// already built.
HtmlWriter::HtmlWriter(OutputSink& out, const DiffPageSettings& settings)
    : out_(out),
      settings_(settings),
      ops_(out, "ops"),
      lines_(out, "lines"),
      ops_sink_(ops_),
      json_(ops_sink_),
      stat_(no_output_, Colors(), "\n") {}

bool HtmlWriter::Start() {
  started_ = true;
  const std::string head = PageStart(kDiffPageAssets, "callsift-diff");
  if (!out_.Write(head.data(), head.size())) failed_ = true;
  return !failed_;
}

// The count goes up even when the write fails. The newline after each line is what lets an empty
// NEW line stand as its own line.
void HtmlWriter::AddLine(const std::string& line) {
  ++lines_held_;
  if (!lines_.Add(line) || !lines_.Add("\n")) failed_ = true;
}

// Predicts how many AddLine calls Take will make, so the bound can be checked before anything is
// written. For example, a repeat with a block of 2, old_times 3 and new_times 0 gives 2 lines,
// since the block is written once and not once per repetition.
size_t HtmlWriter::LinesOf(const DiffOp& op) const {
  switch (op.kind) {
    case OpKind::kEqual:
    case OpKind::kChange:
      return 2;
    case OpKind::kDelete:
    case OpKind::kInsert:
      return 1;
    case OpKind::kRepeat:
      return (op.old_times > 0 ? op.old_block.size() : 0) +
             (op.new_times > 0 ? op.new_block.size() : 0);
  }
  return 0;
}

// The record totals, stat_ and first_difference_ take every operation, even past the cut. For
// example, a repeat of length 2 with old_times 3 covers 6 OLD records.
bool HtmlWriter::Take(DiffOp& op) {
  if (!started_ && !Start()) return false;
  stat_.Take(op);
  const uint64_t old_covered = op.kind == OpKind::kRepeat   ? op.repeat_length * op.old_times
                               : op.kind == OpKind::kInsert ? 0
                                                            : 1;
  const uint64_t new_covered = op.kind == OpKind::kRepeat   ? op.repeat_length * op.new_times
                               : op.kind == OpKind::kDelete ? 0
                                                            : 1;
  old_records_ += old_covered;
  new_records_ += new_covered;
  if (op.kind != OpKind::kEqual && !first_difference_) first_difference_ = FirstDifferenceLine(op);
  // An operation whose lines would pass the bound is not written, and cut_ stays set after that.
  // For example, with records 5 and 4 lines held, a change needs 2 lines: 6 > 5, so it is cut, and
  // so is every later operation, however small. A bound of 0 never cuts.
  if (!cut_ && settings_.records != 0 && lines_held_ + LinesOf(op) > settings_.records) {
    cut_ = true;
  }
  if (cut_) {
    old_left_out_ += old_covered;
    new_left_out_ += new_covered;
    if (op.kind != OpKind::kEqual) ++differences_left_out_;
    return !failed_;
  }
  switch (op.kind) {
    case OpKind::kEqual: {
      // NEW's line is most often OLD's: then it is left empty.
      const std::string old_line = printer_.Line(*op.old_record);
      std::string new_line = printer_.Line(*op.new_record);
      AddLine(old_line);
      AddLine(new_line == old_line ? std::string() : new_line);
      break;
    }
    case OpKind::kChange: {
      // Marks takes C strings, so each marker byte is given a terminating NUL.
      static constexpr char kOpen[] = {kMarkOpen, '\0'};
      static constexpr char kClose[] = {kMarkClose, '\0'};
      const Marks marks{kOpen, kClose};
      AddLine(printer_.Line(*op.old_record, op.changed, marks));
      AddLine(printer_.Line(*op.new_record, op.changed, marks));
      break;
    }
    case OpKind::kDelete:
      AddLine(printer_.Line(*op.old_record));
      break;
    case OpKind::kInsert:
      AddLine(printer_.Line(*op.new_record));
      break;
    case OpKind::kRepeat:
      if (op.old_times > 0) {
        for (const DiffRecord* record : op.old_block) AddLine(printer_.Line(*record));
      }
      if (op.new_times > 0) {
        for (const DiffRecord* record : op.new_block) AddLine(printer_.Line(*record));
      }
      break;
  }
  // json_ sees only the operations whose lines were written, so the two streams describe the same
  // operations.
  if (!json_.Take(op)) failed_ = true;
  return !failed_;
}

// json_ must finish before ops_, because its last equal run and buffered lines still have to reach
// ops_ through ops_sink_. The totals element follows the streams' elements.
bool HtmlWriter::Finish() {
  if (!started_ && !Start()) return false;
  if (!json_.Finish()) failed_ = true;
  if (!ops_.Finish() || !lines_.Finish()) failed_ = true;
  if (failed_) return false;

  PageJson json;
  json.Raw("<script type=\"application/json\" id=\"callsift-diff-run\">{\"format\":1,\"version\":");
  json.String(CALLSIFT_VERSION);
  json.Raw(",\"old\":{\"name\":");
  json.String(settings_.old_name);
  json.Raw(",\"size\":");
  json.Size(settings_.old_size);
  json.Raw(",\"records\":");
  json.Number(old_records_);
  json.Raw("},\"new\":{\"name\":");
  json.String(settings_.new_name);
  json.Raw(",\"size\":");
  json.Size(settings_.new_size);
  json.Raw(",\"records\":");
  json.Number(new_records_);
  json.Raw("},\"options\":[");
  for (size_t i = 0; i < settings_.options.size(); ++i) {
    if (i > 0) json.Raw(",");
    json.String(settings_.options[i]);
  }
  json.Raw("],\"firstDifference\":");
  if (first_difference_) {
    json.String(*first_difference_);
  } else {
    json.Raw("null");
  }
  json.Raw(",\"stat\":");
  json.String(stat_.Text());
  json.Raw(",\"context\":");
  json.Number(settings_.context);
  json.Raw(",\"windowRecords\":");
  json.Number(settings_.window_records);
  json.Raw(",\"linesBound\":");
  json.Number(settings_.records);
  json.Raw(",\"lines\":");
  json.Number(lines_held_);
  json.Raw(",\"leftOut\":{\"old\":");
  json.Number(old_left_out_);
  json.Raw(",\"new\":");
  json.Number(new_left_out_);
  json.Raw(",\"differences\":");
  json.Number(differences_left_out_);
  json.Raw("}}</script>\n<script>");
  json.Raw(kDiffPageAssets.script);
  json.Raw("</script>\n</body>\n</html>\n");
  if (!out_.Write(json.text().data(), json.text().size())) failed_ = true;
  return !failed_;
}

}  // namespace callsift::diff
