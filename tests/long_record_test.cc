// Records whose payload or side block is too long to be held, really there
// in a sparse file or coming through a pipe: every output format and
// callsift-diff run in bounded memory, and write exactly what they write for
// a short record of the same shape, with the long run's text extended.
//
// The programs run as child processes; the peak of each one's resident
// memory is taken from the system when it ends, and its output is compared
// with the expected text as it arrives, never held.
#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <vector>

#include "decode/long_runs.h"
#include "diff/record_key.h"
#include "tables/call_catalogue.h"
#include "tables/call_prototypes.h"

namespace callsift {
namespace {

// callsift-diff hashes a long run as its pieces pass: the hash of the
// bytes told whole, wherever they are cut.
TEST(LongRecordTest, PieceHashIsTheHashOfTheBytesWhole) {
  std::vector<uint8_t> bytes(37);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 37 + 11);
  for (size_t size = 0; size <= bytes.size(); ++size) {
    const std::span<const uint8_t> whole(bytes.data(), size);
    for (size_t first = 0; first <= size; ++first) {
      for (size_t second = first; second <= size; ++second) {
        diff::PieceHash hash(size, 0xB17E5);
        hash.Add(whole.subspan(0, first));
        hash.Add(whole.subspan(first, second - first));
        hash.Add(whole.subspan(second));
        EXPECT_EQ(hash.Finish(), diff::HashBytes(bytes.data(), size, 0xB17E5))
            << size << " " << first << " " << second;
      }
    }
  }
}

// The head of a long payload holds every described argument and every
// fixed parameter, so that they are decoded from it as from a held one.
TEST(LongRecordTest, TheHeadHoldsEveryDescribedArgument) {
  for (uint32_t ordinal = 1; ordinal <= kCallCount; ++ordinal) {
    size_t described = 0;
    for (const ArgDescriptor& descriptor : LookUpCall(ordinal).descriptors) {
      described += ArgWidth(descriptor.type);
    }
    EXPECT_LE(4 + described, kLongRunHead) << ordinal;
    EXPECT_LE(4 + size_t{PrototypeOf(ordinal).param_bytes}, kLongRunHead) << ordinal;
  }
}

}  // namespace
}  // namespace callsift

#ifndef _WIN32

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "decode/long_runs.h"
#include "gtest/gtest.h"
#include "output/run_messages.h"
#include "tables/call_catalogue.h"
#include "tables/call_prototypes.h"
#include "test_support.h"

namespace callsift {
namespace {

// Under the sanitizers the programs' memory is the sanitizers' as much as
// their own, and a gibibyte takes minutes: the long runs there are shorter,
// still far past the longest held, and the bound on memory is not checked.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif
constexpr uint64_t kLongRun = kSanitized ? uint64_t{48} << 20 : uint64_t{1} << 30;
constexpr long kPeakBoundKb = 64 * 1024;

// Bytes in runs: each run's text `repeat` times over. A run of one zero
// byte is a hole in a sparse file.
struct ByteRun {
  std::string text;
  uint64_t repeat = 1;
};
using Plan = std::vector<ByteRun>;

uint64_t SizeOf(const Plan& plan) {
  uint64_t size = 0;
  for (const ByteRun& run : plan) size += run.text.size() * run.repeat;
  return size;
}

std::string Le32(uint32_t value) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(value >> (8 * i));
  return bytes;
}

std::string Header(uint32_t word1, uint32_t word2, uint32_t ordinal, uint32_t payload_length) {
  return Le32(word1) + Le32(word2) + Le32(ordinal) + Le32(payload_length);
}

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t wrote = ::write(fd, data, size);
    if (wrote <= 0) return false;
    data += wrote;
    size -= static_cast<size_t>(wrote);
  }
  return true;
}

// Writes the plan to `fd`, through a buffer of a run's text repeated.
bool WritePlan(int fd, const Plan& plan) {
  for (const ByteRun& run : plan) {
    const uint64_t per_buffer = std::max<uint64_t>(1, (1 << 16) / run.text.size());
    std::string buffer;
    for (uint64_t i = 0; i < std::min(run.repeat, per_buffer); ++i) buffer += run.text;
    for (uint64_t left = run.repeat; left > 0;) {
      const uint64_t take = std::min(left, per_buffer);
      if (!WriteAll(fd, buffer.data(), static_cast<size_t>(take * run.text.size()))) return false;
      left -= take;
    }
  }
  return true;
}

