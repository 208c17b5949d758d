// The handle table's rule, the files view built on it, their bounds, and the
// facts of the file calls they read.

#include "decode/file_activity.h"

#include <gtest/gtest.h>

// The heap is measured through glibc's allocator, which the sanitizers
// replace.
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define CALLSIFT_MEASURES_HEAP 1
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#undef CALLSIFT_MEASURES_HEAP
#endif
#endif
#endif
#ifdef CALLSIFT_MEASURES_HEAP
#include <malloc.h>
#endif

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "decode/call_log.h"
#include "decode/file_calls.h"
#include "decode/file_facts_output.h"
#include "decode/handle_table.h"
#include "decode/record_walk.h"
#include "decode/verbose_walk.h"
#include "log_builder.h"
#include "tables/call_catalogue.h"
#include "test_support.h"

namespace callsift {
namespace {

// Ordinals of the calls the tests write, from the console's export list.
constexpr uint32_t kIoCreateFile = 66;
constexpr uint32_t kNtClose = 187;
constexpr uint32_t kNtCreateFile = 190;
constexpr uint32_t kNtDeleteFile = 195;
constexpr uint32_t kNtDuplicateObject = 197;
constexpr uint32_t kNtFlushBuffersFile = 198;
constexpr uint32_t kNtOpenFile = 202;
constexpr uint32_t kNtQueryDirectoryFile = 207;
constexpr uint32_t kNtQueryFullAttributesFile = 210;
constexpr uint32_t kNtQueryInformationFile = 211;
constexpr uint32_t kNtReadFile = 219;
constexpr uint32_t kNtSetEvent = 225;
constexpr uint32_t kNtWaitForSingleObject = 233;
constexpr uint32_t kNtWriteFile = 236;

// Argument bytes laid out as the published prototypes lay them out, written
// here by hand so that the facts derived from the prototype rows are held to
// them.
std::vector<uint8_t> CreateArgs(uint32_t access, uint32_t share, uint32_t disposition,
                                uint32_t object_attributes = 0xD004FE20) {
  // FileHandle (PHANDLE), DesiredAccess, ObjectAttributes, IoStatusBlock,
  // AllocationSize, FileAttributes, ShareAccess, CreateDisposition, CreateOptions
  return Words(
             {0xD004FE30, access, object_attributes, 0xD004FE28, 0, 0x80, share, disposition, 0x60})
      .data();
}
std::vector<uint8_t> OpenArgs(uint32_t access, uint32_t share,
                              uint32_t object_attributes = 0xD004FE20) {
  // FileHandle (PHANDLE), DesiredAccess, ObjectAttributes, IoStatusBlock,
  // ShareAccess, OpenOptions
  return Words({0xD004FE30, access, object_attributes, 0xD004FE28, share, 0x20}).data();
}
std::vector<uint8_t> ReadArgs(uint32_t handle, uint32_t length) {
  // FileHandle, Event, ApcRoutine, ApcContext, IoStatusBlock, Buffer, Length, ByteOffset
  return Words({handle, 0x0C, 0, 0, 0xD004FE28, 0x00400000, length, 0}).data();
}
std::vector<uint8_t> DirectoryArgs(uint32_t handle, uint32_t mask_pointer) {
  // FileHandle, Event, ApcRoutine, ApcContext, IoStatusBlock, FileInformation,
  // Length, FileInformationClass, FileName, RestartScan
  return Words({handle, 0, 0, 0, 0xD004FE28, 0xD004FA00, 0x200, 1, mask_pointer, 1}).data();
}
std::vector<uint8_t> OneWord(uint32_t value) { return Words({value}).data(); }

// One step of a rule case: a record, and what the rule must make of the
// handle it uses (when `handle` is set): bound to `path`, or unbound ("").
struct Step {
  uint32_t ordinal;
  std::vector<uint8_t> args;
  std::optional<std::string> string;
  std::optional<std::string> expect_path = std::nullopt;  // "" for unbound
};

Step Open(std::string path) { return {kNtOpenFile, OpenArgs(0x80100000, 1), std::move(path)}; }
Step OpenNoString() { return {kNtOpenFile, OpenArgs(0x80100000, 1, 0), std::nullopt}; }
Step Read(uint32_t handle, std::string expect) {
  return {kNtReadFile, ReadArgs(handle, 0x100), std::nullopt, std::move(expect)};
}
Step Close(uint32_t handle) { return {kNtClose, OneWord(handle), std::nullopt}; }

struct RuleCase {
  std::string name;
  std::vector<Step> steps;
};

// What the table says of the handle a step uses: its path, or "" when the
// value is not bound to a kept path.
std::string PathOfUse(const HandleTable& table, const HandleEvent& event) {
  if (event.kind != HandleEvent::Kind::kUsed || event.state != HandleState::kBound) return "";
  return std::string(table.paths().Path(event.path));
}

void RunSteps(HandleTable& table, const std::vector<Step>& steps, const std::string& name) {
  for (size_t i = 0; i < steps.size(); ++i) {
    const Step& step = steps[i];
    const std::string_view text = step.string ? std::string_view(*step.string) : "";
    const HandleEvent event = table.Note(step.ordinal, step.args, step.string ? &text : nullptr);
    if (step.expect_path) {
      EXPECT_EQ(event.kind, HandleEvent::Kind::kUsed) << name << ", step " << i;
      EXPECT_EQ(PathOfUse(table, event), *step.expect_path) << name << ", step " << i;
    }
  }
}

TEST(HandleTable, FollowsTheRuleCaseByCase) {
  const std::vector<RuleCase> cases = {
      {"an open replaces the pending one", {Open("A"), Open("B"), Read(0xA8, "B"), Read(0xAC, "")}},
      {"a bound value stays bound while another open is pending",
       {Open("A"), Read(0xA8, "A"), Open("B"), Read(0xA8, "A"), Read(0xAC, "B")}},
      {"NtClose unbinds", {Open("A"), Read(0xA8, "A"), Close(0xA8), Read(0xA8, "")}},
      {"a value reused after its close binds to the next pending open",
       {Open("A"), Read(0xA8, "A"), Close(0xA8), Open("B"), Read(0xA8, "B")}},
      {"a value used with no open pending stays unbound, even once one is",
       {Read(0xA8, ""), Open("A"), Read(0xA8, ""), Read(0xAC, "A")}},
      {"an unbound value closed is free to bind again",
       {Read(0xA8, ""), Close(0xA8), Open("A"), Read(0xA8, "A")}},
      {"an open with no object attributes leaves no open pending",
       {Open("A"), OpenNoString(), Read(0xA8, "")}},
      {"an open with an empty name leaves no open pending", {Open("A"), Open(""), Read(0xA8, "")}},
      {"IoCreateFile, whose path the log does not carry, leaves no open pending",
       {Open("A"),
        {kIoCreateFile,
         Words({0xD004FE30, 0x80100000, 0xD004FE20, 0xD004FE28, 0, 0x80, 1, 1, 0x60, 0}).data(),
         std::nullopt},
        Read(0xA8, "")}},
      {"an attribute query and a delete name a path but open nothing",
       {{kNtQueryFullAttributesFile, Words({0xD004FE20, 0xD004FD00}).data(), "Q"},
        {kNtDeleteFile, OneWord(0xD004FE20), "D"},
        Read(0xA8, "")}},
      {"an attribute query leaves the pending open pending",
       {Open("A"),
        {kNtQueryFullAttributesFile, Words({0xD004FE20, 0xD004FD00}).data(), "Q"},
        Read(0xA8, "A")}},
      {"handles of other classes and parameters are not file handles",
       {Open("A"),
        {kNtSetEvent, Words({0xA8, 0}).data(), std::nullopt},
        {kNtWaitForSingleObject, Words({0xA8, 0, 0}).data(), std::nullopt},
        {kNtDuplicateObject, Words({0xA8, 0xD004FE00, 2}).data(), std::nullopt},
        // The Event of a read is a HANDLE, but not its FileHandle.
        Read(0xAC, "A"),
        Read(0xA8, "")}},
      {"the PHANDLE of an open is a pointer, not a handle",
       {Open("A"),
        {kNtCreateFile, CreateArgs(0xC0100080, 0, 5), "B"},
        Read(0xD004FE30, "B"),
        Read(0xA8, "")}},
      {"paths compare byte for byte",
       {Open("u:\\save"), Read(0xA8, "u:\\save"), Open("U:\\SAVE"), Read(0xAC, "U:\\SAVE")}},
      {"a NULL handle is no file and leaves the open pending",
       {Open("A"), Read(0, ""), Read(0xA8, "A")}},
      {"a call decoded by its prototype alone is read only when its bytes fit it",
       {Open("A"),
        {kNtFlushBuffersFile, Words({0xA8, 0xD004FE28, 0}).data(), std::nullopt},
        {kNtFlushBuffersFile, Words({0xAC, 0xD004FE28}).data(), std::nullopt},
        Read(0xAC, "A"),
        Read(0xA8, "")}},
      {"NtClose of a value the table never saw closes nothing of its",
       {Open("A"), Close(0xA8), Read(0xA8, "A")}},
  };
  for (const RuleCase& rule_case : cases) {
    HandleTable table;
    RunSteps(table, rule_case.steps, rule_case.name);
  }
}

TEST(HandleTable, ReportsWhatEachRecordDid) {
  HandleTable table;
  const std::string_view path = "D:\\media\\title.xpr";
  const auto create = CreateArgs(0xC0100080, 1, 1);
  HandleEvent event = table.Note(kNtCreateFile, create, &path);
  EXPECT_EQ(event.kind, HandleEvent::Kind::kNamed);
  EXPECT_EQ(event.role, FileCallRole::kOpen);
  EXPECT_EQ(table.paths().Path(event.path), path);
  EXPECT_TRUE(table.open_pending());

  event = table.Note(kNtReadFile, ReadArgs(0xAC, 0x8000), nullptr);
  EXPECT_EQ(event.kind, HandleEvent::Kind::kUsed);
  EXPECT_TRUE(event.bound_now);
  EXPECT_TRUE(event.new_value);
  EXPECT_FALSE(table.open_pending());
  EXPECT_EQ(table.PathOf(0xAC), event.path);

  event = table.Note(kNtReadFile, ReadArgs(0xAC, 0x8000), nullptr);
  EXPECT_FALSE(event.bound_now);
  EXPECT_FALSE(event.new_value);

  event = table.Note(kNtClose, OneWord(0xAC), nullptr);
  EXPECT_EQ(event.kind, HandleEvent::Kind::kClosed);
  EXPECT_EQ(event.state, HandleState::kBound);
  EXPECT_EQ(table.paths().Path(event.path), path);
  EXPECT_FALSE(table.StateOf(0xAC).has_value());
  EXPECT_EQ(table.known_values(), 0u);

  // Calls that are no file calls leave everything as it was.
  EXPECT_EQ(table.Note(14, OneWord(0x1000), nullptr).kind, HandleEvent::Kind::kNone);
  EXPECT_EQ(table.Note(0, {}, nullptr).kind, HandleEvent::Kind::kNone);
  EXPECT_EQ(table.Note(kCallCount + 1, ReadArgs(0xAC, 1), nullptr).kind, HandleEvent::Kind::kNone);
}

// The facts derived from the prototypes, held to the public layouts and to
// the side blocks the walk reads.
TEST(FileCallFacts, AgreeWithTheLayoutsAndTheWalksSideBlocks) {
  for (const uint32_t ordinal :
       {kNtCreateFile, kNtOpenFile, kNtDeleteFile, kNtQueryFullAttributesFile}) {
    const FileCallFacts& facts = FileCallFactsOf(ordinal);
    // The walk reads exactly one side block argument of theirs, the object
    // attributes, so their first string is the object name.
    const SideBlockPlan& plan = kCallSideBlockPlans[ordinal];
    ASSERT_EQ(plan.count, 1u) << ordinal;
    EXPECT_EQ(plan.args[0].type, ArgObjectAttributes) << ordinal;
    EXPECT_EQ(plan.args[0].offset, facts.string_param) << ordinal;
  }
  // IoCreateFile's bytes are one raw dump: no string, so never a path.
  EXPECT_TRUE(ShapeOfCall(kIoCreateFile).one_raw_dump);
  EXPECT_EQ(kCallSideBlockPlans[kIoCreateFile].count, 0u);
  EXPECT_EQ(FileCallFactsOf(kIoCreateFile).role, FileCallRole::kOpen);
  // The directory query's one string is its mask.
  const FileCallFacts& directory = FileCallFactsOf(kNtQueryDirectoryFile);
  const SideBlockPlan& mask_plan = kCallSideBlockPlans[kNtQueryDirectoryFile];
  ASSERT_EQ(mask_plan.count, 1u);
  EXPECT_EQ(mask_plan.args[0].type, ArgString);
  EXPECT_EQ(mask_plan.args[0].offset, directory.string_param);
  EXPECT_TRUE(directory.first_string_is_mask);
  EXPECT_EQ(directory.use, HandleUseKind::kQuery);

  // Byte positions of the public prototypes.
  const FileCallFacts& create = FileCallFactsOf(kNtCreateFile);
  EXPECT_EQ(create.access, 4);
  EXPECT_EQ(create.string_param, 8);
  EXPECT_EQ(create.share, 24);
  EXPECT_EQ(create.disposition, 28);
  const FileCallFacts& open = FileCallFactsOf(kNtOpenFile);
  EXPECT_EQ(open.share, 16);
  EXPECT_EQ(open.disposition, kNoFileParam);
  EXPECT_EQ(FileCallFactsOf(kIoCreateFile).disposition, 28);
  const FileCallFacts& read = FileCallFactsOf(kNtReadFile);
  EXPECT_EQ(read.use, HandleUseKind::kRead);
  EXPECT_EQ(read.handle, 0);
  EXPECT_EQ(read.length, 24);
  EXPECT_EQ(FileCallFactsOf(kNtWriteFile).use, HandleUseKind::kWrite);
  EXPECT_EQ(FileCallFactsOf(kNtQueryInformationFile).length, 12);
  EXPECT_EQ(FileCallFactsOf(kNtQueryInformationFile).use, HandleUseKind::kQuery);
  EXPECT_EQ(FileCallFactsOf(kNtClose).role, FileCallRole::kClose);
  EXPECT_EQ(FileCallFactsOf(kNtSetEvent).role, FileCallRole::kNone);
  // Every FileHandle is the first parameter of its call.
  for (uint32_t ordinal = 1; ordinal <= kCallCount; ++ordinal) {
    if (FileCallFactsOf(ordinal).role == FileCallRole::kUsesHandle) {
      EXPECT_EQ(FileCallFactsOf(ordinal).handle, 0) << ordinal;
    }
  }
}

// A record output that takes the verbose decoding, as a page's writer does
// (the walk, and the runs the verbose decoding takes whole), notes every
// record and keeps the row each names or uses.
class IndexingOutput : public NullOutput {
 public:
  explicit IndexingOutput(FileActivity& files) : files_(files) {}
  void Param(const ParamPrototype&, uint64_t) {}
  void VerboseNames(const VerboseNameTable&, uint64_t) {}
  void BeginRecord(const RecordFrame& frame) { facts_.Begin(frame); }
  void String(std::string_view text) { facts_.String(text); }
  void BeginString() { facts_.BeginString(); }
  void StringPiece(std::string_view text) { facts_.StringPiece(text); }
  void EndString() { facts_.EndString(); }
  bool EndRecord() {
    refs.push_back(facts_.NoteTo(files_, refs.size() + 1));
    return true;
  }
  std::vector<FileRef> refs;

