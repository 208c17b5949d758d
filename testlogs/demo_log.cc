#include "demo_log.h"

#include <string_view>

#include "call_ordinals.h"
#include "log_builder.h"

namespace callsift {

namespace {

// Numbers records and gives each the address it was called from.
class DemoSession {
 public:
  LogBuilder& Call(uint32_t ordinal, uint32_t caller, uint32_t leading_word, const Bytes& args) {
    return log_.Record(++sequence_, caller, ordinal, leading_word, args);
  }
  LogBuilder& log() { return log_; }

 private:
  LogBuilder log_;
  uint32_t sequence_ = 0;
};

constexpr uint32_t kThread = 0x000000F4;

}  // namespace

std::vector<uint8_t> BuildDemoLog() {
  DemoSession s;
  // Start-up: timers, memory, synchronisation objects.
  s.Call(kKeQueryPerformanceCounter, 0x00011A20, kThread, {});
  s.Call(kKeQuerySystemTime, 0x00011A48, kThread, Words({0xD004FF60}));
  s.Call(kExAllocatePool, 0x00012C10, kThread, Words({0x00001000}));
  s.Call(kExAllocatePoolWithTag, 0x00012C44, kThread, Words({0x00000240, 0x6E6F7346}));
  s.Call(kMmAllocateContiguousMemory, 0x00013008, kThread, Words({0x00010000}));
  s.Call(kXeLoadSection, 0x00013100, kThread, Words({0x0002F3A0}));
  s.Call(kNtCreateEvent, 0x00014010, kThread, Words({0xD004FE80, 0, 1, 0}));
  s.Call(kNtCreateMutant, 0x00014060, kThread, Words({0xD004FE84, 0x001F0001, 0}));
  s.Call(kNtCreateSemaphore, 0x000140A0, kThread, Words({0xD004FE88, 0x00100000, 0, 2, 16}));
  s.Call(kRtlInitAnsiString, 0x00014200, kThread, Words({0xD004FE40, 0x0003C118}));

  // The title opens its media and looks around.
  s.Call(kNtOpenFile, 0x00015010, kThread,
         Words({0xD004FE30, 0x80100000, 0xD004FE20, 0xD004FE28, 0x00000007, 0x00004021}))
      .ObjectAttributesBlocks(0xD004FE18, 0x0003C200, "\\Device\\CdRom0");
  s.Call(kNtQueryVolumeInformationFile, 0x00015080, kThread,
         Words({0x000000A8, 0xD004FE28, 0xD004FD00, 0x00000018, 0x00000003}));
  s.Call(
       kNtQueryDirectoryFile, 0x00015100, kThread,
       Words({0x000000A8, 0, 0, 0, 0xD004FE28, 0xD004FA00, 0x00000200, 0x00000001, 0xD004FE10, 1}))
      .CountedStringBlocks(0x0003C240, "*.xbe");
  s.Call(kNtCreateFile, 0x00015200, kThread,
         Words({0xD004FE30, 0xC0100080, 0xD004FE20, 0xD004FE28, 0, 0x00000080, 0x00000001,
                0x00000001, 0x00000060}))
      .ObjectAttributesBlocks(0xD004FE18, 0x0003C280, "D:\\media\\title.xpr");
  s.Call(kNtQueryInformationFile, 0x00015280, kThread,
         Words({0x000000AC, 0xD004FE28, 0xD004FD40, 0x00000018, 0x00000005}));
  s.Call(kNtReadFile, 0x00015300, kThread,
         Words({0x000000AC, 0, 0, 0, 0xD004FE28, 0x00400000, 0x00008000, 0xD004FE00}));
  s.Call(kNtReadFile, 0x00015300, kThread,
         Words({0x000000AC, 0, 0, 0, 0xD004FE28, 0x00408000, 0x00008000, 0xD004FE00}));
  s.Call(kNtClose, 0x00015380, kThread, Words({0x000000AC}));
  s.Call(kKeWaitForSingleObject, 0x00016010, kThread, Words({0x80050A40, 0, 0, 0, 0}));
  s.Call(kKeSetEvent, 0x00016040, 0x000000F8, Words({0x80050A40, 1, 0}));

  // Saves: a directory, a settings file (with the logger's own trailing
  // bytes behind the arguments), a rename and a removal.
  s.Call(kNtCreateFile, 0x00017010, kThread,
         Words({0xD004FE30, 0x80100000, 0xD004FE20, 0xD004FE28, 0, 0x00000010, 0x00000003,
                0x00000003, 0x00000021}))
      .ObjectAttributesBlocks(0xD004FE18, 0x0003C300, "U:\\");
  s.Call(kNtCreateFile, 0x00017100, kThread,
         Words({0xD004FE30, 0xC0100080, 0xD004FE20, 0xD004FE28, 0, 0x00000080, 0x00000000,
                0x00000005, 0x00000060, 0x0000C000}))
      .ObjectAttributesBlocks(0xD004FE18, 0x0003C340, "U:\\settings.dat");
  s.Call(kNtWriteFile, 0x00017180, kThread,
         Words({0x000000B0, 0, 0, 0, 0xD004FE28, 0x0003D000, 0x00000100, 0}));
  s.Call(kNtSetInformationFile, 0x000171C0, kThread,
         Words({0x000000B0, 0xD004FE28, 0xD004FD80, 0x00000008, 0x00000014}));
  s.Call(kNtClose, 0x00017200, kThread, Words({0x000000B0}));
  s.Call(kNtQueryFullAttributesFile, 0x00017240, kThread, Words({0xD004FE20, 0xD004FD00}))
      .ObjectAttributesBlocks(0xD004FE18, 0x0003C380, "U:\\backup.dat");
  s.Call(kNtDeleteFile, 0x00017280, kThread, Words({0xD004FE20}))
      .ObjectAttributesBlocks(0xD004FE18, 0x0003C380, "U:\\backup.dat");
  // An object attributes pointer of 0, an ObjectName of 0, an empty name.
  s.Call(kNtOpenFile, 0x000172C0, kThread,
         Words({0xD004FE30, 0x00100001, 0, 0xD004FE28, 0x00000001, 0x00000020}));
  s.Call(kNtOpenFile, 0x00017300, kThread,
         Words({0xD004FE30, 0x00100001, 0xD004FE20, 0xD004FE28, 0x00000001, 0x00000020}))
      .SideBlock(Words({0x000000A8, 0, 0x00000040}));
  s.Call(kNtOpenFile, 0x00017340, kThread,
         Words({0xD004FE30, 0x00100001, 0xD004FE20, 0xD004FE28, 0x00000001, 0x00000020}))
      .ObjectAttributesBlocks(0xD004FE18, 0x0003C3C0, "");

  // The game loop settles in.
  s.Call(kNtWaitForSingleObject, 0x00018010, kThread, Words({0x000000A0, 0, 0xD004FE00}));
  s.Call(kKeDelayExecutionThread, 0x00018040, kThread, Words({1, 0, 0xD004FDF8}));
  s.Call(kExFreePool, 0x00018080, kThread, Words({0x80312000}));
  s.Call(kKeQueryPerformanceCounter, 0x00011A20, kThread, {});
  s.Call(kNtClose, 0x000180C0, kThread, Words({0x000000A8}));
  return s.log().bytes();
}

}  // namespace callsift