// A sparse file of the plan: its runs of zero bytes are holes.
std::string WriteSparse(const TempDir& dir, const std::string& name, const Plan& plan) {
  const std::string path = dir.path() + "/" + name;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  EXPECT_GE(fd, 0);
  for (const ByteRun& run : plan) {
    if (run.text == std::string(1, '\0')) {
      ::lseek(fd, static_cast<off_t>(run.repeat), SEEK_CUR);
    } else {
      WritePlan(fd, {run});
    }
  }
  EXPECT_EQ(::ftruncate(fd, static_cast<off_t>(SizeOf(plan))), 0);
  ::close(fd);
  return path;
}

// The expected output: `head`, `piece` `repeat` times, `tail`; compared
// with the output as it arrives.
struct Expected {
  std::string head;
  std::string piece;
  uint64_t repeat = 0;
  std::string tail;
  uint64_t size() const { return head.size() + piece.size() * repeat + tail.size(); }
};

class OutputCheck {
 public:
  // Captures the output when `expected` is null.
  explicit OutputCheck(const Expected* expected) : expected_(expected) {
    if (expected_ == nullptr || expected_->piece.empty()) return;
    // The piece repeated over more than a read, to compare runs of it at
    // any phase in one move.
    while (pieces_.size() < (size_t{1} << 16) + expected_->piece.size()) {
      pieces_ += expected_->piece;
    }
  }
  void Take(const char* data, size_t size) {
    if (expected_ == nullptr) {
      captured_.append(data, size);
    } else if (matched()) {
      Compare(data, size);
    }
    size_ += size;
  }
  uint64_t size() const { return size_; }
  bool matched() const { return first_mismatch_ == UINT64_MAX; }
  uint64_t first_mismatch() const { return first_mismatch_; }
  const std::string& captured() const { return captured_; }

 private:
  // Compares `size` bytes at output position size_ with the expected text,
  // a part (head, pieces, tail) at a time.
  void Compare(const char* data, size_t size) {
    const Expected& e = *expected_;
    const uint64_t pieces_end = e.head.size() + e.piece.size() * e.repeat;
    uint64_t at = size_;
    while (size > 0) {
      const char* want = nullptr;
      size_t take = 0;
      if (at < e.head.size()) {
        take = static_cast<size_t>(std::min<uint64_t>(size, e.head.size() - at));
        want = e.head.data() + at;
      } else if (at < pieces_end) {
        take = static_cast<size_t>(std::min<uint64_t>({size, pieces_end - at, 1 << 16}));
        want = pieces_.data() + (at - e.head.size()) % e.piece.size();
      } else if (at - pieces_end < e.tail.size()) {
        take = static_cast<size_t>(std::min<uint64_t>(size, e.tail.size() - (at - pieces_end)));
        want = e.tail.data() + (at - pieces_end);
      } else {
        first_mismatch_ = at;  // beyond the expected end
        return;
      }
      if (std::memcmp(data, want, take) != 0) {
        size_t i = 0;
        while (data[i] == want[i]) ++i;
        first_mismatch_ = at + i;
        return;
      }
      data += take;
      size -= take;
      at += take;
    }
  }

  const Expected* expected_;
  std::string pieces_;
  uint64_t size_ = 0;
  uint64_t first_mismatch_ = UINT64_MAX;
  std::string captured_;
};

struct MeasuredRun {
  int status = -1;
  long peak_kb = 0;  // the peak of the program's resident memory
  std::string err;
};

