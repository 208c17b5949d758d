// Properties of the comparison on pairs of generated logs made by known
// edits: the walk over the operations meets every record once and rebuilds
// NEW from OLD; the records reported deleted or inserted are never more
// than the edits made within the bounds, nor over many pairs past them; and
// the keys put through edit scripts grow with the records, however far
// apart the logs are.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "call_ordinals.h"
#include "diff/log_comparison.h"
#include "diff_test_logs.h"
#include "diff_walk_check.h"

namespace callsift::diff {
namespace {

// Drawn from a few calls and values, so that records often match by chance
// and the alignment has choices to make.
TestRecord RandomRecord(std::mt19937& random) {
  static const char* const kPaths[] = {"T:\\a.dat", "T:\\b.dat", "D:\\default.xbe"};
  switch (random() % 4) {
    case 0:
      return Allocate(static_cast<uint32_t>(random() % 6));
    case 1:
      return Close(0xA0 + static_cast<uint32_t>(random() % 3));
    case 2:
      return ReadFile(0xAC, static_cast<uint32_t>(random()), 0x100 * (random() % 3));
    default:
      return CreateFile(kPaths[random() % 3]);
  }
}

struct EditedPair {
  std::vector<uint8_t> old_log;
  std::vector<uint8_t> new_log;
  size_t edits = 0;  // records deleted plus records inserted to make NEW
};

EditedPair MakePair(std::mt19937& random, size_t records, size_t edit_count) {
  std::vector<TestRecord> old_records;
  for (size_t i = 0; i < records; ++i) old_records.push_back(RandomRecord(random));
  std::vector<TestRecord> new_records = old_records;
  EditedPair pair;
  for (size_t e = 0; e < edit_count; ++e) {
    const size_t at = random() % (new_records.size() + 1);
    const unsigned kind = random() % 3;
    if (kind == 0 && at < new_records.size()) {
      new_records.erase(new_records.begin() + static_cast<ptrdiff_t>(at));
      pair.edits += 1;
    } else if (kind == 1 || at == new_records.size()) {
      new_records.insert(new_records.begin() + static_cast<ptrdiff_t>(at), RandomRecord(random));
      pair.edits += 1;
    } else {
      new_records[at] = RandomRecord(random);  // a deletion and an insertion
      pair.edits += 2;
    }
  }
  pair.old_log = BuildTestLog(old_records, /*numbered=*/false);
  pair.new_log = BuildTestLog(new_records, /*numbered=*/false);
  return pair;
}

WalkCheck Compare(const EditedPair& pair, const CompareRules& mode, const AlignBounds& bounds,
                  ComparisonResult& result, const AlignChoices& choices = {}) {
  SourceOptions options;
  options.handles = mode.handles;
  options.pointers = mode.pointers;
  WalkCheck check(KeysOfLog(pair.old_log, options, mode), KeysOfLog(pair.new_log, options, mode),
                  mode);
  MemorySource old_bytes(pair.old_log);
  MemorySource new_bytes(pair.new_log);
  RecordSource old_log(old_bytes, options);
  RecordSource new_log(new_bytes, options);
  result = CompareLogs(old_log, new_log, mode, check, bounds, choices);
  check.Finish();
  return check;
}

TEST(DiffPropertyTest, WithinTheBoundsNoMoreEditsThanWereMade) {
  std::mt19937 random(2024);
  for (int round = 0; round < 150; ++round) {
    const EditedPair pair = MakePair(random, 1 + random() % 300, random() % 12);
    for (const CompareMode mode :
         {CompareMode::kValues, CompareMode::kExact, CompareMode::kCalls}) {
      SCOPED_TRACE("round " + std::to_string(round) + ", mode " +
                   std::to_string(static_cast<int>(mode)));
      ComparisonResult result;
      const WalkCheck check = Compare(pair, mode, AlignBounds{}, result);
      EXPECT_EQ(check.problem(), "");
      EXPECT_FALSE(check.window_cut());
      EXPECT_LE(check.deleted() + check.inserted(), pair.edits);
      EXPECT_EQ(result.differ, check.deleted() + check.inserted() > 0);
    }
    // Folded, or anchored on unique records: records drawn from so few
    // often repeat by chance, and an edit inside a repetition may break a
    // fold into other blocks, so only the walk is checked here (loop counts
    // edited are bounded below).
    for (const AlignChoices choices :
         {AlignChoices{true, Anchor::kNone}, AlignChoices{false, Anchor::kUnique},
          AlignChoices{true, Anchor::kUnique}}) {
      SCOPED_TRACE("round " + std::to_string(round) + ", folded or anchored");
      ComparisonResult result;
      const WalkCheck check = Compare(pair, CompareMode::kValues, AlignBounds{}, result, choices);
      EXPECT_EQ(check.problem(), "");
      EXPECT_EQ(result.differ, check.deleted() + check.inserted() > 0);
    }
    // Handles and pointers named by order or file: an edit may rename the
    // values after it (a deleted NtClose), so the edits reported are not
    // bounded by those made; the walk still meets every record once.
    for (const CompareRules rules :
         {CompareRules(CompareMode::kValues, ValueRule::kFile, ValueRule::kOrder),
          CompareRules(CompareMode::kExact, ValueRule::kOrder, ValueRule::kMask)}) {
      SCOPED_TRACE("round " + std::to_string(round) + ", named values");
      ComparisonResult result;
      const WalkCheck check = Compare(pair, rules, AlignBounds{}, result);
      EXPECT_EQ(check.problem(), "");
      EXPECT_EQ(result.differ, check.deleted() + check.inserted() > 0);
    }
  }
}

// A log whose every handle value is renumbered, one to one, opens and uses
// the same files: equal with handles named by file or order, and different
// by value wherever a handle is used.
TEST(DiffPropertyTest, RenumberedHandlesAgreeByFileAndOrder) {
  std::mt19937 random(31);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<TestRecord> old_records;
    for (size_t i = 0; i < 1 + random() % 200; ++i) old_records.push_back(RandomRecord(random));
    std::vector<TestRecord> new_records = old_records;
    bool uses_handle = false;
    for (TestRecord& record : new_records) {
      if (record.ordinal == kNtReadFile || record.ordinal == kNtClose) {
        record.words[0] = record.words[0] * 3 + 0x1000;
        uses_handle = true;
      }
    }
    EditedPair pair;
    pair.old_log = BuildTestLog(old_records, /*numbered=*/false);
    pair.new_log = BuildTestLog(new_records, /*numbered=*/false);
    for (const ValueRule handles : {ValueRule::kFile, ValueRule::kOrder, ValueRule::kExact}) {
      ComparisonResult result;
      const WalkCheck check =
          Compare(pair, CompareRules(CompareMode::kValues, handles, ValueRule::kMask),
                  AlignBounds{}, result);
      EXPECT_EQ(check.problem(), "");
      EXPECT_EQ(result.differ, handles == ValueRule::kExact && uses_handle)
          << "handles rule " << static_cast<int>(handles);
    }
  }
}

// A block of records moved elsewhere: reported as moved (both ends), and
// never as more edits than the block's deletion and insertion.
TEST(DiffPropertyTest, MovedBlocksAreFoundAndCostNoMore) {
  std::mt19937 random(5);
  size_t found = 0;
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<TestRecord> old_records;
    // Distinct records, so that the block has one place to go.
    const size_t count = 20 + random() % 200;
    for (size_t i = 0; i < count; ++i) old_records.push_back(Allocate(static_cast<uint32_t>(i)));
    const size_t length = 3 + random() % 6;
    const size_t from = random() % (count - length);
    std::vector<TestRecord> new_records = old_records;
    std::vector<TestRecord> block(new_records.begin() + static_cast<ptrdiff_t>(from),
                                  new_records.begin() + static_cast<ptrdiff_t>(from + length));
    new_records.erase(new_records.begin() + static_cast<ptrdiff_t>(from),
                      new_records.begin() + static_cast<ptrdiff_t>(from + length));
    const size_t to = random() % (new_records.size() + 1);
    new_records.insert(new_records.begin() + static_cast<ptrdiff_t>(to), block.begin(),
                       block.end());
    EditedPair pair;
    pair.old_log = BuildTestLog(old_records, /*numbered=*/false);
    pair.new_log = BuildTestLog(new_records, /*numbered=*/false);
    pair.edits = 2 * length;
    ComparisonResult result;
    const WalkCheck check = Compare(pair, CompareMode::kValues, AlignBounds{}, result);
    EXPECT_EQ(check.problem(), "");
    EXPECT_LE(check.deleted() + check.inserted(), pair.edits);
    EXPECT_EQ(check.moved_deleted(), check.moved_inserted());
    // Past more records than its length, moving the block itself is the
    // one shortest script.
    const size_t passed = to > from ? to - from : from - to;
    if (passed > length) {
      EXPECT_EQ(check.moved_deleted(), length) << "passed " << passed;
    }
    found += check.moved_deleted() > 0;
  }
  EXPECT_GT(found, 20u);
}

