// Writes the fuzzer's seed corpus: make_seed_corpus DIRECTORY
//
// Small logs in the shapes the tests build: the sample log, the worked
// examples, every call with an argument list of its own, the ends of the
// record loop, and damaged logs (cut records, short payloads and blocks,
// lengths that claim more than the log holds).
#include <cstdio>
#include <string>
#include <vector>

#include "call_ordinals.h"
#include "demo_log.h"
#include "example_logs.h"
#include "log_builder.h"
#include "tables/call_catalogue.h"

namespace callsift {
namespace {

// One record for every call with an argument list of its own, each argument
// set and each pointer followed by its side blocks.
LogBuilder OwnArgumentLists() {
  // Collects, in ordinal order, one record for every call that passes the check below.
  LogBuilder log;
  for (uint32_t ordinal = 1; ordinal <= kCallCount; ++ordinal) {
    const CallEntry& call = LookUpCall(ordinal);
    // Compares addresses, not contents: only calls that share the default descriptor array are
    // skipped.
    if (call.descriptors.data() == kDefaultArgs) continue;
    Bytes args;
    // Side blocks are gathered in their own builder so that all of them come after the record's
    // whole argument list.
    LogBuilder blocks;
    for (const ArgDescriptor& descriptor : call.descriptors) {
      switch (descriptor.type) {
        case ArgObjectAttributes:
          args.U32(0xD004FE20);
          blocks.ObjectAttributesBlocks(0xD004FE18, 0x0003C200, "\\Device\\Harddisk0\\a.b");
          break;
        case ArgString:
          args.U32(0xD004FE10);
          blocks.CountedStringBlocks(0x0003C240, "*.sav");
          break;
        case ArgAccessMask:
          args.U32(0xC0100080);
          break;
        case ArgCreateOptions:
          args.U32(0x00004061);
          break;
        case ArgInfoClass:
          // Keeps the information class between 0 and 41 while varying it from call to call. For
          // example, ordinal 50 gives 8.
          args.U32(ordinal % 42);
          break;
        default:
          // Any other argument gets the ordinal, so values differ between records.
          args.U32(ordinal);
          break;
      }
    }
    // The call's side blocks are appended straight after its record.
    log.Record(ordinal, 0x00015000 + ordinal, ordinal, 0xF4, args)
        .Append(Bytes().Append(blocks.bytes()));
  }
  return log;
}

std::vector<uint8_t> Prefix(const LogBuilder& log, size_t size) {
  // size must not exceed the log's length; the bytes are copied into a new vector.
  return {log.bytes().begin(), log.bytes().begin() + static_cast<ptrdiff_t>(size)};
}

// name becomes the file name under the output directory, and bytes become its exact contents.
struct Seed {
  const char* name;
  std::vector<uint8_t> bytes;
};

std::vector<Seed> Seeds() {
  // The last three seeds are damaged on purpose: one is the first 80 bytes of a worked example,
  // and the other two declare lengths far beyond the bytes that follow.
  return {
      {"demo.calllog", BuildDemoLog()},
      {"create-file-and-allocate.calllog", CreateFileAndAllocate().bytes()},
      {"own-argument-lists.calllog", OwnArgumentLists().bytes()},
      {"open-file.calllog",
       LogBuilder()
           .Record(1, 2, kNtOpenFile, 0,
                   Words({0x0012FE60, 0x80100000, 0x0012FE50, 0x0012FE58, 7, 0x4021}))
           .ObjectAttributesBlocks(0x0012FE48, 0x00011000, "\\??\\D:\\x")
           .bytes()},
      {"zero-pointers-and-empty-string.calllog", LogBuilder()
                                                     .Record(1, 2, kNtDeleteFile, 3, Words({0}))
                                                     .Record(1, 2, kNtDeleteFile, 3, Words({1}))
                                                     .SideBlock(Words({0, 0x20, 0x40}))
                                                     .SideBlock(Words({0, 0}))
                                                     .Record(1, 2, kNtDeleteFile, 3, Words({1}))
                                                     .ObjectAttributesBlocks(0x20, 0x30, "")
                                                     .Record(4, 5, kNtClose, 6, Words({0xA8}))
                                                     .bytes()},
      {"odd-blocks.calllog",
       LogBuilder()
           .Record(1, 2, kNtDeleteFile, 3, Words({1}))
           .SideBlock(Bytes().U32(0xA8).U16(0x1234))  // short of ObjectName
           .Record(1, 2, kNtDeleteFile, 3, Words({1}))
           .SideBlock(Words({0, 0x20, 0x40, 0xDEADBEEF}))  // a field too many
           .SideBlock(Bytes().U16(3).U16(4).U32(0x1000))
           .SideBlock(Bytes().Text("a\"b").U8(0).Text("zz"))  // NUL inside
           .Record(1, 2, kNtQueryDirectoryFile, 3,
                   Words({0xA8, 0, 0, 0, 0xD004FE28, 0xD004FA00, 0x200, 1, 0xD004FE10, 1}))
           .SideBlock({})  // empty counted string structure
           .bytes()},
      {"short-payloads.calllog",
       LogBuilder()
           .RecordWithLength(1, 2, kNtOpenFile, 0)
           .RecordWithLength(1, 2, kNtOpenFile, 1, Bytes().U8(0xAB))
           .RecordWithLength(1, 2, kNtOpenFile, 2, Bytes().U8(0xAB).U8(0xCD))
           .RecordWithLength(1, 2, kNtClose, 3, Bytes().U8(0xAB).U8(0xCD).U8(0xEF))
           .Record(1, 2, kNtOpenFile, 3, Bytes().U32(0x0012FE60).U16(0x80))  // short of a ulong
           .bytes()},
      {"unknown-ordinal.calllog", LogBuilder()
                                      .Record(1, 2, kNtClose, 3)
                                      .Record(1, 2, 372, 3)
                                      .Record(1, 2, kNtClose, 3)
                                      .bytes()},
      {"cut-inside-a-side-block.calllog", Prefix(CreateFileAndAllocate(), 80)},
      {"huge-payload-length.calllog",
       LogBuilder()
           .Record(1, 2, kNtClose, 3, Words({0xA8}))
           .RecordWithLength(4, 5, kNtClose, 0xFFFFFFFF, Words({6, 7}))
           .bytes()},
      {"huge-block-length.calllog", LogBuilder()
                                        .Record(1, 2, kNtDeleteFile, 3, Words({1}))
                                        .SideBlockWithLength(0x7FFFFFFF, Words({1, 2}))
                                        .bytes()},
  };
}

}  // namespace
}  // namespace callsift

int main(int argc, char** argv) {
  // Exactly one argument is required, the output directory; a usage error exits with status 2.
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seed_corpus DIRECTORY\n");
    return 2;
  }
  for (const callsift::Seed& seed : callsift::Seeds()) {
    // The directory must already exist, because nothing here creates it.
    const std::string path = std::string(argv[1]) + "/" + seed.name;
    // Binary mode, so no newline translation alters the bytes on any platform.
    std::FILE* out = std::fopen(path.c_str(), "wb");
    // The seed counts as written only if the file opens, every byte is written and the close
    // succeeds.
    if (!out || std::fwrite(seed.bytes.data(), 1, seed.bytes.size(), out) != seed.bytes.size() ||
        std::fclose(out) != 0) {
      // Reports the path with the system error, then stops at that seed; files already written
      // stay.
      std::perror(path.c_str());
      return 1;
    }
  }
  return 0;
}
