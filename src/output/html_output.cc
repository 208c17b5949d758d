#include "output/html_output.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "output/json_text.h"
#include "output/page_assets.h"
#include "output/page_head.h"
#include "output/run_messages.h"
#include "output/verbose_string.h"
#include "tables/call_classes.h"
#include "tables/verbose_names.h"

namespace callsift {

// Hands over the text around each '\n' but never the '\n' itself. For example, "ab\ncd" adds "ab",
// flags the line end, then adds "cd". It always reports success.
bool PageLineSink::Write(const char* data, size_t size) {
  // The line end comes last in the text of a record, which is handed over
  // a record at a time.
  while (size > 0) {
    const void* found = std::memchr(data, '\n', size);
    const size_t text = found == nullptr ? size : static_cast<const char*>(found) - data;
    // With keeping off, the text is dropped, but line ends are still flagged, so HtmlOutput still
    // counts records that are not listed.
    if (keeping_) chunks_.AddLineText({data, text});
    if (found == nullptr) break;
    line_ended_ = true;
    data += text + 1;
    size -= text + 1;
  }
  return true;
}

namespace {

// The JSON of the run, written so that nothing in it can end the element
// that holds it: '<', '>' and '&' are written as \u escapes.
class PageJson {
 public:
  // Appended as it is, with no markup escaping.
  void Raw(std::string_view text) { text_.append(text); }
  void Number(uint64_t value) {
    // A 64-bit value has at most 20 digits, which fits in this buffer; PutJsonNumber's result is
    // used as the count written.
    char digits[24];
    text_.append(digits, PutJsonNumber(digits, value));
  }
  void String(std::string_view bytes) {
    const size_t at = text_.size();
    // Grows by the most the escaped string can take, then shrinks to the end PutJsonString gives.
    text_.resize(at + JsonStringRoom(bytes.size()));
    char* const end = PutJsonString(text_.data() + at, bytes);
    text_.resize(static_cast<size_t>(end - text_.data()));
    // Only the text just added is scanned, from its start at `at`.
    EscapeMarkup(at);
  }
  void Key(std::string_view key) {
    String(key);
    text_.push_back(':');
  }
  // A string as the -v report writes it.
  void VerboseString(std::string_view bytes) { String(EscapeVerboseString(bytes)); }
  std::string& text() { return text_; }

 private:
  void EscapeMarkup(size_t from) {
    // The quick scan avoids building a copy when nothing needs escaping.
    if (text_.find_first_of("<>&", from) == std::string::npos) return;
    std::string escaped;
    for (size_t i = from; i < text_.size(); ++i) {
      const char c = text_[i];
      if (c == '<') {
        escaped += "\\u003c";
      } else if (c == '>') {
        escaped += "\\u003e";
      } else if (c == '&') {
        escaped += "\\u0026";
      } else {
        escaped.push_back(c);
      }
    }
    // Drops the unescaped tail and puts the escaped one in its place.
    text_.resize(from);
    text_ += escaped;
  }