// Logs of distinct records and loops of 1 to 4 distinct records run 2 to 40
// times, edited by changing loop counts, deleting and inserting records or
// whole loops and moving blocks of records: folded, each loop whose count
// changed is one repeat, the differences shown (a record or a loop deleted
// or inserted, a count changed) are never more than the edits made, counted
// alike, and the walk, repeats included, meets every record once, also
// through cut windows. (Counted in records, a loop moved rather than the
// records around it may cost more: folding aligns the elements shown.)
TEST(DiffPropertyTest, LoopCountEditsFoldIntoRepeats) {
  std::mt19937 random(1234);
  uint32_t fresh = 0x10000;
  struct Piece {
    std::vector<TestRecord> body;
    size_t times = 1;  // 1 for a plain record
  };
  size_t repeats_seen = 0;
  for (int round = 0; round < 80; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<Piece> pieces;
    for (size_t p = 0; p < 5 + random() % 40; ++p) {
      Piece piece;
      const bool loop = random() % 3 == 0;
      for (size_t k = 0; k < (loop ? 1 + random() % 4 : 1); ++k) {
        piece.body.push_back(Allocate(fresh++));
      }
      piece.times = loop ? 2 + random() % 39 : 1;
      pieces.push_back(piece);
    }
    std::vector<Piece> edited = pieces;
    size_t edits = 0;
    size_t count_edits = 0;
    for (size_t e = 0; e < random() % 6; ++e) {
      const size_t at = random() % edited.size();
      switch (random() % 4) {
        case 0:
          if (edited[at].times > 1) {
            const size_t times = 2 + random() % 39;
            edits += times != edited[at].times;
            count_edits += times != edited[at].times;
            edited[at].times = times;
          }
          break;
        case 1:
          edits += 1;
          edited.erase(edited.begin() + static_cast<ptrdiff_t>(at));
          if (edited.empty()) {
            edited.push_back(Piece{{Allocate(fresh++)}, 1});
            edits += 1;
          }
          break;
        case 2:
          edited.insert(edited.begin() + static_cast<ptrdiff_t>(at), Piece{{Allocate(fresh++)}, 1});
          edits += 1;
          break;
        default: {
          // Three plain records moved elsewhere, when there are.
          if (at + 3 > edited.size()) break;
          bool plain = true;
          for (size_t k = at; k < at + 3; ++k) plain &= edited[k].times == 1;
          if (!plain) break;
          std::vector<Piece> block(edited.begin() + static_cast<ptrdiff_t>(at),
                                   edited.begin() + static_cast<ptrdiff_t>(at + 3));
          edited.erase(edited.begin() + static_cast<ptrdiff_t>(at),
                       edited.begin() + static_cast<ptrdiff_t>(at + 3));
          const size_t to = random() % (edited.size() + 1);
          edited.insert(edited.begin() + static_cast<ptrdiff_t>(to), block.begin(), block.end());
          edits += 6;
        }
      }
    }
    auto records_of = [](const std::vector<Piece>& of) {
      std::vector<TestRecord> records;
      for (const Piece& piece : of) {
        for (size_t t = 0; t < piece.times; ++t) {
          records.insert(records.end(), piece.body.begin(), piece.body.end());
        }
      }
      return records;
    };
    EditedPair pair;
    pair.old_log = BuildTestLog(records_of(pieces), /*numbered=*/false);
    pair.new_log = BuildTestLog(records_of(edited), /*numbered=*/false);
    pair.edits = edits;
    for (const Anchor anchor : {Anchor::kNone, Anchor::kUnique}) {
      ComparisonResult result;
      const WalkCheck check =
          Compare(pair, CompareMode::kValues, AlignBounds{}, result, AlignChoices{true, anchor});
      EXPECT_EQ(check.problem(), "");
      EXPECT_LE(check.differences(), pair.edits);
      if (anchor == Anchor::kNone) {
        EXPECT_GE(check.repeats(), count_edits);
        repeats_seen += check.repeats();
      }
    }
    AlignBounds tight;
    tight.window_records = 6;
    tight.max_cost = 2;
    tight.step_run = 2;
    ComparisonResult result;
    const WalkCheck cut =
        Compare(pair, CompareMode::kValues, tight, result, AlignChoices{true, Anchor::kNone});
    EXPECT_EQ(cut.problem(), "");
  }
  EXPECT_GT(repeats_seen, 20u);
}