// Runs `exe` with `args`; standard input is `piped` through a pipe when
// given. The output goes to `check`.
MeasuredRun RunMeasured(const char* exe, const std::vector<std::string>& args, const Plan* piped,
                        OutputCheck& check) {
  TempDir dir;
  const std::string err_path = dir.path() + "/err";
  int out_pipe[2];
  int in_pipe[2] = {-1, -1};
  EXPECT_EQ(::pipe(out_pipe), 0);
  if (piped != nullptr) {
    EXPECT_EQ(::pipe(in_pipe), 0);
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out_pipe[1], 1);
    const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(err, 2);
    if (piped != nullptr) ::dup2(in_pipe[0], 0);
    ::close(out_pipe[0]);
    ::close(out_pipe[1]);
    if (piped != nullptr) {
      ::close(in_pipe[0]);
      ::close(in_pipe[1]);
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(exe));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(exe, argv.data());
    ::_exit(127);
  }
  ::close(out_pipe[1]);
  pid_t writer = -1;
  if (piped != nullptr) {
    ::close(in_pipe[0]);
    writer = ::fork();
    if (writer == 0) {
      ::close(out_pipe[0]);
      WritePlan(in_pipe[1], *piped);
      ::_exit(0);
    }
    ::close(in_pipe[1]);
  }
  std::vector<char> buffer(1 << 16);
  for (;;) {
    const ssize_t got = ::read(out_pipe[0], buffer.data(), buffer.size());
    if (got <= 0) break;
    check.Take(buffer.data(), static_cast<size_t>(got));
  }
  ::close(out_pipe[0]);
  MeasuredRun run;
  int wait_status = 0;
  rusage usage{};
  ::wait4(pid, &wait_status, 0, &usage);
  if (writer > 0) ::waitpid(writer, nullptr, 0);
  run.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
  run.peak_kb = usage.ru_maxrss;
  const std::vector<uint8_t> err = ReadFileBytes(err_path);
  run.err.assign(err.begin(), err.end());
  return run;
}

std::string OutputOf(const char* exe, const std::vector<std::string>& args) {
  OutputCheck capture(nullptr);
  RunMeasured(exe, args, nullptr, capture);
  return capture.captured();
}

// A short record of a call without side blocks, before and after the long
// one: the walk must be in step behind it.
const std::string kShortRecord = Header(1, 2, 14, 8) + Le32(0x2B) + Le32(0x1000);

// NtClose, whose list is one raw dump, with `groups` four-byte groups of
// zeros behind its leading word.
Plan DumpLog(uint64_t groups) {
  return {{kShortRecord},
          {Header(3, 4, 187, static_cast<uint32_t>(4 + 4 * groups)) + Le32(0)},
          {std::string(1, '\0'), 4 * groups},
          {kShortRecord}};
}

// NtCreateFile whose object name's characters are a block of
// `block_length` bytes: `text` 'A's (the last one `last`), and zeros to the
// end of the block. `payload_extra` and `attributes_extra` zero bytes lie
// behind the described arguments of the payload and of the object
// attributes: shown after the side blocks, which lie behind them in the log.
Plan StringLog(uint64_t text, uint64_t block_length, char last = 'A', uint64_t payload_extra = 0,
               uint64_t attributes_extra = 0) {
  std::string record = Header(1, 0x0A0B0C0D, 190, static_cast<uint32_t>(40 + payload_extra));
  for (uint32_t word :
       {0x2Au, 0xD0001000u, 0x80100000u, 0xD0000F00u, 0xD0000F10u, 0u, 0x80u, 1u, 1u, 0x60u}) {
    record += Le32(word);
  }
  std::string attributes =
      Le32(static_cast<uint32_t>(12 + attributes_extra)) + Le32(0) + Le32(0xD0000F20) + Le32(0x40);
  std::string name = Le32(8) + std::string("\x0B\x00\x0C\x00", 4) + Le32(0xD0000F40);
  name += Le32(static_cast<uint32_t>(block_length));
  return {{record},
          {std::string(1, '\0'), payload_extra},
          {attributes},
          {std::string(1, '\0'), attributes_extra},
          {name},
          {"A", text - 1},
          {std::string(1, last)},
          {std::string(1, '\0'), block_length - text}};
}

Plan Joined(std::vector<Plan> plans) {
  Plan joined;
  for (const Plan& plan : plans) joined.insert(joined.end(), plan.begin(), plan.end());
  return joined;
}