  std::string text_;
};

// The classes of a call, in the order --list-calls gives them.
void PutClasses(PageJson& json, uint16_t classes) {
  // Names follow the order of kCallClassNames, not the order of the bits.
  json.Raw("[");
  bool first = true;
  for (const CallClassName& name : kCallClassNames) {
    if ((classes & name.bit) == 0) continue;
    if (!first) json.Raw(",");
    json.String(name.name);
    first = false;
  }
  json.Raw("]");
}

void PutBuckets(PageJson& json, const ActivityBuckets& buckets) {
  json.Raw("{\"width\":");
  json.Number(buckets.width());
  json.Raw(",\"list\":[");
  // Reused across buckets and cleared for each one, to keep the allocation.
  std::vector<std::pair<uint64_t, uint32_t>> calls;  // count, ordinal
  for (size_t i = 0; i < buckets.used(); ++i) {
    if (i > 0) json.Raw(",");
    json.Raw("{\"first\":");
    json.Number(buckets.First(i));
    json.Raw(",\"last\":");
    json.Number(buckets.Last(i));
    json.Raw(",\"counts\":{");
    std::array<uint64_t, std::size(kCallClassNames)> by_class{};
    calls.clear();
    // Ordinals run from 1 to kCallCount; a call with no records in the bucket is left out of both
    // the class sums and the top list.
    for (uint32_t ordinal = 1; ordinal <= kCallCount; ++ordinal) {
      const uint64_t count = buckets.Count(i, ordinal);
      if (count == 0) continue;
      calls.emplace_back(count, ordinal);
      const std::string_view primary = PrimaryClass(ordinal);
      for (size_t c = 0; c < std::size(kCallClassNames); ++c) {
        // A call's count goes to the class whose name equals its primary class; a primary class
        // matching no name adds nothing.
        if (kCallClassNames[c].name == primary) by_class[c] += count;
      }
    }
    bool first = true;
    for (size_t c = 0; c < by_class.size(); ++c) {
      if (by_class[c] == 0) continue;
      if (!first) json.Raw(",");
      json.Key(kCallClassNames[c].name);
      json.Number(by_class[c]);
      first = false;
    }
    json.Raw("},\"top\":[");
    // At most five calls, fewer when the bucket has fewer calls with records.
    const size_t top = std::min<size_t>(calls.size(), 5);
    std::partial_sort(calls.begin(), calls.begin() + static_cast<std::ptrdiff_t>(top), calls.end(),
                      [](const auto& a, const auto& b) {
                        // Higher count first, and ties go to the lower ordinal. For example,
                        // counts 7 for ordinal 3, 7 for ordinal 1 and 2 for ordinal 9 list as
                        // ordinal 1, then 3, then 9.
                        return a.first != b.first ? a.first > b.first : a.second < b.second;
                      });
    for (size_t t = 0; t < top; ++t) {
      if (t > 0) json.Raw(",");
      json.Raw("[");
      json.String(LookUpCall(calls[t].second).name);
      json.Raw(",");
      json.Number(calls[t].first);
      json.Raw("]");
    }
    json.Raw("]}");
  }
  json.Raw("]}");
}

// The names a table gives a value, as a JSON array; a flag table's bits
// that no row covers as one hexadecimal number.
void PutNames(PageJson& json, NameTableId id, uint32_t value) {
  const NamedValue named = NameValue(VerboseTableOf(id), value);
  json.Raw("[");
  bool first = true;
  for (const std::string_view name : named.names()) {
    if (!first) json.Raw(",");
    json.String(name);
    first = false;
  }
  // Hex is added for bits no row names, or for a non-flag value that no row names at all: 42 in
  // such a table gives "0x0000002A". A flag value with no names and no remainder gives [].
  if (named.remainder != 0 || (named.count == 0 && RuleOf(id) != VerboseRule::kFlags)) {
    // "0x", eight digits and the terminator take 11 of these 16 bytes.
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08X",
                  static_cast<unsigned>(named.remainder != 0 ? named.remainder : value));
    if (!first) json.Raw(",");
    json.String(hex);
  }
  json.Raw("]");
}

void PutCallCounts(PageJson& json, std::span<const CallCount> calls) {
  json.Raw("{");
  for (size_t i = 0; i < calls.size(); ++i) {
    if (i > 0) json.Raw(",");
    json.Key(LookUpCall(calls[i].ordinal).name);
    json.Number(calls[i].count);
  }
  json.Raw("}");
}

void PutNumbers(PageJson& json, std::span<const uint32_t> values) {
  json.Raw("[");
  for (size_t i = 0; i < values.size(); ++i) {
    if (i > 0) json.Raw(",");
    json.Number(values[i]);
  }
  json.Raw("]");
}

// One row of the files view: its path, the records that name it and what
// they asked for, and what was inferred to be done through its handles.
void PutFileRow(PageJson& json, const FileActivity& files, const FileRow& row) {
  json.Raw("{\"path\":");
  json.VerboseString(files.PathOf(row));
  json.Raw(",\"first\":");
  json.Number(row.first);
  json.Raw(",\"last\":");
  json.Number(row.last);
  json.Raw(",\"calls\":");
  PutCallCounts(json, row.calls);
  json.Raw(",\"access\":");
  // Access and share are written only for a path that was opened; otherwise they are empty arrays.
  if (row.opened) {
    PutNames(json, kFileAccessNames, row.access);
  } else {
    json.Raw("[]");
  }
  json.Raw(",\"share\":");
  if (row.opened) {
    PutNames(json, kFileShareNames, row.share);
  } else {
    json.Raw("[]");
  }
  json.Raw(",\"disposition\":[");
  for (size_t i = 0; i < row.dispositions.size(); ++i) {
    if (i > 0) json.Raw(",");
    // Each disposition shows only its first name, or its hex value when it has none.
    const NamedValue named = NameValue(VerboseTableOf(kFileDispositionNames), row.dispositions[i]);
    if (named.count > 0) {
      json.String(named.names()[0]);
    } else {
      char hex[16];
      std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(row.dispositions[i]));
      json.String(hex);
    }
  }
  const InferredUse& use = row.inferred;
  json.Raw("],\"inferred\":{\"handles\":");
  PutNumbers(json, use.handles);
  json.Raw(",\"reads\":");
  json.Number(use.reads);
  json.Raw(",\"readBytes\":");
  json.Number(use.read_bytes);
  json.Raw(",\"writes\":");
  json.Number(use.writes);
  json.Raw(",\"writeBytes\":");
  json.Number(use.write_bytes);
  json.Raw(",\"queries\":");
  json.Number(use.queries);
  json.Raw(",\"masks\":[");
  for (size_t i = 0; i < use.masks.size(); ++i) {
    if (i > 0) json.Raw(",");
    json.VerboseString(use.masks[i]);
  }
  json.Raw("],\"calls\":");
  PutCallCounts(json, use.calls);
  json.Raw("}}");
}

