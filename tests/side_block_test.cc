/*
 * Checks how argument pointers are followed into side blocks, the blocks that follow a record and
 * hold the structures and characters behind its pointers. Blocks are read depth first: a
 * structure, then the blocks of its own pointers. Three walks must agree on the text and consume
 * exactly the same bytes: RenderArgs in normal and strings-only modes, and WalkArgumentStrings,
 * which follows a SideBlockPlan computed from the descriptors. A cut or lying log must end the
 * walk with log_ended set.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "bench_log.h"
#include "call_ordinals.h"
#include "decode/arg_walk.h"
#include "decode/record_walk.h"
#include "every_call_log.h"
#include "tables/call_catalogue.h"
#include "tables/value_tables.h"
#include "test_support.h"

namespace callsift {
namespace {

constexpr ArgDescriptor kMask[] = {{"pFileMask", ArgString}};
constexpr ArgDescriptor kAttributes[] = {{"pObjectAttributes", ArgObjectAttributes}};

// The strings that the walk for an output taking nothing else finds behind
// the arguments, each in braces as the strings-only text shows it.
WalkOutput StringsBehind(std::span<const ArgDescriptor> descriptors, const Bytes& args,
                         const LogBuilder& side_blocks) {
  // An output that only takes strings: each one found is appended in braces, matching the
  // strings-only text.
  struct Strings : NullOutput {
    void String(std::string_view text) { found.append("{\"").append(text).append("\"}"); }
    std::string found;
  } strings;
  MemorySource source(side_blocks.bytes());
  // A 3-byte buffer forces a refill inside almost every block.
  LogReader log(source, 3);
  BlockBuffers blocks;
  WalkState state{log, blocks};
  WalkArgumentStrings(state, strings, SideBlockPlanOf(descriptors), args.data());
  WalkOutput output;
  output.text = strings.found;
  output.log_ended = state.log_ended;
  // The reader's offset after the walk is how many side-block bytes it consumed.
  output.side_bytes_read = static_cast<size_t>(log.offset());
  return output;
}

// One argument list with its bytes, the side blocks behind it, and the expected text in normal and
// strings-only modes.
struct BlockCase {
  const char* name;
  std::span<const ArgDescriptor> list;
  Bytes args;
  LogBuilder blocks;
  const char* text;
  const char* strings_only_text;
};

TEST(SideBlockTest, BlocksAreReadDepthFirstAndShownInBraces) {
  const BlockCase cases[] = {
      {"object attributes, counted string and characters", kAttributes, Words({0x0012FE50}),
       LogBuilder().ObjectAttributesBlocks(0x0012FE48, 0x00011000, "\\??\\D:\\x"),
       "pObjectAttributes=0x0012FE50{RootDirectory=0x00000000,ObjectName=0x0012FE48{Length="
       "0x0008,MaximumLength=0x0009,Buffer=0x00011000{\"\\??\\D:\\x\"}},Attributes=0x00000040("
       "OBJ_CASE_INSENSITIVE)}",
       "{\"\\??\\D:\\x\"}"},
      {"zero object attributes pointer",
       kAttributes,
       Words({0}),
       {},
       "pObjectAttributes=0x00000000",
       ""},
      {"zero object name", kAttributes, Words({0x100}), LogBuilder().SideBlock(Words({0, 0, 0x40})),
       "pObjectAttributes=0x00000100{RootDirectory=0x00000000,ObjectName=0x00000000,"
       "Attributes=0x00000040(OBJ_CASE_INSENSITIVE)}",
       ""},
      {"zero buffer", kMask, Words({0x0012FE00}), LogBuilder().SideBlock(Words({0, 0})),
       "pFileMask=0x0012FE00{Length=0x0000,MaximumLength=0x0000,Buffer=0x00000000}", ""},
      {"mask", kMask, Words({0x0012FE00}), LogBuilder().CountedStringBlocks(0x00013000, "*.*"),
       "pFileMask=0x0012FE00{Length=0x0003,MaximumLength=0x0004,Buffer=0x00013000{\"*.*\"}}",
       "{\"*.*\"}"},
      {"empty string", kMask, Words({0x0012FE00}), LogBuilder().CountedStringBlocks(0x1000, ""),
       "pFileMask=0x0012FE00{Length=0x0000,MaximumLength=0x0001,Buffer=0x00001000{\"\"}}",
       "{\"\"}"},
      {"text stops at the first NUL", kMask, Words({1}),
       LogBuilder()
           .SideBlock(Bytes().U16(3).U16(4).U32(0x00001000))
           .SideBlock(Bytes().Text("a\"b").U8(0).Text("zz")),
       "pFileMask=0x00000001{Length=0x0003,MaximumLength=0x0004,Buffer=0x00001000{\"a\"b\"}}",
       "{\"a\"b\"}"},
      {"lengths do not limit the text", kMask, Words({1}),
       LogBuilder()
           .SideBlock(Bytes().U16(3).U16(4).U32(0x00013000))
           .SideBlock(Bytes().Text("abcdef")),
       "pFileMask=0x00000001{Length=0x0003,MaximumLength=0x0004,Buffer=0x00013000{\"abcdef\"}}",
       "{\"abcdef\"}"},
      {"control characters and high bytes are copied", kMask, Words({1}),
       LogBuilder().CountedStringBlocks(2, "a\tb\xE9"),
       "pFileMask=0x00000001{Length=0x0004,MaximumLength=0x0005,Buffer=0x00000002{\"a\tb\xE9\"}}",
       "{\"a\tb\xE9\"}"},
      {"extra bytes inside a structure", kAttributes, Words({1}),
       LogBuilder().SideBlock(Words({0, 0, 0x40, 0xDEADBEEF})),
       "pObjectAttributes=0x00000001{RootDirectory=0x00000000,ObjectName=0x00000000,"
       "Attributes=0x00000040(OBJ_CASE_INSENSITIVE),UnknownArgs=EFBEADDE }",
       ""},
      // A structure block shorter than its structure: the fields that fit,
      // then the rest as UnknownArgs, inside the braces.
      {"short structure block", kAttributes, Words({1}),
       LogBuilder().SideBlock(Bytes().U32(0xA8).U16(0x1234)),
       "pObjectAttributes=0x00000001{RootDirectory=0x000000A8,UnknownArgs=3412}", ""},
      {"empty structure block", kAttributes, Words({1}), LogBuilder().SideBlock({}),
       "pObjectAttributes=0x00000001{}", ""},
      // Short of its Buffer field: no character block follows it.
      {"short counted string block", kMask, Words({1}),
       LogBuilder().SideBlock(Bytes().U16(3).U16(4).U16(0x1000)),
       "pFileMask=0x00000001{Length=0x0003,MaximumLength=0x0004,UnknownArgs=0010}", ""},
  };
  for (const BlockCase& c : cases) {
    const WalkOutput normal = RenderArgs(c.list, c.args, c.blocks);
    EXPECT_EQ(normal.text, c.text) << c.name;
    const WalkOutput strings_only = RenderArgs(c.list, c.args, c.blocks, true);
    EXPECT_EQ(strings_only.text, c.strings_only_text) << c.name;
    // string_seen is set exactly when some string was found behind the arguments.
    EXPECT_EQ(strings_only.string_seen, std::string(c.strings_only_text) != "") << c.name;
    // Both modes consume every block and nothing more.
    EXPECT_EQ(normal.side_bytes_read, c.blocks.bytes().size()) << c.name;
    EXPECT_EQ(strings_only.side_bytes_read, c.blocks.bytes().size()) << c.name;
    EXPECT_FALSE(normal.log_ended) << c.name;
    // So does the walk that looks for strings alone, and finds the same.
    const WalkOutput strings = StringsBehind(c.list, c.args, c.blocks);
    EXPECT_EQ(strings.text, c.strings_only_text) << c.name;
    EXPECT_EQ(strings.side_bytes_read, c.blocks.bytes().size()) << c.name;
    EXPECT_FALSE(strings.log_ended) << c.name;
  }
}

TEST(SideBlockTest, ALogEndingInsideABlockStopsTheWalk) {
  const LogBuilder whole = LogBuilder().ObjectAttributesBlocks(0x20, 0x40, "T:\\save.dat");
  // Cuts at every byte before the end, including 0, so the log ends inside each block's header and
  // body in turn.
  for (size_t cut = 0; cut < whole.bytes().size(); ++cut) {
    LogBuilder partial;
    partial.Append(Bytes().Append(std::vector<uint8_t>(
        whole.bytes().begin(), whole.bytes().begin() + static_cast<ptrdiff_t>(cut))));
    for (bool strings_only : {false, true}) {
      const WalkOutput output = RenderArgs(kAttributes, Words({1}), partial, strings_only);
      EXPECT_TRUE(output.log_ended) << cut;
      // No partial name is shown, whatever the cut.
      EXPECT_EQ(output.text.find("save"), std::string::npos) << cut;
    }
    const WalkOutput strings = StringsBehind(kAttributes, Words({1}), partial);
    EXPECT_TRUE(strings.log_ended) << cut;
    EXPECT_EQ(strings.text, "") << cut;
  }
}

TEST(SideBlockTest, AHugeClaimedLengthAllocatesOnlyWhatArrives) {
  for (uint32_t length : {0xFFFFFFFFu, 0x7FFFFFFFu}) {
    // The block claims a huge length but holds only 8 bytes; the walk must end at the 12 bytes
    // present without reserving the claimed size.
    const WalkOutput output =
        RenderArgs(kMask, Words({1}), LogBuilder().SideBlockWithLength(length, Words({1, 2})));
    EXPECT_TRUE(output.log_ended);
    EXPECT_EQ(output.side_bytes_read, 12u);
  }
}

TEST(SideBlockTest, APlanHoldsThePointersAWalkCanReach) {
  constexpr ArgDescriptor kMixed[] = {
      {"a", ArgUshort},           {"b", ArgByte}, {"c", ArgString},      {"d", ArgAccessMask},
      {"e", ArgObjectAttributes}, {"f", ArgRaw},  {"g", ArgStringBuffer}};
  // The plan is built at compile time, so static_assert can check it.
  constexpr SideBlockPlan kPlan = SideBlockPlanOf(kMixed);
  // Offsets count the widths before them; nothing behind the raw dump.
  static_assert(kPlan.complete && kPlan.count == 2);
  static_assert(kPlan.args[0].offset == 3 && kPlan.args[0].type == ArgString);
  static_assert(kPlan.args[1].offset == 11 && kPlan.args[1].type == ArgObjectAttributes);
  constexpr ArgDescriptor kMany[] = {
      {"", ArgString}, {"", ArgString}, {"", ArgString}, {"", ArgString}, {"", ArgString}};
  // Five string pointers are more than a plan holds, so it is marked incomplete.
  static_assert(!SideBlockPlanOf(kMany).complete);
  // The reachable pointers of a list whose bytes stop short: a walk reads
  // the blocks of those whose four bytes are there.
  const LogBuilder blocks = LogBuilder().CountedStringBlocks(0x1000, "one");
  // 15 bytes: ushort, byte, a string pointer of 1 at offset 3, then access mask and object
  // attributes pointers of 0.
  const std::vector<uint8_t> full = Bytes().U16(0).U8(0).U32(1).U32(0).U32(0).data();
  for (size_t size = 0; size <= full.size(); ++size) {
    const Bytes args = Bytes().Append(
        std::vector<uint8_t>(full.begin(), full.begin() + static_cast<ptrdiff_t>(size)));
    // Only when the string pointer's four bytes (offsets 3 to 6) are present is its block read;
    // the zero attributes pointer never adds one.
    const WalkOutput strings = StringsBehind(kMixed, args, size >= 7 ? blocks : LogBuilder());
    EXPECT_EQ(strings.text, size >= 7 ? "{\"one\"}" : "") << size;
    EXPECT_FALSE(strings.log_ended) << size;
  }
}

// Every record told, where it lay and the strings behind it.
template <bool kStringsOnly>
struct RecordStrings : NullOutput {
  // Picks the strings-only walk when true, as the static_assert below checks through
  // StringsOnlyOutput.
  static constexpr bool kTakesStringsOnly = kStringsOnly;
  struct Told {
    uint64_t offset;
    uint32_t ordinal;
    std::vector<std::string> strings;
    bool operator==(const Told&) const = default;
  };
  // Each record opens an entry, its strings go into the latest entry, and a record the loop drops
  // takes its entry back out.
  void BeginRecord(const RecordFrame& frame) { told.push_back({frame.offset, frame.ordinal, {}}); }
  void String(std::string_view text) { told.back().strings.emplace_back(text); }
  void DropRecord() { told.pop_back(); }
  std::vector<Told> told;
};
static_assert(StringsOnlyOutput<RecordStrings<true>> && !StringsOnlyOutput<RecordStrings<false>>);

struct LoopRun {
  std::vector<RecordStrings<true>::Told> told;
  LoopResult result;
  uint64_t offset;  // where the reader stopped
};

template <bool kStringsOnly>
LoopRun RunLoop(const std::vector<uint8_t>& bytes, const CallFilter& calls) {
  MemorySource source(bytes);
  // An odd 61-byte buffer makes blocks and strings fall across refills.
  LogReader log(source, 61);  // blocks and strings fall across refills
  RecordStrings<kStringsOnly> out;
  LoopOptions options;
  options.calls = calls;
  // With the fast path off, every record goes through the argument walk being compared.
  options.fast_path = false;
  LoopRun run;
  run.result = RunRecordLoop(log, out, options);
  run.offset = log.offset();
  // Copied into one plain type so that both template instantiations can be compared.
  for (auto& told : out.told) run.told.push_back({told.offset, told.ordinal, told.strings});
  return run;
}

// The walk for strings alone reads a log as the full walk does: the same
// records, the same strings, the same end, cut anywhere; and records that a
// call filter hides are passed over in step with the rest.
TEST(SideBlockTest, TheWalkForStringsAloneReadsALogAsTheFullWalkDoes) {
  std::vector<uint8_t> mixed;
  BenchLogGenerator(BenchProfile::kMixed, 5).AppendRecords(size_t{96} << 10, mixed);
  const std::vector<uint8_t> every_call = BuildEveryCallLog();
  const uint32_t file_calls[] = {kNtCreateFile, kNtOpenFile, kNtQueryDirectoryFile};
  const CallFilter filters[] = {CallFilter{}, CallFilter::AllBut(file_calls),
                                CallFilter::Only(file_calls)};
  const std::vector<uint8_t>* const logs[] = {&mixed, &every_call};
  for (const std::vector<uint8_t>* log : logs) {
    // The unfiltered full walk is the reference for each filter.
    const LoopRun whole = RunLoop<false>(*log, CallFilter{});
    size_t strings = 0;
    for (const auto& told : whole.told) strings += told.strings.size();
    // At least 10 strings, so agreeing on strings is not trivially true.
    EXPECT_GE(strings, 10u);
    for (size_t f = 0; f < std::size(filters); ++f) {
      const LoopRun full = RunLoop<false>(*log, filters[f]);
      const LoopRun alone = RunLoop<true>(*log, filters[f]);
      EXPECT_TRUE(alone.told == full.told) << f;
      EXPECT_EQ(alone.result.end, full.result.end) << f;
      EXPECT_EQ(alone.result.records, full.result.records) << f;
      EXPECT_EQ(alone.offset, full.offset) << f;
      // The records a filter shows are those of the unfiltered walk.
      std::vector<RecordStrings<true>::Told> shown;
      for (const auto& told : whole.told) {
        if (filters[f].Shows(told.ordinal)) shown.push_back(told);
      }
      // Filtering must neither lose nor add records compared with filtering the unfiltered result
      // by hand.
      EXPECT_TRUE(alone.told == shown) << f;
    }
  }
  // Cut at every byte of a stretch from a record with strings on.
  const LoopRun whole = RunLoop<false>(mixed, CallFilter{});
  // A record with strings in the log's second half, so each cut falls within or after such a
  // record.
  const auto with_strings = std::find_if(
      whole.told.begin(), whole.told.end(),
      [&](const auto& told) { return told.offset >= mixed.size() / 2 && !told.strings.empty(); });
  ASSERT_NE(with_strings, whole.told.end());
  const size_t from = static_cast<size_t>(with_strings->offset);
  for (size_t cut = from; cut < from + 600; ++cut) {
    const std::vector<uint8_t> partial(mixed.begin(), mixed.begin() + static_cast<ptrdiff_t>(cut));
    const LoopRun full = RunLoop<false>(partial, CallFilter{});
    const LoopRun alone = RunLoop<true>(partial, CallFilter{});
    ASSERT_TRUE(alone.told == full.told) << cut;
    ASSERT_EQ(alone.result.end, full.result.end) << cut;
    // record_offset tells where the last record began; both walks must stop at the same place on
    // every cut.
    ASSERT_EQ(alone.result.record_offset, full.result.record_offset) << cut;
    ASSERT_EQ(alone.offset, full.offset) << cut;
  }
}

}  // namespace
}  // namespace callsift