// The output for the long run, found from two short runs of the same shape,
// one piece apart: where their outputs part is where the piece repeats.
// `fix` turns the first one's text behind that point into the long one's
// (offsets and sizes that follow the run's length).
Expected ExtendedOutput(const std::string& one, const std::string& two, uint64_t short_pieces,
                        uint64_t long_pieces, size_t piece_size,
                        const std::vector<std::pair<std::string, std::string>>& fix) {
  size_t part = 0;
  while (part < one.size() && part < two.size() && one[part] == two[part]) ++part;
  Expected expected;
  expected.head = one.substr(0, part);
  expected.piece = two.substr(part, piece_size);
  expected.repeat = long_pieces - short_pieces;
  expected.tail = one.substr(part);
  for (const auto& [from, to] : fix) {
    const size_t at = expected.tail.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) expected.tail.replace(at, from.size(), to);
  }
  return expected;
}

// Changes the count of bytes read in a summary, text or JSON, from `from`
// to `to`: a summary of a log that differs only in a run's length. Gives
// false when the summary has no such count.
bool SetBytesRead(std::string& summary, bool json, uint64_t from, uint64_t to) {
  const auto count = [json](uint64_t bytes) {
    return json ? "\"bytes_read\":" + std::to_string(bytes) : GroupedNumber(bytes) + " bytes read";
  };
  const std::string old_count = count(from);
  const size_t at = summary.find(old_count);
  if (at == std::string::npos) return false;
  summary.replace(at, old_count.size(), count(to));
  return true;
}

// Runs `exe` on `args`, with `piped` through standard input when given,
// and checks its status, its output and the peak of its memory.
void ExpectRun(const char* exe, const std::vector<std::string>& args, const Plan* piped,
               const Expected& expected, int status = 0) {
  OutputCheck check(&expected);
  const MeasuredRun run = RunMeasured(exe, args, piped, check);
  const std::string what = ::testing::PrintToString(args);
  EXPECT_EQ(run.status, status) << what << run.err;
  EXPECT_EQ(check.size(), expected.size()) << what;
  EXPECT_TRUE(check.matched()) << what << ": first mismatch at byte " << check.first_mismatch();
  if (!kSanitized) {
    EXPECT_LT(run.peak_kb, kPeakBoundKb) << what;
  }
}

// The same run on a log file and on the same log through a pipe.
void ExpectFileAndPipe(const char* exe, const std::vector<std::string>& args,
                       const std::string& log, const Plan& plan, const Expected& expected) {
  std::vector<std::string> on_file = args, on_pipe = args;
  on_file.push_back(log);
  on_pipe.push_back("-");
  ExpectRun(exe, on_file, nullptr, expected);
  ExpectRun(exe, on_pipe, &plan, expected);
}

// The formats and their pieces: a dump's group of four zero bytes.
struct FormatCase {
  std::string name;
  std::vector<std::string> args;
  std::string piece;  // the text of four zero bytes
  bool json;
};
void PrintTo(const FormatCase& format, std::ostream* out) {
  *out << ::testing::PrintToString(format.args);
}
const FormatCase kDumpFormats[] = {
    {"Text", {}, "00000000 ", false},
    {"Verbose", {"-v"}, "00000000 ", false},
    {"Json", {"--format=json"}, "00000000", true},
    {"VerboseJson", {"-v", "--format=json"}, "00000000", true},
};

std::string JsonOffset(uint64_t offset) { return "\"offset\":" + std::to_string(offset) + ","; }

// Each format in a test of its own, so that they may run at once.
class LongDumpTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(LongDumpTest, DumpOfALongPayloadFromAFileAndAPipe) {
  const FormatCase& format = GetParam();
  TempDir dir;
  constexpr uint64_t kShort = 16;
  const uint64_t groups = (kLongRun - 4) / 4;
  const Plan long_plan = DumpLog(groups);
  const std::string long_log = WriteSparse(dir, "long", long_plan);
  const std::string one = WriteSparse(dir, "one", DumpLog(kShort));
  const std::string two = WriteSparse(dir, "two", DumpLog(kShort + 1));
  // The short record behind the long one.
  const uint64_t last_short = 24 + 16 + 4 + 4 * kShort;
  const uint64_t last_long = 24 + 16 + 4 + 4 * groups;
  std::vector<std::string> args_one = format.args, args_two = format.args;
  args_one.push_back(one);
  args_two.push_back(two);
  std::vector<std::pair<std::string, std::string>> fix;
  if (format.json) fix.push_back({JsonOffset(last_short), JsonOffset(last_long)});
  const Expected expected =
      ExtendedOutput(OutputOf(CALLSIFT_EXE, args_one), OutputOf(CALLSIFT_EXE, args_two), kShort,
                     groups, format.piece.size(), fix);
  ASSERT_EQ(expected.piece, format.piece);
  ExpectFileAndPipe(CALLSIFT_EXE, format.args, long_log, long_plan, expected);
}

