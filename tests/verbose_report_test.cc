// The verbose decoding (-v): every call by its prototype, the classic walk's
// slots with the right names, strings in the verbose form, and the records
// read exactly as the classic report reads them.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bench_log.h"
#include "call_ordinals.h"
#include "decode/call_log.h"
#include "decode/record_walk.h"
#include "decode/verbose_walk.h"
#include "driver/run_report.h"
#include "every_call_log.h"
#include "log_builder.h"
#include "output/output_sink.h"
#include "output/report_line.h"
#include "output/text_output.h"
#include "output/verbose_string.h"
#include "tables/call_catalogue.h"
#include "test_support.h"

namespace callsift {
namespace {

uint32_t OrdinalOf(std::string_view name) {
  const std::optional<uint32_t> ordinal = FindCallOrdinal(name);
  EXPECT_TRUE(ordinal.has_value()) << name;
  return ordinal.value_or(1);
}

// The text report of `log`, classic or verbose, in process.
std::string TextReport(const std::vector<uint8_t>& log, bool verbose, bool strings_only = false) {
  StringSink sink;
  MemorySource source(log);
  LogReader reader(source, 7);
  ReportLine line(sink);
  TextOptions options;
  options.verbose = verbose;
  RunTextReport(reader, line, strings_only, options);
  return sink.text;
}

// What a one-record log shows between the call's "(" and its ");".
std::string VerboseArgs(uint32_t ordinal, const Bytes& args, const LogBuilder& blocks = {}) {
  LogBuilder log;
  log.Record(1, 2, ordinal, 3, args);
  std::vector<uint8_t> bytes = log.bytes();
  bytes.insert(bytes.end(), blocks.bytes().begin(), blocks.bytes().end());
  const std::string line = TextReport(bytes, true);
  const size_t open = line.find('(');
  const size_t close = line.rfind(");\n");
  if (open == std::string::npos || close == std::string::npos) return "<no line: " + line + ">";
  return line.substr(open + 1, close - open - 1);
}

TEST(VerboseReportTest, CallsWithoutAListOfTheirOwnAreDecodedWhenTheBytesFitTheirPrototype) {
  struct Case {
    const char* call;
    Bytes args;
    const char* text;
  };
  const Case cases[] = {
      // A handle, with no raw dump, so that a search finds it.
      {"NtClose", Words({0xAC}), "Handle=0x000000AC"},
      {"KeQueryPerformanceCounter", {}, ""},
      // An enumeration, a processor mode and a BOOLEAN; a pointer.
      {"KeWaitForSingleObject", Words({0x80050A40, 6, 1, 1, 0}),
       "Object=0x80050A40,WaitReason=0x00000006(UserRequest),WaitMode=0x00000001(UserMode),"
       "Alertable=0x00000001(TRUE),Timeout=0x00000000"},
      // An enumeration value without a name, a BOOLEAN that is neither.
      {"HalReturnToFirmware", Words({7}), "Routine=0x00000007"},
      {"KeSetEvent", Words({0x80050A40, 1, 2}),
       "Event=0x80050A40,Increment=0x00000001,Wait=0x00000002"},
      // Flags: names then the bits that no name covers; the remainder alone;
      // no parentheses for 0.
      {"NtAllocateVirtualMemory", Words({0xD004FE00, 0, 0xD004FE04, 0x00003000, 0x00000804}),
       "BaseAddress=0xD004FE00,ZeroBits=0x00000000,RegionSize=0xD004FE04,"
       "AllocationType=0x00003000(MEM_COMMIT|MEM_RESERVE),Protect=0x00000804(PAGE_READWRITE|"
       "PAGE_OLD_VIDEO)"},
      {"NtAllocateVirtualMemory", Words({0xD004FE00, 0, 0xD004FE04, 0x40001000, 0x00001004}),
       "BaseAddress=0xD004FE00,ZeroBits=0x00000000,RegionSize=0xD004FE04,"
       "AllocationType=0x40001000(MEM_COMMIT|0x40000000),Protect=0x00001004(PAGE_READWRITE|"
       "0x00001000)"},
      // A KIRQL's levels; a pointer to one stays a pointer.
      {"KfRaiseIrql", Words({2}), "NewIrql=0x00000002(DISPATCH_LEVEL)"},
      {"KfLowerIrql", Words({0}), "NewIrql=0x00000000(PASSIVE_LEVEL)"},
      {"KfLowerIrql", Words({31}), "NewIrql=0x0000001F"},
      {"HalRequestSoftwareInterrupt", Words({1}), "RequestIrql=0x00000001(APC_LEVEL)"},
      {"HalGetInterruptVector", Words({2, 0xD004FE00}),
       "BusInterruptLevel=0x00000002,Irql=0xD004FE00"},
      // I/O control codes: a name of its own, or the four fields.
      {"IoBuildDeviceIoControlRequest",
       Words({0x00024000, 0xD004FE00, 0, 0, 0xD004FD00, 0x804, 0, 0xA8, 0xD004FE28}),
       "IoControlCode=0x00024000(IOCTL_CDROM_READ_TOC),DeviceObject=0xD004FE00,InputBuffer="
       "0x00000000,InputBufferLength=0x00000000,OutputBuffer=0xD004FD00,OutputBufferLength="
       "0x00000804,InternalDeviceIoControl=0x00000000(FALSE),Event=0x000000A8,IoStatusBlock="
       "0xD004FE28"},
      {"IoSynchronousDeviceIoControlRequest",
       Words({0x000240F0, 0xD004FE00, 0, 0, 0xD004FD00, 0x804, 0, 1}),
       "IoControlCode=0x000240F0(FILE_DEVICE_CD_ROM|function 0x3C|METHOD_BUFFERED|"
       "FILE_READ_ACCESS),DeviceObject=0xD004FE00,InputBuffer=0x00000000,InputBufferLength="
       "0x00000000,OutputBuffer=0xD004FD00,OutputBufferLength=0x00000804,"
       "ReturnedOutputBufferLength=0x00000000,InternalDeviceIoControl=0x00000001(TRUE)"},
      {"NtDuplicateObject", Words({0xA0, 0xD004FE00, 0x00000010}),
       "SourceHandle=0x000000A0,TargetHandle=0xD004FE00,Options=0x00000010(0x00000010)"},
      {"NtDuplicateObject", Words({0xA0, 0xD004FE00, 0}),
       "SourceHandle=0x000000A0,TargetHandle=0xD004FE00,Options=0x00000000"},
      // NTSTATUS, named and not.
      {"RtlRaiseStatus", Words({0xC0000034}), "Status=0xC0000034(STATUS_OBJECT_NAME_NOT_FOUND)"},
      {"RtlNtStatusToDosError", Words({0xC0FF0001}), "Status=0xC0FF0001"},
      // A pool tag's characters when all are printable.
      {"ExAllocatePoolWithTag", Words({0x240, 0x656C6946}),
       "NumberOfBytes=0x00000240,Tag=0x656C6946('File')"},
      {"ExAllocatePoolWithTag", Words({0x240, 0x656C6901}),
       "NumberOfBytes=0x00000240,Tag=0x656C6901"},
      // A 64-bit value passed by value fills two slots, low word first.
      {"KeSetTimer", Words({0x80050A00, 0x89ABCDEF, 0xFFFFFFF0, 0}),
       "Timer=0x80050A00,DueTime=0xFFFFFFF089ABCDEF,Dpc=0x00000000"},
      // Any other count keeps the raw dump; so does a data export.
      {"NtClose", Words({0xAC, 0}), "UnknownArgs=AC000000 00000000 "},
      {"ExAllocatePoolWithTag", Bytes().U32(0x240).U16(1), "UnknownArgs=40020000 0100"},
      {"KeQueryPerformanceCounter", Words({1}), "UnknownArgs=01000000 "},
      {"ExEventObjectType", Words({0x80010000}), "UnknownArgs=00000180 "},
      // A variadic call: its fixed parameters, then the rest as a raw dump.
      {"DbgPrint", Words({0x0003C000, 0x2A}), "Format=0x0003C000,UnknownArgs=2A000000 "},
      {"DbgPrint", Words({0x0003C000}), "Format=0x0003C000"},
      {"RtlSprintf", Words({0x0003C000}), "UnknownArgs=00C00300 "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VerboseArgs(OrdinalOf(c.call), c.args), c.text) << c.call;
  }
}

TEST(VerboseReportTest, ClassicListsKeepTheirWalkWithTheRightNames) {
  struct Case {
    uint32_t ordinal;
    Bytes args;
    const char* text;
  };
  const Case cases[] = {
      // Where the bytes fit, UnknownArgs slots take the prototype's names;
      // a classic label that names something else takes it too.
      {kNtCreateEvent, Words({0xD004FE80, 0, 1, 0}),
       "EventHandle=0xD004FE80,ObjectAttributes=0x00000000,"
       "EventType=0x00000001(SynchronizationEvent),InitialState=0x00000000(FALSE)"},
      // Where they do not, the labels stay; the slots are named by position.
      {kNtCreateEvent, Words({0xD004FE80, 0, 1, 0, 7}),
       "EventHandle=0xD004FE80,UnknownArgs=0x00000000,UnknownArgs=0x00000001(SynchronizationEvent),"
       "UnknownArgs=0x00000000(FALSE),UnknownArgs=07000000 "},
      // The classic raw dump of the last slot becomes the parameter; an
      // empty one goes.
      {kNtCreateIoCompletion, Words({0xD004FE80, 0x001F0003, 0, 4}),
       "IoCompletionHandle=0xD004FE80,DesiredAccess=0x001F0003(IO_COMPLETION_QUERY_STATE|"
       "IO_COMPLETION_MODIFY_STATE|DELETE|READ_CONTROL|WRITE_DAC|WRITE_OWNER|SYNCHRONIZE),"
       "pObjectAttributes=0x00000000,Count=0x00000004"},
      {kNtCreateTimer, Words({0xD004FE80, 0, 0}),
       "FileHandle=0xD004FE80,DesiredAccess=0x00000000,pObjectAttributes=0x00000000"},
      {kNtCreateSemaphore, Words({0xD004FE80, 0, 0, 16}),
       "FileHandle=0xD004FE80,DesiredAccess=0x00000000,pObjectAttributes=0x00000000,"
       "MaximumCount=0x00000010"},
      // On this kernel the second slot holds ObjectAttributes: no access names.
      {kNtCreateMutant, Words({0xD004FE84, 0x001F0001, 0}),
       "FileHandle=0xD004FE84,DesiredAccess=0x001F0001,pObjectAttributes=0x00000000"},
      // The volume classes for the volume call, under the prototype's labels.
      {kNtQueryVolumeInformationFile, Words({0xA8, 0xD004FE28, 0xD004FD00, 0x18, 3}),
       "FileHandle=0x000000A8,pIoStatusBlock=0xD004FE28,FsInformation=0xD004FD00,"
       "Length=0x00000018,FsInformationClass=0x00000003(FileFsSizeInformation)"},
      {kNtOpenSymbolicLinkObject, Words({0xD004FE80, 0}),
       "LinkHandle=0xD004FE80,pObjectAttributes=0x00000000"},
      {kNtQueryFullAttributesFile, Words({0, 0xD004FD00}),
       "pObjectAttributes=0x00000000,FileInformation=0xD004FD00"},
      {kNtQueryDirectoryFile, Words({0xA8, 0, 0, 0, 0xD004FE28, 0xD004FA00, 0x200, 35, 0, 1}),
       "FileHandle=0x000000A8,Event=0x00000000,pApcRoutine=0x00000000,pApcContext=0x00000000,"
       "pIoStatusBlock=0xD004FE28,pFileInformation=0xD004FA00,Length=0x00000200,"
       "FileInformationClass=0x00000023(FileAttributeTagInformation),FileName=0x00000000,"
       "RestartScan=0x00000001(TRUE)"},
      // The classic slot of a control code, named from its table.
      {kNtDeviceIoControlFile,
       Words({0xA8, 0, 0, 0, 0xD004FE28, 0x00070000, 0, 0, 0xD004FD00, 0x18}),
       "FileHandle=0x000000A8,Event=0x00000000,pApcRoutine=0x00000000,pApcContext=0x00000000,"
       "pIoStatusBlock=0xD004FE28,pIoControlCode=0x00070000(IOCTL_DISK_GET_DRIVE_GEOMETRY),"
       "pInputBuffer=0x00000000,InputBufferLength=0x00000000,pOutputBuffer=0xD004FD00,"
       "OutputBufferLength=0x00000018"},
      {kNtFsControlFile, Words({0xA8, 0, 0, 0, 0xD004FE28, 0x00090020, 0, 0, 0, 0}),
       "FileHandle=0x000000A8,Event=0x00000000,pApcRoutine=0x00000000,pApcContext=0x00000000,"
       "pIoStatusBlock=0xD004FE28,FsControlCode=0x00090020(FSCTL_DISMOUNT_VOLUME),"
       "pInputBuffer=0x00000000,InputBufferLength=0x00000000,pOutputBuffer=0x00000000,"
       "OutputBufferLength=0x00000000"},
      {kNtQueryInformationFile, Words({0xA8, 0xD004FE28, 0xD004FD00, 0x18, 3}),
       "FileHandle=0x000000A8,pIoStatusBlock=0xD004FE28,pFileInformation=0xD004FD00,"
       "Length=0x00000018,FileInformationClass=0x00000003(FileBothDirectoryInformation)"},
      // File rights, one disposition, share flags and attributes of their own.
      {kNtCreateFile,
       Words({0xD004FE30, 0x031F0003, 0, 0xD004FE28, 0, 0x00000081, 7, 0, 0x00010040}),
       "pFileHandle=0xD004FE30,DesiredAccess=0x031F0003(FILE_READ_DATA|FILE_WRITE_DATA|DELETE|"
       "READ_CONTROL|WRITE_DAC|WRITE_OWNER|SYNCHRONIZE|0x03000000),pObjectAttributes=0x00000000,"
       "pIoStatusBlock=0xD004FE28,AllocationSize=0x00000000,FileAttributes=0x00000081("
       "FILE_ATTRIBUTE_READONLY|FILE_ATTRIBUTE_NORMAL),ShareAccess=0x00000007(FILE_SHARE_READ|"
       "FILE_SHARE_WRITE|FILE_SHARE_DELETE),CreateDisposition=0x00000000(FILE_SUPERSEDE),"
       "CreateOptions=0x00010040(FILE_NON_DIRECTORY_FILE|0x00010000)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VerboseArgs(c.ordinal, c.args), c.text) << LookUpCall(c.ordinal).name;
  }
  // Side blocks are read as the classic walk reads them; object attribute
  // flags keep the bits they do not name.
  LogBuilder blocks;
  blocks.ObjectAttributesBlocks(0xD004FE18, 0x0003C200, "U:\\save\\", 0x241);
  EXPECT_EQ(VerboseArgs(kNtOpenFile,
                        Words({0xD004FE30, 0x80100000, 0xD004FE20, 0xD004FE28, 1, 0x20}), blocks),
            "pFileHandle=0xD004FE30,DesiredAccess=0x80100000(SYNCHRONIZE|GENERIC_READ),"
            "pObjectAttributes=0xD004FE20{RootDirectory=0x00000000,ObjectName=0xD004FE18{"
            "Length=0x0008,MaximumLength=0x0009,Buffer=0x0003C200{\"U:\\save\\\\\"}},"
            "Attributes=0x00000241(OBJ_CASE_INSENSITIVE|0x00000201)},pIoStatusBlock=0xD004FE28,"
            "ShareAccess=0x00000001(FILE_SHARE_READ),OpenOptions=0x00000020("
            "FILE_SYNCHRONOUS_IO_NONALERT)");
}

// A string with every kind of byte the verbose form treats apart.
constexpr std::string_view kAwkwardPath = "D:\\x\\\"q\"\t\\\x01\xE9\\";

TEST(VerboseReportTest, StringsTakeTheVerboseFormInTheReportAndInStringsOnlyMode) {
  LogBuilder log;
  log.Record(1, 2, kNtDeleteFile, 3, Words({0xD004FE20}))
      .ObjectAttributesBlocks(0xD004FE18, 0x0003C200, kAwkwardPath);
  const std::string written = "{\"" + EscapeVerboseString(kAwkwardPath) + "\"}";
  EXPECT_EQ(written, "{\"D:\\\\x\\\\\\\"q\\\"\\x09\\\\\\x01\\xE9\\\\\"}");
  EXPECT_NE(TextReport(log.bytes(), true).find(written), std::string::npos);
  EXPECT_EQ(TextReport(log.bytes(), true, true),
            "0x00000001 0x00000002 0x00000003 NtDeleteFile(" + written + ");\n");
  // Read back, the form gives the bytes.
  EXPECT_EQ(ReadVerboseString(EscapeVerboseString(kAwkwardPath)).bytes, kAwkwardPath);
}

TEST(VerboseReportTest, RecordsAreReadExactlyAsTheClassicReportReadsThem) {
  // The same lines, and so the same records, with their frame words; only
  // the argument text differs.
  std::vector<std::vector<uint8_t>> logs = {BuildEveryCallLog(),
                                            ReadFileBytes(CALLSIFT_SAMPLE_LOG)};
  for (const BenchProfile profile : {BenchProfile::kMixed, BenchProfile::kPrototype,
                                     BenchProfile::kFileHeavy, BenchProfile::kRawHeavy}) {
    BenchLogGenerator generator(profile, 5);
    generator.AppendRecords(size_t{1} << 20, logs.emplace_back());
  }
  for (const std::vector<uint8_t>& log : logs) {
    const std::string classic = TextReport(log, false);
    const std::string verbose = TextReport(log, true);
    size_t classic_at = 0;
    size_t verbose_at = 0;
    size_t lines = 0;
    while (classic_at < classic.size() && verbose_at < verbose.size()) {
      const size_t classic_end = classic.find('\n', classic_at);
      const size_t verbose_end = verbose.find('\n', verbose_at);
      ASSERT_NE(classic_end, std::string::npos);
      ASSERT_NE(verbose_end, std::string::npos);
      const std::string_view classic_line(classic.data() + classic_at, classic_end - classic_at);
      const std::string_view verbose_line(verbose.data() + verbose_at, verbose_end - verbose_at);
      const size_t open = classic_line.find('(');
      ASSERT_EQ(classic_line.substr(0, open + 1), verbose_line.substr(0, open + 1));
      classic_at = classic_end + 1;
      verbose_at = verbose_end + 1;
      ++lines;
    }
    EXPECT_EQ(classic_at, classic.size());
    EXPECT_EQ(verbose_at, verbose.size());
    EXPECT_GT(lines, 30u);
  }
}

// Takes the verbose decoding and keeps which tables named a value, and
// which left a remainder.
struct TableUse : NullOutput {
  void Param(const ParamPrototype& param, uint64_t value) {
    if (param.names != NameTableId::kNone) VerboseNames(VerboseTableOf(param.names), value);
    if (param.kind == ValueKind::kPoolTag) ++pool_tags;
  }
  void VerboseNames(const VerboseNameTable& table, uint64_t value) {
    const NamedValue named = NameValue(table, value);
    if (named.count > 0) named_tables.insert(std::string(table.title));
    if (named.remainder != 0) remainder_tables.insert(std::string(table.title));
  }
  std::set<std::string> named_tables;
  std::set<std::string> remainder_tables;
  int pool_tags = 0;
};
static_assert(VerboseOutput<TableUse>);

TEST(VerboseReportTest, TheEveryCallFixtureShowsEveryTableAndTheRemainderRule) {
  EXPECT_EQ(ReadFileBytes(CALLSIFT_EVERY_CALL_LOG), BuildEveryCallLog());
  const std::vector<uint8_t> log = BuildEveryCallLog();
  MemorySource source(log);
  LogReader reader(source);
  TableUse use;
  LoopOptions options;
  options.verbose = true;
  const LoopResult result = RunRecordLoop(reader, use, options);
  EXPECT_EQ(result.end, LoopEnd::kEndOfLog);
  // Every table a parameter names its values from, and the object
  // attribute flags of the structure block.
  std::set<NameTableId> used = {NameTableId::kObjectAttributeFlags};
  for (uint32_t ordinal = 1; ordinal <= kCallCount; ++ordinal) {
    for (const ParamPrototype& param : PrototypeOf(ordinal).params) {
      if (param.names != NameTableId::kNone) used.insert(param.names);
    }
  }
  EXPECT_GT(used.size(), 15u);
  for (const NameTableId id : used) {
    const VerboseNameTable& table = VerboseTableOf(id);
    const std::string title(table.title);
    EXPECT_TRUE(use.named_tables.contains(title)) << title << " names nothing";
    if (table.rule == VerboseRule::kFlags) {
      EXPECT_TRUE(use.remainder_tables.contains(title)) << title << " shows no remainder";
    }
  }
  EXPECT_EQ(use.pool_tags, 1);
  // One record of every function export, and no UnknownArgs where the
  // bytes fit: only the variadic calls' extra words and the records at the
  // end that fit no prototype keep a dump.
  const std::string verbose = TextReport(log, true);
  size_t unknown = 0;
  for (size_t at = verbose.find("UnknownArgs="); at != std::string::npos;
       at = verbose.find("UnknownArgs=", at + 1)) {
    ++unknown;
  }
  EXPECT_EQ(unknown, 5u + 1u + 1u + 1u + 4u);
}

}  // namespace
}  // namespace callsift
