// Writes a log whose strings are markup, script, quotes, control bytes and
// bytes that are not ASCII, for the page's test that they stay text:
//   make_hostile_log OUTPUT
// Each string is the path of an open or create, or the mask of a directory
// query through the handle that open is bound to, so that it shows both in
// the call list and in the files view. Last, a directory query whose mask
// is 20,000 control bytes, whose -v line is cut in the page.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "call_ordinals.h"
#include "log_builder.h"

namespace {

using callsift::LogBuilder;
using callsift::Words;

// Any of these, put into the document as markup, would set
// window.callsiftHostile or document.title, or add elements of its own.
constexpr std::string_view kPaths[] = {
    "D:\\<img src=x onerror=\"window.callsiftHostile=1\">.dat",
    "</script><script>window.callsiftHostile=2;document.title='hostile'</script>",
    "U:\\\"double\" 'single' `back` &amp; &lt;b&gt; &#60;i&#62; \\u003c/script\\u003e",
    "T:\\<!--<script>window.callsiftHostile=3</script>-->",
    "Z:\\<style>body{display:none}</style><svg onload=window.callsiftHostile=4>",
    "${window.callsiftHostile=5}{{constructor.constructor('window.callsiftHostile=6')()}}",
    "C:\\ctl\x01\x07\x08\t\n\r\x1b[31m\x7f.dat",
    "E:\\caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xe2\x80\xa8\xe2\x80\xa9 \xff\xfe\x80.dat",
    "</SCRIPT ><ScRiPt>window.callsiftHostile=7</ScRiPt>",
};

constexpr std::string_view kMask = "<img src=y onerror=window.callsiftHostile=8>*";

constexpr uint32_t kThread = 0xF4;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_hostile_log OUTPUT\n");
    return 2;
  }
  LogBuilder log;
  uint32_t sequence = 0;
  uint32_t handle = 0x100;
  for (std::string_view path : kPaths) {
    // An open of the path, a directory query and a read through the handle
    // the open binds, and its close.
    log.Record(++sequence, 0x00015200, callsift::kNtCreateFile, kThread,
               Words({0xD004FE30, 0xC0100080, 0xD004FE20, 0xD004FE28, 0, 0x80, 1, 1, 0x60}))
        .ObjectAttributesBlocks(0xD004FE18, 0x0003C280, path);
    log.Record(++sequence, 0x00015100, callsift::kNtQueryDirectoryFile, kThread,
               Words({handle, 0, 0, 0, 0xD004FE28, 0xD004FA00, 0x200, 1, 0xD004FE10, 1}))
        .CountedStringBlocks(0x0003C240, kMask);
    log.Record(++sequence, 0x00015300, callsift::kNtReadFile, kThread,
               Words({handle, 0, 0, 0, 0xD004FE28, 0x00400000, 0x1000, 0xD004FE00}));
    log.Record(++sequence, 0x00015380, callsift::kNtClose, kThread, Words({handle}));
    handle += 4;
  }
  std::string long_mask;
  for (int i = 0; i < 20000; ++i) long_mask += static_cast<char>(1 + i % 31);
  log.Record(++sequence, 0x00015100, callsift::kNtQueryDirectoryFile, kThread,
             Words({handle, 0, 0, 0, 0xD004FE28, 0xD004FA00, 0x200, 1, 0xD004FE10, 1}))
      .CountedStringBlocks(0x0003C240, long_mask);
  const std::vector<uint8_t>& bytes = log.bytes();
  std::FILE* out = std::fopen(argv[1], "wb");
  if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() ||
      std::fclose(out) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
