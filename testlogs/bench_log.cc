/*
 * Generates synthetic call logs for benchmarks, reproducible from a seed. The profile decides
 * which record builders AppendRecords calls in turn, and each builder draws every value from the
 * generator's one SplitMix64 state. Each record is built in a LogBuilder and its bytes are
 * appended to the caller's vector. WriteBenchLog streams records in batches of at most 1 MiB to a
 * ".partial" file, syncs it and renames it into place. ParseByteSize reads the size argument that
 * such a log is asked for.
 */
#include "bench_log.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <string>

#include "call_ordinals.h"
#include "every_call_log.h"
#include "log_builder.h"
#include "tables/call_catalogue.h"
#include "tables/call_prototypes.h"
#include "tables/verbose_names.h"

namespace callsift {

namespace {

// Calls that a title makes all the time, all with the default argument list.
constexpr uint32_t kBusyCalls[] = {
    14,   // ExAllocatePool
    15,   // ExAllocatePoolWithTag
    17,   // ExFreePool
    52,   // InterlockedDecrement
    53,   // InterlockedIncrement
    101,  // KeEnterCriticalRegion
    122,  // KeLeaveCriticalRegion
    126,  // KeQueryPerformanceCounter
    128,  // KeQuerySystemTime
    145,  // KeSetEvent
    159,  // KeWaitForSingleObject
    187,  // NtClose
    233,  // NtWaitForSingleObject
    277,  // RtlEnterCriticalSection
    294,  // RtlLeaveCriticalSection
};

// Sample values for the file calls' argument words. In kObjectFlags, 0x40 is listed twice, so it
// fills two of the five entries.
constexpr uint32_t kAccessMasks[] = {0xC0100080, 0x80100000, 0x40100000, 0x00100001,
                                     0xC0110000, 0x001F0003, 0x00120089, 0x10000000};
constexpr uint32_t kShareAccess[] = {0, 1, 3, 7};
constexpr uint32_t kCreateOptions[] = {0x60, 0x21, 0x4021, 0x64, 0x860, 0x20, 0x1060, 0x4000};
constexpr uint32_t kFileAttributes[] = {0x80, 0x10, 0x20, 0x01, 0x06};
constexpr uint32_t kObjectFlags[] = {0x40, 0x40, 0x42, 0xC0, 0x00};

// The path lambdas join one root with path words, separated by backslashes, and end with one of
// these extensions.
constexpr std::string_view kRoots[] = {
    "D:\\", "T:\\", "U:\\", "Z:\\", "\\Device\\CdRom0\\", "\\Device\\Harddisk0\\Partition1\\",
};
constexpr std::string_view kPathWords[] = {
    "media", "textures", "sounds", "levels", "save",  "cache", "movies", "fonts",
    "ui",    "shaders",  "world",  "data",   "music", "voice", "config", "maps",
};
constexpr std::string_view kExtensions[] = {".xbe", ".xpr", ".dat", ".wav", ".bik", ".xmv"};

// The array length as a compile-time constant, used to bound the index drawn for pick.
template <typename T, size_t N>
constexpr size_t CountOf(const T (&)[N]) {
  return N;
}

}  // namespace

// Matches the exact, case-sensitive spellings that BenchProfileName returns; any other text gives
// nullopt.
std::optional<BenchProfile> ParseBenchProfile(std::string_view name) {
  if (name == "mixed") return BenchProfile::kMixed;
  if (name == "raw-heavy") return BenchProfile::kRawHeavy;
  if (name == "prototype") return BenchProfile::kPrototype;
  if (name == "file-heavy") return BenchProfile::kFileHeavy;
  return std::nullopt;
}

std::string_view BenchProfileName(BenchProfile profile) {
  switch (profile) {
    case BenchProfile::kMixed:
      return "mixed";
    case BenchProfile::kRawHeavy:
      return "raw-heavy";
    case BenchProfile::kPrototype:
      return "prototype";
    case BenchProfile::kFileHeavy:
      return "file-heavy";
  }
  return "";
}

// The seed is the whole initial state, so the same profile and seed always produce the same byte
// stream.
BenchLogGenerator::BenchLogGenerator(BenchProfile profile, uint64_t seed)
    : profile_(profile), state_(seed) {}

// SplitMix64: the same sequence on every platform and library.
uint64_t BenchLogGenerator::Next() {
  uint64_t z = (state_ += 0x9E3779B97F4A7C15u);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
  return z ^ (z >> 31);
}

// The target is measured from the vector's current size, so at least min_bytes are added even to a
// non-empty vector. The size is checked only between records, so the last record can overshoot it.
// A raw record alone can add up to 64 KiB.
void BenchLogGenerator::AppendRecords(size_t min_bytes, std::vector<uint8_t>& out) {
  const size_t target = out.size() + min_bytes;
  while (out.size() < target) {
    if (profile_ == BenchProfile::kMixed) {
      AppendMixedRecord(out, 500, 700);
    } else if (profile_ == BenchProfile::kFileHeavy) {
      AppendMixedRecord(out, 4000, 700);
    } else if (profile_ == BenchProfile::kPrototype) {
      AppendPrototypeRecord(out);
    } else {
      AppendRawRecord(out);
    }
    // Counts every record appended. records_ + 1 becomes the sequence number of the next one.
    ++records_;
  }
}

namespace {

// Draws the pieces of one record; keeps AppendMixedRecord readable.
class RecordDraw {
 public:
  // Records into a private LogBuilder. Any side blocks chained onto the builder that Call returns
  // are therefore included before the destructor copies everything into out.
  RecordDraw(uint64_t sequence, std::vector<uint8_t>& out, uint32_t caller, uint32_t thread)
      : sequence_(sequence), out_(out), caller_(caller), thread_(thread) {}