INSTANTIATE_TEST_SUITE_P(Formats, LongDumpTest, ::testing::ValuesIn(kDumpFormats),
                         [](const ::testing::TestParamInfo<FormatCase>& info) {
                           return info.param.name;
                         });

// The summary: the long record counted, and the log read to its end.
TEST(LongRecordTest, SummaryOfALongPayloadFromAFileAndAPipe) {
  TempDir dir;
  const Plan long_plan = DumpLog((kLongRun - 4) / 4);
  const std::string long_log = WriteSparse(dir, "long", long_plan);
  const Plan short_plan = DumpLog(16);
  const std::string short_log = WriteSparse(dir, "short", short_plan);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-c"}, std::vector<std::string>{"-c", "--format=json"}}) {
    std::vector<std::string> short_args = args;
    short_args.push_back(short_log);
    Expected expected;
    expected.head = OutputOf(CALLSIFT_EXE, short_args);
    const bool json = args.size() > 1;
    ASSERT_TRUE(SetBytesRead(expected.head, json, SizeOf(short_plan), SizeOf(long_plan)))
        << expected.head;
    ExpectFileAndPipe(CALLSIFT_EXE, args, long_log, long_plan, expected);
  }
}

// A string longer than any held, in a long block: told in pieces, cut at
// its NUL, and the walk in step behind the block.
TEST(LongRecordTest, LongStringInEveryTextFormatFromAFileAndAPipe) {
  TempDir dir;
  constexpr uint64_t kText = (uint64_t{kLongestHeldRun} + (uint64_t{1} << 20));
  constexpr uint64_t kShortText = 50;
  const Plan long_plan = Joined({{{kShortRecord}}, StringLog(kText, kLongRun), {{kShortRecord}}});
  const std::string long_log = WriteSparse(dir, "long", long_plan);
  const std::string one = WriteSparse(
      dir, "one", Joined({{{kShortRecord}}, StringLog(kShortText, 100), {{kShortRecord}}}));
  const std::string two = WriteSparse(
      dir, "two", Joined({{{kShortRecord}}, StringLog(kShortText + 1, 100), {{kShortRecord}}}));
  const uint64_t last_short = SizeOf(long_plan) - kShortRecord.size() - kLongRun + 100;
  const uint64_t last_long = SizeOf(long_plan) - kShortRecord.size();
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, std::vector<std::string>{"-v"},
        std::vector<std::string>{"--strings"}, std::vector<std::string>{"--format=json"},
        std::vector<std::string>{"-v", "--format=json"}}) {
    std::vector<std::string> args_one = args, args_two = args;
    args_one.push_back(one);
    args_two.push_back(two);
    const bool json = args.size() == 2 || (args.size() == 1 && args[0] == "--format=json");
    std::vector<std::pair<std::string, std::string>> fix;
    if (json) fix.push_back({JsonOffset(last_short), JsonOffset(last_long)});
    const Expected expected =
        ExtendedOutput(OutputOf(CALLSIFT_EXE, args_one), OutputOf(CALLSIFT_EXE, args_two),
                       kShortText, kText, 1, fix);
    ASSERT_EQ(expected.piece, "A");
    ExpectFileAndPipe(CALLSIFT_EXE, args, long_log, long_plan, expected);
  }
}