void PutFiles(PageJson& json, const FileActivity& files) {
  json.Raw("{\"rows\":[");
  bool first_row = true;
  for (const FileRow& row : files.rows()) {
    if (!first_row) json.Raw(",");
    first_row = false;
    PutFileRow(json, files, row);
  }
  json.Raw("],\"more\":");
  // Counts both the paths past the rows kept and the paths that were never kept.
  json.Number(files.more_paths() + files.paths_not_kept());
  json.Raw(",\"unbound\":[");
  bool first_value = true;
  for (const UnboundHandle& value : files.unbound()) {
    if (!first_value) json.Raw(",");
    first_value = false;
    json.Raw("{\"handle\":");
    json.Number(value.handle);
    json.Raw(",\"first\":");
    json.Number(value.first);
    json.Raw(",\"last\":");
    json.Number(value.last);
    json.Raw(",\"calls\":");
    PutCallCounts(json, value.calls);
    json.Raw("}");
  }
  json.Raw("],\"unboundMore\":");
  json.Number(files.unbound_left_out());
  json.Raw("}");
}

}  // namespace

std::string FileRowJson(const FileActivity& files, const FileRow& row) {
  PageJson json;
  PutFileRow(json, files, row);
  // The text is moved out, since the PageJson is discarded here.
  return std::move(json.text());
}

bool WritePageStart(OutputSink& out) {
  const std::string head = PageStart(kPageAssets, "callsift");
  return out.Write(head.data(), head.size());
}

bool WritePageEnd(OutputSink& out, const PageSettings& settings, const PageTotals& totals,
                  const RunEnd& end) {
  PageJson json;
  // Being JSON data rather than script, this element is not run by the browser; the page script
  // reads it by its id.
  json.Raw("<script type=\"application/json\" id=\"callsift-run\">{\"format\":1,\"version\":");
  json.String(CALLSIFT_VERSION);
  json.Raw(",\"log\":{\"name\":");
  json.String(settings.log_name);
  json.Raw(",\"size\":");
  // A log whose size is unknown gets null.
  if (settings.log_size) {
    json.Number(*settings.log_size);
  } else {
    json.Raw("null");
  }
  json.Raw("},\"options\":[");
  for (size_t i = 0; i < settings.options.size(); ++i) {
    if (i > 0) json.Raw(",");
    json.String(settings.options[i]);
  }
  json.Raw("],\"end\":");
  json.String(RunEndSentence(end));
  json.Raw(",\"recordsRead\":");
  json.Number(end.loop.records);
  json.Raw(",\"records\":");
  json.Number(totals.records);
  json.Raw(",\"listed\":");
  json.Number(totals.listed);
  json.Raw(",\"classes\":[");
  for (size_t c = 0; c < std::size(kCallClassNames); ++c) {
    if (c > 0) json.Raw(",");
    json.String(kCallClassNames[c].name);
  }
  json.Raw("],\"calls\":[");
  // Every ordinal gets an entry, even those with a count of zero; totals.calls is indexed by
  // ordinal, which is why it has kCallCount + 1 slots.
  for (uint32_t ordinal = 1; ordinal <= kCallCount; ++ordinal) {
    if (ordinal > 1) json.Raw(",");
    json.Raw("{\"ordinal\":");
    json.Number(ordinal);
    json.Raw(",\"name\":");
    json.String(LookUpCall(ordinal).name);
    json.Raw(",\"classes\":");
    PutClasses(json, ClassesOfCall(ordinal));
    json.Raw(",\"count\":");
    json.Number(totals.calls[ordinal]);
    json.Raw("}");
  }
  json.Raw("],\"buckets\":");
  PutBuckets(json, totals.buckets);
  json.Raw(",\"files\":");
  PutFiles(json, totals.files);
  // Closes the JSON object and its element, then opens the element for the page script, which is
  // appended as it is.
  json.Raw("}</script>\n<script>");
  json.Raw(kPageAssets.script);
  json.Raw("</script>\n</body>\n</html>\n");
  // The whole end goes out in one write, and its result is what this returns.
  return out.Write(json.text().data(), json.text().size());
}

}  // namespace callsift