// Windows of a few records and a small cost bound: alignments are cut
// short, and the walk must still meet every record once, in order. Where
// the logs are put back in step matters as well: a place off by one record
// still walks both logs whole but reports about twice the edits made, where
// the nearest run of matches reports fewer than were made (a random edit
// may undo another), cut or not.
TEST(DiffPropertyTest, CutAlignmentsStillWalkBothLogsWhole) {
  std::mt19937 random(77);
  AlignBounds tight;
  tight.window_records = 12;
  tight.max_cost = 3;
  tight.step_run = 2;
  size_t cut_rounds = 0;
  uint64_t made_in_cut_rounds = 0;
  uint64_t reported_in_cut_rounds = 0;
  for (int round = 0; round < 150; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const EditedPair pair = MakePair(random, random() % 120, random() % 40);
    ComparisonResult result;
    const WalkCheck check = Compare(pair, CompareMode::kValues, tight, result);
    EXPECT_EQ(check.problem(), "");
    if (check.window_cut()) {
      ++cut_rounds;
      made_in_cut_rounds += pair.edits;
      reported_in_cut_rounds += check.deleted() + check.inserted();
    }
  }
  EXPECT_GE(cut_rounds, 100u);
  EXPECT_LE(reported_in_cut_rounds, made_in_cut_rounds);
}