// The summary counts long strings by a hash of their bytes taken as they
// pass: the same as for strings of a few MiB, held whole and too long to be
// listed, of which two are the same and one differs in its last byte.
TEST(LongRecordTest, SummaryCountsLongStringsAsItCountsHeldOnes) {
  TempDir dir;
  const auto strings_log = [](uint64_t text, uint64_t first_block, uint64_t block) {
    return Joined({StringLog(text, first_block),
                   StringLog(text, block),
                   StringLog(text, block, 'B'),
                   {{kShortRecord}}});
  };
  constexpr uint64_t kHeldText = 3 << 20;
  constexpr uint64_t kLongText = uint64_t{kLongestHeldRun} + 1000;
  const Plan held_plan = strings_log(kHeldText, kHeldText + 8, kHeldText);
  const Plan long_plan = strings_log(kLongText, kLongRun, kLongText + 8);
  const std::string held_log = WriteSparse(dir, "held", held_plan);
  const std::string long_log = WriteSparse(dir, "long", long_plan);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-c"}, std::vector<std::string>{"-c", "--format=json"}}) {
    std::vector<std::string> held_args = args;
    held_args.push_back(held_log);
    Expected expected;
    expected.head = OutputOf(CALLSIFT_EXE, held_args);
    const bool json = args.size() > 1;
    EXPECT_NE(expected.head.find(json ? "\"strings_not_listed\":2" : "2 more distinct strings (3"),
              std::string::npos)
        << expected.head;
    ASSERT_TRUE(SetBytesRead(expected.head, json, SizeOf(held_plan), SizeOf(long_plan)))
        << expected.head;
    ExpectFileAndPipe(CALLSIFT_EXE, args, long_log, long_plan, expected);
  }
}

// A long payload, and a long structure block, whose side blocks lie behind
// them in the log and are shown before their leftover bytes: those bytes
// are set aside, and shown after the side blocks.
TEST(LongRecordTest, LeftoverBytesShownAfterTheSideBlocksBehindThem) {
  TempDir dir;
  // Set aside in a file that is not sparse: long, but not a gibibyte.
  constexpr uint64_t kSetAside = uint64_t{kLongestHeldRun} + (uint64_t{4} << 20);
  constexpr uint64_t kShort = 16;
  for (const bool in_payload : {true, false}) {
    const auto log = [in_payload](uint64_t extra) {
      return Joined({in_payload ? StringLog(5, 5, 'A', extra) : StringLog(5, 5, 'A', 0, extra),
                     {{kShortRecord}}});
    };
    const Plan long_plan = log(kSetAside);
    const std::string long_log = WriteSparse(dir, "long", long_plan);
    const std::string one = WriteSparse(dir, "one", log(4 * kShort));
    const std::string two = WriteSparse(dir, "two", log(4 * kShort + 4));
    for (const FormatCase& format : kDumpFormats) {
      std::vector<std::string> args_one = format.args, args_two = format.args;
      args_one.push_back(one);
      args_two.push_back(two);
      std::vector<std::pair<std::string, std::string>> fix;
      const uint64_t last_short = SizeOf(log(4 * kShort)) - kShortRecord.size();
      if (format.json)
        fix.push_back(
            {JsonOffset(last_short), JsonOffset(SizeOf(long_plan) - kShortRecord.size())});
      const Expected expected =
          ExtendedOutput(OutputOf(CALLSIFT_EXE, args_one), OutputOf(CALLSIFT_EXE, args_two), kShort,
                         kSetAside / 4, format.piece.size(), fix);
      ASSERT_EQ(expected.piece, format.piece);
      // The leftover comes after the string.
      ASSERT_LT(expected.head.find("AAAAA"), expected.head.size());
      ExpectFileAndPipe(CALLSIFT_EXE, format.args, long_log, long_plan, expected);
    }
  }
}

