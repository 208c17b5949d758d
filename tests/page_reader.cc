/*
 * Decodes what a generated HTML page embeds. Each script element whose class names a chunk kind
 * holds base64 text of one gzip member; FromBase64 and InflateGzip turn it back into bytes, and
 * Gather appends those bytes in page order. ReadPageData first checks that opening and closing
 * script tags balance. It then gathers the lines and the index, copies the run element's text, and
 * reads the index as varints into entries, setting whole only when every step succeeded.
 */
#include "page_reader.h"

#include <zlib.h>

namespace callsift {

std::string FromBase64(std::string_view text, bool& ok) {
  // `group` collects 6 bits per character and `bits` counts how many of them are not yet emitted;
  // only the low 8 of those are read for each byte.
  std::string bytes;
  uint32_t group = 0;
  int bits = 0;
  ok = true;
  for (char c : text) {
    int value;
    if (c >= 'A' && c <= 'Z') {
      value = c - 'A';
    } else if (c >= 'a' && c <= 'z') {
      value = c - 'a' + 26;
    } else if (c >= '0' && c <= '9') {
      value = c - '0' + 52;
    } else if (c == '+' || c == '/') {
      value = c == '+' ? 62 : 63;
    } else if (c == '=') {
      // Padding ends the text, and nothing after the first '=' is looked at.
      break;
    } else {
      ok = false;
      return {};
    }
    group = group << 6 | static_cast<uint32_t>(value);
    bits += 6;
    // A byte is emitted each time 8 bits are held: 4 characters (24 bits) give 3 bytes, while 2
    // characters give one byte with 4 bits left unused.
    if (bits >= 8) {
      bits -= 8;
      bytes.push_back(static_cast<char>(group >> bits & 0xFF));
    }
  }
  return bytes;
}

std::string InflateGzip(const std::string& member, bool& ok) {
  z_stream stream{};
  ok = false;
  // A window of 15 plus 16 makes zlib accept the gzip wrapper only, not a raw or zlib stream.
  if (inflateInit2(&stream, 16 + 15) != Z_OK) return {};
  std::string out;
  char room[1 << 14];
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(member.data()));
  stream.avail_in = static_cast<uInt>(member.size());
  int status = Z_OK;
  // Output is drained 16 KiB at a time; the loop ends on stream end or on any error, including
  // Z_BUF_ERROR when the member is cut short.
  while (status == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(room);
    stream.avail_out = sizeof room;
    status = inflate(&stream, Z_NO_FLUSH);
    out.append(room, sizeof room - stream.avail_out);
  }
  // Bytes left after the member's end keep avail_in above zero, so trailing data fails the read as
  // a truncated member does.
  ok = status == Z_STREAM_END && stream.avail_in == 0;
  inflateEnd(&stream);
  return out;
}

namespace {

size_t Count(std::string_view text, std::string_view what) {
  size_t count = 0;
  // Counts non-overlapping matches, resuming the search just past each one.
  for (size_t at = 0; (at = text.find(what, at)) != std::string_view::npos; at += what.size()) {
    ++count;
  }
  return count;
}

// The inflated bytes of every element of `kind`, in order.
bool Gather(std::string_view html, std::string_view kind, std::string& into) {
  const std::string open = "class=\"callsift-" + std::string(kind) + "\">";
  for (size_t at = 0; (at = html.find(open, at)) != std::string_view::npos;) {
    at += open.size();
    // An element's payload runs to the next closing script tag; with none left, the whole gather
    // fails.
    const size_t end = html.find("</script>", at);
    if (end == std::string_view::npos) return false;
    bool ok = false;
    const std::string member = FromBase64(html.substr(at, end - at), ok);
    if (!ok) return false;
    // `into` keeps what earlier elements appended even when this one fails, so callers must check
    // the result.
    into += InflateGzip(member, ok);
    if (!ok) return false;
    at = end;
  }
  return true;
}

}  // namespace

PageData ReadPageData(std::string_view html) {
  PageData data;
  // Every early return leaves `whole` false, with whatever had been filled so far.
  if (Count(html, "<script") != Count(html, "</script>")) return data;
  std::string index;
  if (!Gather(html, "lines", data.lines) || !Gather(html, "index", index)) return data;
  constexpr std::string_view kRun = "id=\"callsift-run\">";
  const size_t run = html.find(kRun);
  if (run == std::string_view::npos) return data;
  const size_t run_end = html.find("</script>", run);
  data.run_json = std::string(html.substr(run + kRun.size(), run_end - run - kRun.size()));

  size_t at = 0;
  bool ok = true;
  // Reads one varint, 7 bits per byte with the low group first, ending at a byte below 0x80;
  // running out of index or passing ten bytes clears `ok` and gives 0.
  const auto next = [&]() -> uint64_t {
    uint64_t value = 0;
    for (int shift = 0; ok; shift += 7) {
      if (at >= index.size() || shift > 63) break;
      const uint8_t byte = static_cast<uint8_t>(index[at++]);
      value |= uint64_t{byte & 0x7Fu} << shift;
      if (byte < 0x80) return value;
    }
    ok = false;
    return 0;
  };
  uint64_t number = 0;
  uint64_t end = 0;
  // If `next` fails partway through, that entry is still pushed with 0 in its remaining fields,
  // and `whole` ends false.
  while (ok && at < index.size()) {
    PageIndexEntry entry;
    // Numbers are stored as increases over the previous entry's number, starting from 0.
    number += next();
    const uint64_t gap = next();
    entry.number = number;
    // Offsets are relative to the previous entry's end: an even gap moves forward by half, an odd
    // gap moves back. With end 100, a gap of 6 gives 103 and a gap of 5 gives 97.
    entry.offset = gap % 2 == 0 ? end + gap / 2 : end - (gap + 1) / 2;
    entry.length = next();
    entry.ordinal = static_cast<uint32_t>(next());
    entry.whole_length = next();
    entry.file_ref = static_cast<uint32_t>(next());
    end = entry.offset + entry.length;
    data.records.push_back(entry);
  }
  data.whole = ok;
  return data;
}

}  // namespace callsift