// Unrelated logs, far past the cost bound: cut short, but still whole.
TEST(DiffPropertyTest, UnrelatedLogsAreWalkedWhole) {
  std::mt19937 random(5);
  EditedPair pair = MakePair(random, 3000, 0);
  pair.new_log = MakePair(random, 2500, 0).old_log;
  AlignBounds bounds;
  bounds.window_records = 256;
  bounds.max_cost = 16;
  ComparisonResult result;
  const WalkCheck check = Compare(pair, CompareMode::kValues, bounds, result);
  EXPECT_EQ(check.problem(), "");
  EXPECT_TRUE(check.window_cut());
  EXPECT_TRUE(result.differ);
}

// Logs that differ all along, in blocks of 8 records the same and 8 changed:
// every window is past the cost bound. Each record is still met once, the
// changes are all that is reported, and no key goes through an edit script
// more than a few times (a window searched again after each step to the
// next run of matches would put every key through some 500 times).
TEST(DiffPropertyTest, LogsThatDifferAllAlongCostAFewScriptsARecord) {
  constexpr uint32_t kRecords = 16384;
  std::vector<TestRecord> old_records;
  std::vector<TestRecord> new_records;
  for (uint32_t i = 0; i < kRecords; ++i) {
    old_records.push_back(Allocate(i));
    new_records.push_back(Allocate(i / 8 % 2 == 0 ? i : i | 0x80000000));
  }
  EditedPair pair;
  pair.old_log = BuildTestLog(old_records, /*numbered=*/false);
  pair.new_log = BuildTestLog(new_records, /*numbered=*/false);
  pair.edits = kRecords;  // half the records, each deleted and inserted
  ComparisonResult result;
  const WalkCheck check = Compare(pair, CompareMode::kValues, AlignBounds{}, result);
  EXPECT_EQ(check.problem(), "");
  EXPECT_TRUE(check.window_cut());
  EXPECT_EQ(check.deleted() + check.inserted(), pair.edits);
  EXPECT_GT(result.scripted_keys, 0u);
  EXPECT_LE(result.scripted_keys, 4 * (2 * kRecords));
}

}  // namespace
}  // namespace callsift::diff