 private:
  FileActivity& files_;
  RecordFileFacts facts_;
};
static_assert(VerboseOutput<IndexingOutput>);

LoopResult FillFrom(const std::vector<uint8_t>& bytes, FileActivity& files) {
  MemorySource source(bytes);
  LogReader log(source);
  FileFactsOutput out(files);
  return RunRecordLoop(log, out, LoopOptions{});
}

std::map<std::string, uint64_t> CallsByName(const std::vector<CallCount>& calls) {
  std::map<std::string, uint64_t> named;
  for (const CallCount& call : calls)
    named[std::string(LookUpCall(call.ordinal).name)] = call.count;
  return named;
}

std::vector<std::string> PathsOf(const FileActivity& files) {
  std::vector<std::string> paths;
  for (const FileRow& row : files.rows()) paths.emplace_back(files.PathOf(row));
  return paths;
}

TEST(FileActivity, SampleLogBindsItsHandlesAndCountsItsFiles) {
  const std::vector<uint8_t> bytes = ReadFileBytes(CALLSIFT_SAMPLE_LOG);
  FileActivity files;
  const LoopResult result = FillFrom(bytes, files);
  ASSERT_EQ(result.end, LoopEnd::kEndOfLog);
  ASSERT_EQ(result.records, 35u);

  EXPECT_EQ(PathsOf(files),
            (std::vector<std::string>{"\\Device\\CdRom0", "D:\\media\\title.xpr", "U:\\",
                                      "U:\\settings.dat", "U:\\backup.dat"}));
  EXPECT_EQ(files.more_paths(), 0u);
  EXPECT_EQ(files.paths_not_kept(), 0u);
  const std::span<const FileRow> rows = files.rows();
  ASSERT_EQ(rows.size(), 5u);

  const FileRow& cdrom = rows[0];
  EXPECT_EQ(cdrom.first, 11u);
  EXPECT_EQ(cdrom.last, 11u);
  EXPECT_EQ(CallsByName(cdrom.calls), (std::map<std::string, uint64_t>{{"NtOpenFile", 1}}));
  EXPECT_EQ(cdrom.access, 0x80100000u);
  EXPECT_EQ(cdrom.share, 7u);
  EXPECT_TRUE(cdrom.dispositions.empty());
  EXPECT_EQ(cdrom.inferred.handles, std::vector<uint32_t>{0xA8});
  EXPECT_EQ(cdrom.inferred.queries, 2u);
  EXPECT_EQ(cdrom.inferred.reads + cdrom.inferred.writes, 0u);
  EXPECT_EQ(cdrom.inferred.masks, std::vector<std::string>{"*.xbe"});
  EXPECT_EQ(CallsByName(cdrom.inferred.calls),
            (std::map<std::string, uint64_t>{
                {"NtQueryVolumeInformationFile", 1}, {"NtQueryDirectoryFile", 1}, {"NtClose", 1}}));

  const FileRow& title = rows[1];
  EXPECT_EQ(title.first, 14u);
  EXPECT_EQ(title.last, 14u);
  EXPECT_EQ(title.access, 0xC0100080u);
  EXPECT_EQ(title.share, 1u);
  EXPECT_EQ(title.dispositions, std::vector<uint32_t>{1});
  EXPECT_EQ(title.inferred.handles, std::vector<uint32_t>{0xAC});
  EXPECT_EQ(title.inferred.reads, 2u);
  EXPECT_EQ(title.inferred.read_bytes, 0x10000u);
  EXPECT_EQ(title.inferred.queries, 1u);
  EXPECT_EQ(CallsByName(title.inferred.calls),
            (std::map<std::string, uint64_t>{
                {"NtQueryInformationFile", 1}, {"NtReadFile", 2}, {"NtClose", 1}}));

  // U:\ was replaced as the pending open before any handle was used.
  const FileRow& drive = rows[2];
  EXPECT_EQ(drive.first, 21u);
  EXPECT_EQ(drive.dispositions, std::vector<uint32_t>{3});
  EXPECT_TRUE(drive.inferred.handles.empty());
  EXPECT_TRUE(drive.inferred.calls.empty());

  const FileRow& settings = rows[3];
  EXPECT_EQ(settings.first, 22u);
  EXPECT_EQ(settings.share, 0u);
  EXPECT_TRUE(settings.opened);
  EXPECT_EQ(settings.dispositions, std::vector<uint32_t>{5});
  EXPECT_EQ(settings.inferred.handles, std::vector<uint32_t>{0xB0});
  EXPECT_EQ(settings.inferred.writes, 1u);
  EXPECT_EQ(settings.inferred.write_bytes, 0x100u);
  EXPECT_EQ(settings.inferred.queries, 0u);
  EXPECT_EQ(CallsByName(settings.inferred.calls),
            (std::map<std::string, uint64_t>{
                {"NtWriteFile", 1}, {"NtSetInformationFile", 1}, {"NtClose", 1}}));

  const FileRow& backup = rows[4];
  EXPECT_EQ(backup.first, 26u);
  EXPECT_EQ(backup.last, 27u);
  EXPECT_FALSE(backup.opened);
  EXPECT_EQ(CallsByName(backup.calls), (std::map<std::string, uint64_t>{
                                           {"NtQueryFullAttributesFile", 1}, {"NtDeleteFile", 1}}));

  // Every handle the log uses was bound; all are closed by its end.
  EXPECT_TRUE(files.unbound().empty());
  EXPECT_EQ(files.handles().known_values(), 0u);
}

// The verbose decoding gives the same rows as the runs of strings taken
// whole, and the rows each record names or uses.
TEST(FileActivity, SampleLogIndexThroughTheVerboseDecoding) {
  const std::vector<uint8_t> bytes = ReadFileBytes(CALLSIFT_SAMPLE_LOG);
  FileActivity whole;
  FillFrom(bytes, whole);
  FileActivity walked;
  IndexingOutput out(walked);
  MemorySource source(bytes);
  LogReader log(source, 7);  // small blocks: strings across refills
  LoopOptions options;
  options.verbose = true;
  RunRecordLoop(log, out, options);
  ASSERT_EQ(out.refs.size(), 35u);
  ASSERT_EQ(PathsOf(walked), PathsOf(whole));
  for (size_t i = 0; i < whole.rows().size(); ++i) {
    const FileRow& a = whole.rows()[i];
    const FileRow& b = walked.rows()[i];
    EXPECT_EQ(a.first, b.first);
    EXPECT_EQ(a.last, b.last);
    EXPECT_EQ(a.access, b.access);
    EXPECT_EQ(a.inferred.handles, b.inferred.handles);
    EXPECT_EQ(a.inferred.masks, b.inferred.masks);
    EXPECT_EQ(a.inferred.read_bytes, b.inferred.read_bytes);
  }
  std::map<size_t, FileRef> refs;
  for (size_t i = 0; i < out.refs.size(); ++i) {
    if (out.refs[i].has_row()) refs[i + 1] = out.refs[i];
  }
  const std::map<size_t, FileRef> expected = {
      {11, {0, false}}, {12, {0, true}},  {13, {0, true}},  {14, {1, false}},
      {15, {1, true}},  {16, {1, true}},  {17, {1, true}},  {18, {1, true}},
      {21, {2, false}}, {22, {3, false}}, {23, {3, true}},  {24, {3, true}},
      {25, {3, true}},  {26, {4, false}}, {27, {4, false}}, {35, {0, true}}};
  EXPECT_EQ(refs, expected);
}

TEST(FileActivity, ListsHandlesUsedWithNoOpenPending) {
  FileActivity files;
  files.Note(1, kNtReadFile, ReadArgs(0xB4, 0x10), nullptr);
  files.Note(2, kNtQueryInformationFile, Words({0xB4, 0, 0, 0x18, 5}).data(), nullptr);
  const std::string_view path = "T:\\save.dat";
  files.Note(3, kNtOpenFile, OpenArgs(0x80100000, 1), &path);
  EXPECT_EQ(files.Note(4, kNtReadFile, ReadArgs(0xB4, 0x10), nullptr), FileRef{});
  EXPECT_EQ(files.Note(5, kNtReadFile, ReadArgs(0xB8, 0x10), nullptr), (FileRef{0, true}));
  ASSERT_EQ(files.unbound().size(), 1u);
  const UnboundHandle& unbound = files.unbound()[0];
  EXPECT_EQ(unbound.handle, 0xB4u);
  EXPECT_EQ(unbound.first, 1u);
  EXPECT_EQ(unbound.last, 4u);
  EXPECT_EQ(CallsByName(unbound.calls),
            (std::map<std::string, uint64_t>{{"NtReadFile", 2}, {"NtQueryInformationFile", 1}}));
  EXPECT_EQ(files.rows()[0].inferred.read_bytes, 0x10u);
}

TEST(FileActivity, ManyPathsStayWithinTheBookAndTheRows) {
  FileActivity files;
  const PathBookLimits& book = files.limits().handles.paths;
  const uint32_t named = book.max_paths + 5000;
  const auto open = OpenArgs(0x80100000, 1);
  for (uint32_t i = 0; i < named; ++i) {
    const std::string path = "U:\\saves\\slot" + std::to_string(i) + ".dat";
    const std::string_view view = path;
    files.Note(i + 1, kNtOpenFile, open, &view);
  }
  EXPECT_EQ(files.rows().size(), files.limits().max_rows);
  EXPECT_EQ(files.handles().paths().size(), book.max_paths);
  EXPECT_EQ(files.more_paths(), book.max_paths - files.limits().max_rows);
  EXPECT_EQ(files.paths_not_kept(), 5000u);
  EXPECT_LE(files.handles().paths().text_bytes(), book.max_text_bytes);

  // The last open's path was not kept: the handle it returns is bound to it
  // all the same, and does not go to the next open's path.
  EXPECT_EQ(files.Note(named + 1, kNtReadFile, ReadArgs(0xA8, 1), nullptr), FileRef{});
  EXPECT_EQ(files.handles().StateOf(0xA8), HandleState::kBoundUnkept);
  const std::string_view first = "U:\\saves\\slot0.dat";
  EXPECT_EQ(files.Note(named + 2, kNtOpenFile, open, &first), (FileRef{0, false}));
  EXPECT_EQ(files.Note(named + 3, kNtReadFile, ReadArgs(0xA8, 1), nullptr), FileRef{});
  EXPECT_EQ(files.Note(named + 4, kNtReadFile, ReadArgs(0xAC, 1), nullptr), (FileRef{0, true}));
}

TEST(FileActivity, HugePathsAreNotKeptAndTheirTextStaysBounded) {
  FileActivity files;
  const PathBookLimits& book = files.limits().handles.paths;
  // A path one byte too long is not kept, not even cut.
  const std::string too_long(book.max_path_bytes + 1, 'x');
  const std::string_view too_long_view = too_long;
  EXPECT_EQ(files.Note(1, kNtOpenFile, OpenArgs(1, 1), &too_long_view), FileRef{});
  EXPECT_EQ(files.handles().paths().size(), 0u);
  files.Note(2, kNtReadFile, ReadArgs(0xA8, 1), nullptr);
  EXPECT_EQ(files.handles().StateOf(0xA8), HandleState::kBoundUnkept);
  // Paths of the longest length kept fill the text's bound, then no more are kept.
  for (uint32_t i = 0; i < 2000; ++i) {
    std::string path(book.max_path_bytes, 'p');
    path.replace(0, 8, std::to_string(10000000 + i));
    const std::string_view view = path;
    files.Note(3 + i, kNtQueryFullAttributesFile, Words({0xD004FE20, 0}).data(), &view);
  }
  EXPECT_LE(files.handles().paths().text_bytes(), book.max_text_bytes);
  EXPECT_EQ(files.handles().paths().size(), book.max_text_bytes / book.max_path_bytes);
  EXPECT_GT(files.paths_not_kept(), 0u);
}

TEST(FileActivity, ManyHandlesStayWithinTheirBounds) {
  FileActivity files;
  const std::string_view path = "D:\\data.bin";
  files.Note(1, kNtOpenFile, OpenArgs(1, 1), &path);
  files.Note(2, kNtReadFile, ReadArgs(0x10, 1), nullptr);  // bound to D:\data.bin
  const uint32_t max_values = files.limits().handles.max_values;
  for (uint32_t i = 0; i < max_values + 100; ++i) {
    files.Note(3 + i, kNtReadFile, ReadArgs(0x1000 + i * 4, 1), nullptr);
  }
  EXPECT_TRUE(files.handles().saturated());
  EXPECT_LE(files.handles().known_values(), max_values);
  EXPECT_EQ(files.unbound().size(), files.limits().max_unbound);
  EXPECT_EQ(files.unbound_left_out(), max_values + 100 - files.limits().max_unbound);
  // Once saturated, nothing new is bound, and what was bound stays bound.
  files.Note(max_values + 200, kNtOpenFile, OpenArgs(1, 1), &path);
  EXPECT_EQ(files.Note(max_values + 201, kNtReadFile, ReadArgs(0x0C, 1), nullptr), FileRef{});
  EXPECT_EQ(files.Note(max_values + 202, kNtReadFile, ReadArgs(0x10, 1), nullptr),
            (FileRef{0, true}));
}

#ifdef CALLSIFT_MEASURES_HEAP
size_t HeapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}
#endif

// Fills every bound at once: new paths, each opened and used through a new
// handle by every call that uses one, with new masks. Past the bounds, more
// of the same takes no more memory, and what the bounds allow stays under a
// figure measured once (about 20 MiB with paths of 100 bytes).
TEST(FileActivity, MemoryStopsGrowingOnceTheBoundsAreReached) {
#ifdef CALLSIFT_MEASURES_HEAP
  const size_t start = HeapInUse();
  size_t filled = 0;
  {
    FileActivity files;
    uint64_t record = 0;
    uint32_t handle = 0x100;
    const auto feed = [&](uint32_t from, uint32_t to) {
      for (uint32_t i = from; i < to; ++i, handle += 4) {
        std::string path = "U:\\saves\\slot" + std::to_string(i) + "\\";
        path.resize(100, 'x');
        const std::string_view view = path;
        files.Note(++record, kNtCreateFile, CreateArgs(i, i & 7, i % 6), &view);
        for (uint32_t ordinal = 1; ordinal <= kCallCount; ++ordinal) {
          const FileCallFacts& facts = FileCallFactsOf(ordinal);
          if (facts.role != FileCallRole::kUsesHandle) continue;
          std::vector<uint8_t> args(facts.param_bytes, 0);
          args[0] = static_cast<uint8_t>(handle);
          args[1] = static_cast<uint8_t>(handle >> 8);
          args[2] = static_cast<uint8_t>(handle >> 16);
          const std::string mask = "*." + std::to_string(i % 40);
          const std::string_view mask_view = mask;
          files.Note(++record, ordinal, args, &mask_view);
        }
      }
    };
    feed(0, 80000);
    filled = HeapInUse();
    feed(80000, 160000);
    EXPECT_TRUE(files.handles().saturated());
    EXPECT_EQ(files.rows().size(), files.limits().max_rows);
    EXPECT_LT(HeapInUse(), filled + (size_t{256} << 10));
  }
  EXPECT_LT(filled - start, size_t{32} << 20);
#else
  GTEST_SKIP() << "the heap is measured through glibc's allocator";
#endif
}

TEST(FileActivity, RowsKeepBoundedListsOfHandlesMasksAndDispositions) {
  FileActivity files;
  const FileActivityLimits& limits = files.limits();
  const std::string_view path = "D:\\media";
  for (uint32_t i = 0; i < limits.max_handles_per_row + 3; ++i) {
    files.Note(1, kNtCreateFile, CreateArgs(1u << i, 1, i), &path);
    files.Note(2, kNtReadFile, ReadArgs(0x100 + 4 * i, 0x10), nullptr);
  }
  for (uint32_t i = 0; i < limits.max_masks_per_row + 4; ++i) {
    const std::string mask = "*." + std::to_string(i);
    const std::string_view view = mask;
    files.Note(3, kNtQueryDirectoryFile, DirectoryArgs(0x100, 0xD004FE10), &view);
  }
  const std::string huge_mask(limits.max_mask_bytes + 1, '*');
  const std::string_view huge_view = huge_mask;
  FileActivity other;
  other.Note(1, kNtOpenFile, OpenArgs(1, 1), &path);
  other.Note(2, kNtQueryDirectoryFile, DirectoryArgs(0x100, 0xD004FE10), &huge_view);
  EXPECT_TRUE(other.rows()[0].inferred.masks.empty());
  EXPECT_EQ(other.rows()[0].inferred.masks_left_out, 1u);

  const FileRow& row = files.rows()[0];
  EXPECT_EQ(row.inferred.handles.size(), limits.max_handles_per_row);
  EXPECT_EQ(row.inferred.handles_left_out, 3u);
  EXPECT_EQ(row.inferred.masks.size(), limits.max_masks_per_row);
  EXPECT_EQ(row.inferred.masks_left_out, 4u);
  EXPECT_EQ(row.dispositions.size(), limits.max_dispositions_per_row);
  EXPECT_EQ(row.access, (1u << (limits.max_handles_per_row + 3)) - 1);
  EXPECT_EQ(row.inferred.queries, limits.max_masks_per_row + 4);
  EXPECT_EQ(row.inferred.reads, limits.max_handles_per_row + 3);
}

// Argument byte counts of every size up to past the longest file call, for
// every call the view reads, each in a buffer of exactly that size: nothing
// is read beyond it (the sanitizer tree checks), and a slot the bytes do not
// hold is not read.
TEST(FileActivity, ShortAndOddArgumentBytesAreNeverReadBeyond) {
  const std::string_view text = "X:\\file";
  for (uint32_t ordinal = 0; ordinal <= kCallCount + 1; ++ordinal) {
    if (ordinal != 0 && ordinal <= kCallCount &&
        FileCallFactsOf(ordinal).role == FileCallRole::kNone) {
      continue;
    }
    for (size_t size = 0; size <= 48; ++size) {
      FileActivity files;
      const std::string_view open_path = "X:\\open";
      files.Note(1, kNtOpenFile, OpenArgs(1, 1), &open_path);
      std::vector<uint8_t> args(size, 0xA8);
      for (const bool with_string : {false, true}) {
        files.Note(2, ordinal, args, with_string ? &text : nullptr);
      }
      const FileCallFacts& facts = FileCallFactsOf(ordinal);
      if (facts.role == FileCallRole::kUsesHandle && !ShapeOfCall(ordinal).one_raw_dump &&
          size < 4) {
        EXPECT_TRUE(files.handles().open_pending()) << ordinal << " " << size;
      }
    }
  }
  // A read whose bytes hold its handle but not its Length is bound, and
  // counts no bytes.
  FileActivity files;
  const std::string_view path = "X:\\open";
  files.Note(1, kNtOpenFile, OpenArgs(1, 1), &path);
  const std::vector<uint8_t> short_read = {0xA8, 0, 0, 0, 0xFF, 0xFF};
  EXPECT_EQ(files.Note(2, kNtReadFile, short_read, nullptr), (FileRef{0, true}));
  EXPECT_EQ(files.rows()[0].inferred.reads, 1u);
  EXPECT_EQ(files.rows()[0].inferred.read_bytes, 0u);
}

TEST(RecordFileFacts, GathersTheFirstStringUpToItsBound) {
  RecordFileFacts facts(10);
  const std::vector<uint8_t> payload = Words({0xF4, 0xD004FE30, 1, 0xD004FE20, 0, 1, 0}).data();
  RecordFrame frame;
  frame.ordinal = kNtOpenFile;
  frame.payload = payload;
  ASSERT_TRUE(facts.Begin(frame));
  EXPECT_EQ(facts.args().size(), payload.size() - 4);
  EXPECT_EQ(facts.first_string(), nullptr);
  facts.BeginString();
  facts.StringPiece("123456");
  facts.StringPiece("7890abcdef");
  facts.StringPiece("ghij");
  facts.EndString();
  facts.String("second");  // only the first string counts
  ASSERT_NE(facts.first_string(), nullptr);
  EXPECT_EQ(*facts.first_string(), "1234567890");

  // A new record forgets the last one's string; a call that is no file call
  // gathers nothing.
  frame.ordinal = kNtSetEvent;
  EXPECT_FALSE(facts.Begin(frame));
  facts.String("ignored");
  EXPECT_EQ(facts.first_string(), nullptr);
  EXPECT_EQ(facts.args().size(), 0u);
  // A payload too short for its leading word has no argument bytes.
  const std::vector<uint8_t> short_payload = {1, 2, 3};
  frame.ordinal = kNtReadFile;
  frame.payload = short_payload;
  ASSERT_TRUE(facts.Begin(frame));
  EXPECT_EQ(facts.args().size(), 0u);
}

// Through the walk: a path told in pieces (a string block too long to be
// held) is gathered only up to its bound, and is not kept; a record too long
// to be held still binds its handle from its first bytes.
TEST(FileActivity, LongStringsAndLongRecordsThroughTheWalk) {
  const std::string long_path(kLongestHeldRun + 100, 'L');
  LogBuilder builder;
  builder.Record(1, 2, kNtOpenFile, 0xF4, Bytes().Append(OpenArgs(0x80100000, 1)));
  builder.ObjectAttributesBlocks(0xD004FE18, 0x0003C200, long_path);
  Bytes long_read = Bytes().Append(ReadArgs(0xA8, 0x20));
  long_read.Append(std::vector<uint8_t>(kLongestHeldRun, 0));
  builder.Record(1, 2, kNtReadFile, 0xF4, long_read);
  builder.Record(1, 2, kNtOpenFile, 0xF4, Bytes().Append(OpenArgs(0x80100000, 1)));
  builder.ObjectAttributesBlocks(0xD004FE18, 0x0003C200, "C:\\short");
  builder.Record(1, 2, kNtReadFile, 0xF4, long_read);
  builder.Record(1, 2, kNtReadFile, 0xF4, Bytes().Append(ReadArgs(0xAC, 0x20)));
  FileActivity files;
  const LoopResult result = FillFrom(builder.bytes(), files);
  ASSERT_EQ(result.end, LoopEnd::kEndOfLog);
  ASSERT_EQ(result.records, 5u);
  EXPECT_EQ(files.paths_not_kept(), 1u);
  EXPECT_EQ(PathsOf(files), std::vector<std::string>{"C:\\short"});
  // 0xA8 went to the long path, and stays with it.
  EXPECT_EQ(files.handles().StateOf(0xA8), HandleState::kBoundUnkept);
  EXPECT_EQ(files.rows()[0].inferred.handles, std::vector<uint32_t>{0xAC});
  EXPECT_EQ(files.rows()[0].inferred.read_bytes, 0x20u);
}

}  // namespace
}  // namespace callsift