  LogBuilder& Call(uint32_t ordinal, const Bytes& args) {
    return log_.Record(static_cast<uint32_t>(sequence_), caller_, ordinal, thread_, args);
  }
  // If Call was never used, log_ is empty and nothing is appended. The raw branch of
  // AppendMixedRecord relies on this after writing its own record.
  ~RecordDraw() {
    const std::vector<uint8_t>& bytes = log_.bytes();
    out_.insert(out_.end(), bytes.begin(), bytes.end());
  }

 private:
  uint64_t sequence_;
  std::vector<uint8_t>& out_;
  uint32_t caller_;
  uint32_t thread_;
  LogBuilder log_;
};

}  // namespace

void BenchLogGenerator::AppendMixedRecord(std::vector<uint8_t>& out, uint32_t file_calls,
                                          uint32_t handle_calls) {
  const auto pick = [this](const auto& table) { return table[Below(CountOf(table))]; };
  const auto stack = [this] { return 0xD0040000u + 4 * Below(0x4000); };
  const auto handle = [this] { return 0xA0u + 4 * Below(48); };
  const auto path = [&](size_t length) {
    std::string text(pick(kRoots));
    while (text.size() < length) text.append(pick(kPathWords)).push_back('\\');
    const std::string_view extension = pick(kExtensions);
    text.resize(length - extension.size());
    if (text.back() == '\\') text.back() = '_';
    return text.append(extension);
  };

  // One draw per statement (or per element of a braced list), so that the
  // order of draws, and with it the log, is the same with every compiler.
  const uint32_t caller = 0x00011000u + 4 * Below(0x6000);
  const uint32_t thread = 0xF4u + 4 * Below(4);
  // The draw is made before `kind`, so it exists on every path; only its destructor writes to out.
  RecordDraw draw(records_ + 1, out, caller, thread);
  // The thresholds are shares of 10000. For the mixed profile (500, 700), kind 0-2 goes raw, 3-502
  // goes to file calls, 503-1202 goes to handle calls, and the rest goes to the bulk.
  const uint32_t kind = Below(10000);
  if (kind < 3) {
    // A large block handed over whole: a debug print, a section, a buffer.
    AppendRawRecord(out);
    return;
  }
  if (kind < 3 + file_calls) {
    // File calls: object attributes or a counted string behind the words.
    const uint32_t name = stack();
    const uint32_t buffer = 0x0003C000u + 4 * Below(0x1000);
    const size_t length = 10 + Below(71);
    const uint32_t object_flags = pick(kObjectFlags);
    const uint32_t call = Below(100);
    // Call values below 35 go to NtCreateFile, 35-59 to NtOpenFile, 60-74 to NtQueryDirectoryFile,
    // 75-89 to NtQueryFullAttributesFile, 90-94 to NtDeleteFile, and the rest to
    // NtOpenSymbolicLinkObject.
    if (call < 35) {
      Bytes args = Words({stack(), pick(kAccessMasks), stack(), stack(), 0, pick(kFileAttributes),
                          pick(kShareAccess), 1 + Below(5), pick(kCreateOptions)});
      if (Chance(100)) args.U32(0x0000C000);  // the logger's own trailing word
      draw.Call(kNtCreateFile, args)
          .ObjectAttributesBlocks(name, buffer, path(length), object_flags);
    } else if (call < 60) {
      draw.Call(kNtOpenFile, Words({stack(), pick(kAccessMasks), stack(), stack(),
                                    pick(kShareAccess), pick(kCreateOptions)}))
          .ObjectAttributesBlocks(name, buffer, path(length), object_flags);
    } else if (call < 75) {
      const std::string_view extension = pick(kExtensions);
      std::string mask;
      while (mask.size() < length) mask.append(pick(kPathWords));
      // Leaves room for "*" and the extension, so the mask is exactly `length` characters. For
      // example, with length 10 and ".dat", five characters are kept, then "*" and ".dat" are
      // added.
      mask.resize(length - 1 - extension.size());
      mask.append("*").append(extension);
      const bool has_mask = Chance(800);
      LogBuilder& log =
          draw.Call(kNtQueryDirectoryFile, Words({handle(), 0, 0, 0, stack(), stack(), 0x200,
                                                  1 + Below(3), has_mask ? stack() : 0, Below(2)}));
      // When the mask word is 0, no counted-string block follows, since there is nothing for the
      // pointer to point to.
      if (has_mask) log.CountedStringBlocks(buffer, mask);
    } else if (call < 90) {
      draw.Call(kNtQueryFullAttributesFile, Words({stack(), stack()}))
          .ObjectAttributesBlocks(name, buffer, path(length), object_flags);
    } else if (call < 95) {
      draw.Call(kNtDeleteFile, Words({stack()}))
          .ObjectAttributesBlocks(name, buffer, path(length), object_flags);
    } else {
      draw.Call(kNtOpenSymbolicLinkObject, Words({stack(), stack()}))
          .ObjectAttributesBlocks(name, buffer, path(length), object_flags);
    }
    return;
  }
  if (kind < 3 + file_calls + handle_calls) {
    // Handle calls: reads and writes, information classes, synchronisation
    // objects with access masks.
    const uint32_t call = Below(100);
    if (call < 30) {
      const uint32_t ordinal = Chance(600) ? kNtReadFile : kNtWriteFile;
      // The fifth and sixth words are multiples of 0x200 from 0x00400000, and 0x200 shifted left
      // by the drawn amount.
      draw.Call(ordinal, Words({handle(), 0, 0, 0, stack(), 0x00400000u + 0x200 * Below(0x2000),
                                0x200u << Below(7), Chance(500) ? stack() : 0}));
    } else if (call < 55) {
      static constexpr uint32_t kInfoCalls[] = {kNtQueryInformationFile, kNtSetInformationFile,
                                                kNtQueryVolumeInformationFile};
      const uint32_t ordinal = pick(kInfoCalls);
      draw.Call(ordinal, Words({handle(), stack(), stack(), 8u * (1 + Below(8)), 1 + Below(44)}));
    } else if (call < 65) {
      draw.Call(kNtCreateEvent, Words({stack(), 0, Below(2), Below(2)}));
    } else if (call < 85) {
      static constexpr uint32_t kObjectCalls[] = {kNtCreateMutant, kNtCreateSemaphore,
                                                  kNtCreateTimer, kNtCreateIoCompletion};
      const uint32_t ordinal = pick(kObjectCalls);
      const bool named = Chance(300);
      Bytes args = Words({stack(), pick(kAccessMasks), named ? stack() : 0});
      // NtCreateMutant gets three words here; the other three calls get two more.
      if (ordinal != kNtCreateMutant) args.U32(Below(4)).U32(16);
      LogBuilder& log = draw.Call(ordinal, args);
      // Only a non-zero name word gets an object-attributes block, named under
      // "\BaseNamedObjects\" with attribute flags 0x80.
      if (named) {
        std::string object = "\\BaseNamedObjects\\";
        for (uint32_t words = 1 + Below(3); words > 0; --words) object.append(pick(kPathWords));
        const uint32_t object_name = stack();
        const uint32_t buffer = 0x0003C000u + 4 * Below(0x1000);
        log.ObjectAttributesBlocks(object_name, buffer, object, 0x80);
      }
    } else {
      const uint32_t ordinal = Chance(500) ? kNtDeviceIoControlFile : kNtFsControlFile;
      // The control code 0x00090000 + 4 * n has device type 9, access 0, function n and method 0
      // when SplitControlCode takes it apart.
      draw.Call(ordinal, Words({handle(), 0, 0, 0, stack(), 0x00090000u + 4 * Below(64), stack(),
                                Below(256), stack(), Below(1024)}));
    }
    return;
  }

  // The bulk: default-argument calls with up to six argument words, and now
  // and then a length that is no multiple of four.
  uint32_t ordinal = pick(kBusyCalls);
  // The busy ordinal can be replaced by any ordinal whose descriptor list is kDefaultArgs. The
  // redraw loop ends only because at least one such ordinal exists.
  if (Chance(400)) {
    do {
      ordinal = 1 + Below(kCallCount);
    } while (LookUpCall(ordinal).descriptors.data() != kDefaultArgs);
  }
  // 4 * Below(7) keeps the length a multiple of four. Below(25) can leave a few trailing bytes,
  // which the byte loop fills.
  const uint32_t length = Chance(850) ? 4 * Below(7) : Below(25);
  Bytes args;
  // Adds whole words while one still fits. For example, length 10 gives two words and then two
  // single bytes taken from Next().
  while (args.size() + 4 <= length) {
    switch (Below(5)) {
      case 0:
        args.U32(Below(0x100));
        break;
      case 1:
        args.U32(stack());
        break;
      case 2:
        // A word-aligned value with the top bit set.
        args.U32(0x80000000u | 4 * Below(0x100000));
        break;
      case 3:
        args.U32(handle());
        break;
      default:
        args.U32(Below(2));
        break;
    }
  }
  while (args.size() < length) args.U8(static_cast<uint8_t>(Next()));
  draw.Call(ordinal, args);
}

void BenchLogGenerator::AppendRawRecord(std::vector<uint8_t>& out) {
  // Written straight to out, without a RecordDraw. The ordinal follows the same busy-or-default
  // rule as the bulk of mixed records.
  uint32_t ordinal = kBusyCalls[Below(CountOf(kBusyCalls))];
  if (Chance(500)) {
    do {
      ordinal = 1 + Below(kCallCount);
    } while (LookUpCall(ordinal).descriptors.data() != kDefaultArgs);
  }
  // Payloads of 4 to 64 KiB, the leading word included.
  const uint32_t payload_length = 4096 + Below(65536 - 4096 + 1);
  std::vector<uint8_t> args(payload_length - 4);
  // Each Next() call fills eight bytes, lowest byte first. A short final chunk uses only the low
  // bytes of its draw.
  for (size_t i = 0; i < args.size(); i += 8) {
    const uint64_t bits = Next();
    for (size_t j = i; j < i + 8 && j < args.size(); ++j) {
      args[j] = static_cast<uint8_t>(bits >> (8 * (j - i)));
    }
  }
  Bytes payload;
  payload.Append(args);
  LogBuilder log;
  const uint32_t caller = 0x00011000u + 4 * Below(0x6000);
  const uint32_t thread = 0xF4u + 4 * Below(4);
  log.Record(static_cast<uint32_t>(records_ + 1), caller, ordinal, thread, payload);
  out.insert(out.end(), log.bytes().begin(), log.bytes().end());
}

void BenchLogGenerator::AppendPrototypeRecord(std::vector<uint8_t>& out) {
  const auto pick = [this](const auto& table) { return table[Below(CountOf(table))]; };
  const auto stack = [this] { return 0xD0040000u + 4 * Below(0x4000); };
  const uint32_t kind = Below(100);
  // The busy ordinal is drawn before kind is checked, so the order of draws is the same in every
  // branch.
  uint32_t ordinal = pick(kBusyCalls);
  if (kind < 10) {
    // The file and handle calls with lists of their own.
    static constexpr uint32_t kListCalls[] = {kNtCreateFile,
                                              kNtOpenFile,
                                              kNtQueryDirectoryFile,
                                              kNtQueryInformationFile,
                                              kNtReadFile,
                                              kNtWriteFile,
                                              kNtCreateEvent,
                                              kNtQueryFullAttributesFile,
                                              kNtQueryVolumeInformationFile};
    ordinal = pick(kListCalls);
  } else if (kind < 40) {
    // Data exports are skipped; they have no parameters and no return type.
    do {
      ordinal = 1 + Below(kCallCount);
    } while (PrototypeOf(ordinal).IsData());
  }
  // One draw per parameter, in order.
  const auto value_of = [&](const ParamPrototype& param) -> uint64_t {
    const VerboseNameTable& table = VerboseTableOf(param.names);
    switch (param.kind) {
      case ValueKind::kHandle:
        return 0xA0u + 4 * Below(48);
      case ValueKind::kPointer:
        return Chance(100) ? 0 : stack();
      case ValueKind::kBoolean:
        return Below(2);
      case ValueKind::kEnum:
      case ValueKind::kNtstatus:
        // ParamKindsAgree requires a table for these kinds, and EveryTableKeepsItsRule requires
        // that table to have rows, so the index is always in range and the value has a name.
        return table.rows[Below(static_cast<uint32_t>(table.rows.size()))].value;
      case ValueKind::kFlags: {
        uint32_t value = 0;
        // ORs up to three drawn rows, so repeated rows or zero rows are possible. A value of 0
        // names nothing.
        for (uint32_t rows = Below(4); rows > 0; --rows) {
          value |= table.rows[Below(static_cast<uint32_t>(table.rows.size()))].value;
        }
        return value;
      }
      case ValueKind::kPoolTag:
        return 0x656C6946;
      case ValueKind::kUlonglong:
      case ValueKind::kLonglong:
        // 64-bit kinds take a full draw and fill both of their slots.
        return Next();
      default:
        return Below(0x10000);
    }
  };
  const CallPrototype& call = PrototypeOf(ordinal);
  Bytes args = ArgumentsByPrototype(call, value_of);
  // One word beyond the fixed parameters, which FitsArgumentBytes accepts for a variadic call,
  // since it needs at least param_bytes.
  if (call.IsVariadic()) args.U32(Below(0x100));
  const uint32_t caller = 0x00011000u + 4 * Below(0x6000);
  const uint32_t thread = 0xF4u + 4 * Below(4);
  LogBuilder log;
  log.Record(static_cast<uint32_t>(records_ + 1), caller, ordinal, thread, args);
  // Calls whose classic shape is one raw dump get no side blocks. The others get blocks built from
  // a path of one to four words plus "file" and an extension.
  if (!ShapeOfCall(ordinal).one_raw_dump) {
    std::string path(pick(kRoots));
    for (uint32_t words = 1 + Below(4); words > 0; --words) {
      path.append(pick(kPathWords)).push_back('\\');
    }
    path.append("file").append(pick(kExtensions));
    AppendClassicSideBlocks(log, ordinal, args, path);
  }
  out.insert(out.end(), log.bytes().begin(), log.bytes().end());
}

std::optional<BenchLogSummary> WriteBenchLog(BenchProfile profile, uint64_t size,
                                             const std::string& path, uint64_t seed) {
  const std::string temporary = path + ".partial";
  std::FILE* file = std::fopen(temporary.c_str(), "wb");
  if (!file) return std::nullopt;
  BenchLogGenerator generator(profile, seed);
  BenchLogSummary summary;
  std::vector<uint8_t> batch;
  bool ok = true;
  // Stops once at least `size` bytes are written. The final record can push the total past it, and
  // summary.bytes reports the true count.
  while (ok && summary.bytes < size) {
    batch.clear();
    generator.AppendRecords(static_cast<size_t>(std::min<uint64_t>(size - summary.bytes, 1 << 20)),
                            batch);
    ok = std::fwrite(batch.data(), 1, batch.size(), file) == batch.size();
    summary.bytes += batch.size();
  }
  // On disk before it is used, so that no write-back runs under a timing.
#ifdef _WIN32
  ok = ok && std::fflush(file) == 0 && ::_commit(::_fileno(file)) == 0;
#else
  ok = ok && std::fflush(file) == 0 && ::fsync(::fileno(file)) == 0;
#endif
  // The file is always closed, even after a failed write or sync, before ok is consulted.
  ok = std::fclose(file) == 0 && ok;
  // std::filesystem::rename replaces an older log on Windows too.
  std::error_code rename_error;
  if (ok) std::filesystem::rename(temporary, path, rename_error);
  // On any failure the partial file is removed, any file already at `path` is left as it was, and
  // nullopt is returned.
  if (!ok || rename_error) {
    std::remove(temporary.c_str());
    return std::nullopt;
  }
  summary.records = generator.records();
  return summary;
}

// Accepts decimal digits followed by nothing, K/KiB, M/MiB or G/GiB, which are powers of 1024.
// Signs, spaces, lowercase suffixes and empty text give nullopt.
std::optional<uint64_t> ParseByteSize(std::string_view text) {
  uint64_t value = 0;
  size_t i = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    // Rejects a digit that could overflow value * 10 + 9.
    if (value > (UINT64_MAX - 9) / 10) return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(text[i] - '0');
  }
  if (i == 0) return std::nullopt;
  const std::string_view suffix = text.substr(i);
  int shift = 0;
  if (suffix == "K" || suffix == "KiB") {
    shift = 10;
  } else if (suffix == "M" || suffix == "MiB") {
    shift = 20;
  } else if (suffix == "G" || suffix == "GiB") {
    shift = 30;
  } else if (!suffix.empty()) {
    return std::nullopt;
  }
  // Rejects a value whose shift would lose high bits. For example, "16M" gives 16 << 20 =
  // 16777216.
  if (value > (UINT64_MAX >> shift)) return std::nullopt;
  return value << shift;
}

}  // namespace callsift