// A long record cut short. In a file, whose size tells it before it is
// read, it is not reported, as any record cut short. Through a pipe, the
// part told before the log ended stays, its line ended (JSON closed and
// marked "cut"), and the note says so.
TEST(LongRecordTest, ALongRecordCutShort) {
  TempDir dir;
  constexpr uint64_t kGroups = uint64_t{kLongestHeldRun} / 4 + 4096;
  Plan cut = DumpLog(kGroups);
  cut[2].repeat /= 2;
  cut.pop_back();
  const std::string log = WriteSparse(dir, "cut", cut);
  const std::string first = WriteSparse(dir, "first", {{kShortRecord}});
  for (const bool json : {false, true}) {
    std::vector<std::string> args;
    if (json) args.push_back("--format=json");
    std::vector<std::string> first_args = args, on_file = args, on_pipe = args;
    first_args.push_back(first);
    on_file.push_back(log);
    on_pipe.push_back("-");
    const std::string first_line = OutputOf(CALLSIFT_EXE, first_args);
    Expected expected;
    expected.head = first_line;
    OutputCheck on_file_check(&expected);
    MeasuredRun run = RunMeasured(CALLSIFT_EXE, on_file, nullptr, on_file_check);
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(on_file_check.matched() && on_file_check.size() == first_line.size());
    EXPECT_NE(run.err.find("0x00000018; that record is not reported"), std::string::npos)
        << run.err;

    OutputCheck on_pipe_check(nullptr);
    run = RunMeasured(CALLSIFT_EXE, on_pipe, &cut, on_pipe_check);
    EXPECT_EQ(run.status, 0);
    const std::string& out = on_pipe_check.captured();
    const std::string start =
        json ? "{\"offset\":24," : "0x00000003 0x00000004 0x00000000 NtClose(";
    ASSERT_EQ(out.substr(0, first_line.size() + start.size()), first_line + start);
    const std::string end = json ? "\"}],\"cut\":true}\n" : " \n";
    ASSERT_GE(out.size(), first_line.size() + 4 * kGroups);
    EXPECT_EQ(out.substr(out.size() - end.size()), end);
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2);
    EXPECT_NE(run.err.find("0x00000018; that record is reported up to there"), std::string::npos)
        << run.err;
  }
}

// callsift-diff keys a long record by all its bytes, hashed as they pass:
// a log agrees with itself, and a change in the last byte of the long
// payload is found, its line shortened as a long value's always is.
class LongDiffTest : public ::testing::TestWithParam<bool> {};

TEST_P(LongDiffTest, DiffFindsAChangeInTheLastByteOfALongPayload) {
  const bool json = GetParam();
  TempDir dir;
  constexpr uint64_t kShort = 1100;  // past the bytes a compared value keeps
  const uint64_t groups = (kLongRun - 4) / 4;
  const auto changed = [](Plan plan) {
    ByteRun& zeros = plan[2];
    zeros.repeat -= 1;
    plan.insert(plan.begin() + 3, ByteRun{"\x01"});
    return plan;
  };
  const Plan long_plan = DumpLog(groups);
  const Plan long_changed = changed(long_plan);
  const std::string long_log = WriteSparse(dir, "long", long_plan);
  const std::string long_other = WriteSparse(dir, "long-other", long_changed);
  const std::string short_log = WriteSparse(dir, "short", DumpLog(kShort));
  const std::string short_other = WriteSparse(dir, "short-other", changed(DumpLog(kShort)));
  {
    std::vector<std::string> args;
    if (json) args.push_back("--format=json");
    // A log agrees with itself.
    std::vector<std::string> same = args;
    same.push_back(long_log);
    ExpectFileAndPipe(CALLSIFT_DIFF_EXE, same, long_log, long_plan, Expected{});
    // The change, as in the short logs but for the full length.
    std::vector<std::string> short_args = args;
    short_args.push_back(short_log);
    short_args.push_back(short_other);
    Expected expected;
    expected.head = OutputOf(CALLSIFT_DIFF_EXE, short_args);
    const std::string from = json ? "\"full_length\":" + std::to_string(4 * kShort)
                                  : "(" + GroupedNumber(4 * kShort) + " bytes)";
    const std::string to = json ? "\"full_length\":" + std::to_string(4 * groups)
                                : "(" + GroupedNumber(4 * groups) + " bytes)";
    for (size_t at; (at = expected.head.find(from)) != std::string::npos;) {
      expected.head.replace(at, from.size(), to);
    }
    ASSERT_NE(expected.head.find(to), std::string::npos) << expected.head;
    std::vector<std::string> on_files = args, old_piped = args;
    on_files.push_back(long_log);
    on_files.push_back(long_other);
    old_piped.push_back("-");
    old_piped.push_back(long_other);
    ExpectRun(CALLSIFT_DIFF_EXE, on_files, nullptr, expected, 1);
    ExpectRun(CALLSIFT_DIFF_EXE, old_piped, &long_plan, expected, 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, LongDiffTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Json" : "Text");
                         });

}  // namespace
}  // namespace callsift

#endif  // _WIN32
