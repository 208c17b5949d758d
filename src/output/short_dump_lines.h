// The text report's lines for the bulk of a log: records of calls whose
// argument list is one raw dump of a few words, each line written in one
// piece when the walk hands such records over whole. Their text is the text
// of the walk's operations byte for byte.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "decode/le_words.h"
#include "output/hex_text.h"
#include "output/report_line.h"
#include "tables/call_catalogue.h"

namespace callsift {

// "0x", eight digits and a blank: a header word or the leading word.
inline constexpr size_t kFrameWordSize = 11;

// Argument bytes that a one-raw-dump line writes in fixed steps whatever
// their count: the steps read on into the run's slack, and write on over the
// room of ");" and the line end and into the line's scribble room.
inline constexpr size_t kShortDump = 24;
static_assert(kShortDump <= kReadSlack);
static_assert(kShortDump == 24);
// The six groups of the fixed steps end where a dump of kShortDump bytes
// would.
static_assert(RawTextSize(kShortDump) <= 3 + ReportLine::kScribbleRoom);

// "Name(" and the dump's "label=" of a one-raw-dump call, padded with NULs so
// that it can be copied in one fixed move (the longest name and label take
// 48); the padding lands where the dump follows, or in the scribble room.
// A row takes 64 bytes, so that it is found by ordinal with a shift.
struct alignas(64) DumpCallText {
  std::array<char, 48> text{};
  uint8_t size = 0;  // 0: the call takes the walk
};
static_assert(sizeof(DumpCallText::text) <= 3 + ReportLine::kScribbleRoom);

// The texts of every one-raw-dump call, by ordinal.
const std::array<DumpCallText, kCallCount + 1>& DumpCallTexts();

// ")" , ";" and the line end ("\n" or "\r\n"), padded to a fixed move.
struct LineClose {
  char text[4];
  uint8_t size;
};
LineClose LineCloseFor(std::string_view line_end);

// The length of the line of a call whose list is one raw dump.
constexpr size_t RawDumpLineSize(const DumpCallText& call, size_t payload_size,
                                 const LineClose& close) {
  return 3 * kFrameWordSize + call.size + RawTextSize(payload_size - 4) + close.size;
}

// Writes the whole line of a call whose list is one raw dump, in one piece:
// the three words, the name and label, the dump of `raw_size` argument
// bytes, and the close. Gives the end. Needs room for RawDumpLineSize
// characters and kScribbleRoom more; when the dump is short, kShortDump
// argument bytes are read whatever their count.
[[gnu::always_inline]] inline char* PutRawDumpLine(char* out, uint32_t header_word1,
                                                   uint32_t header_word2, uint32_t leading,
                                                   const DumpCallText& call, const uint8_t* args,
                                                   size_t raw_size, const LineClose& close) {
  // The prefixes and blanks of the three words in one move, then their digits.
  static constexpr char kFrame[] = "0x________ 0x________ 0x________ ";
  static_assert(kFrameWordSize == 11);
  std::memcpy(out, kFrame, 3 * kFrameWordSize);
  PutThreeHex32(out + 2, header_word1, header_word2, leading);
  out += 3 * kFrameWordSize;
  std::memcpy(out, call.text.data(), call.text.size());  // the padding is overwritten below
  out += call.size;
  if (raw_size <= kShortDump) {
    // The usual few argument words: always six groups, with no branch on the
    // count. What lies past the dump's end (read from the run's slack) is
    // overwritten by the close, or by the next line.
#if defined(__SSE2__)
    const sse2_hex::Digits32 digits =
        sse2_hex::DigitsOf16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(args)));
    const sse2_hex::Digits32 last =
        sse2_hex::DigitsOf16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(args + 16)));
    sse2_hex::PutLowGroup(out, digits.first);
    sse2_hex::PutHighGroup(out + 9, digits.first);
    sse2_hex::PutLowGroup(out + 18, digits.second);
    sse2_hex::PutHighGroup(out + 27, digits.second);
    sse2_hex::PutLowGroup(out + 36, last.first);
    sse2_hex::PutHighGroup(out + 45, last.first);
#else
    for (size_t group = 0; group < kShortDump / 4; ++group) {
      PutHexQuad(out + 9 * group, args[4 * group], args[4 * group + 1], args[4 * group + 2],
                 args[4 * group + 3]);
      out[9 * group + 8] = ' ';
    }
#endif
    out += RawTextSize(raw_size);
  } else {
    out = PutRawText(out, args, raw_size);
  }
  std::memcpy(out, close.text, 4);
  return out + close.size;
}

// The longest payload written in one piece; longer dumps keep to the walk.
inline constexpr size_t kLongestFastPayload = 4096;

// The longest line written in one piece, its offset included.
inline constexpr size_t kLongestFastLineSize =
    17 + 3 * kFrameWordSize + sizeof(DumpCallText::text) + RawTextSize(kLongestFastPayload) + 4;
static_assert(kLongestFastLineSize + ReportLine::kScribbleRoom <= ReportLine::kLineStartCapacity);

}  // namespace callsift
