// Reads back what a page written by callsift -f html embeds: the -v lines of
// its chunks, inflated, the index entries, and the run's JSON. Shared by the
// tests and the fuzz target.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace callsift {

struct PageIndexEntry {
  uint64_t number = 0;
  uint64_t offset = 0;
  uint64_t length = 0;
  uint32_t ordinal = 0;
  uint64_t whole_length = 0;  // 0 for a line that was not cut
  uint32_t file_ref = 0;
};

struct PageData {
  std::string lines;  // every chunk's lines, in order
  std::vector<PageIndexEntry> records;
  std::string run_json;  // the text of the callsift-run element
  // Every element opened is closed by its own tag, every chunk decodes and
  // inflates whole, and the index reads to its end.
  bool whole = false;
};

PageData ReadPageData(std::string_view html);

// The bytes that a base64 text stands for; empty and `ok` false when a
// character is not of the alphabet.
std::string FromBase64(std::string_view text, bool& ok);
// The bytes of one gzip member; `ok` false when it does not inflate whole.
std::string InflateGzip(const std::string& member, bool& ok);

}  // namespace callsift
