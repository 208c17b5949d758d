/*
 * Picks and runs the widest way this build and processor have of writing a raw hex dump.
 * ChosenHexPath asks the processor once, through DetectHexPath, and keeps the answer.
 * PutRawTextWith sends a dump to the writer for a path, and HexPathAvailable tells which paths can
 * be taken. The SSSE3 and AVX2 writers turn each nibble into its digit with one byte-shuffle table
 * lookup, then shuffle each 16 bytes' 32 digits into 36 characters with their blanks. Each vector
 * loop hands the bytes left over after its last whole pass to a narrower writer.
 */
#include "output/hex_text.h"

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__) && defined(__SSE2__)
// Set only for GCC-style builds on x86 with SSE2, where run-time detection and per-function
// targets are used.
#define CALLSIFT_X86_HEX 1
#include <immintrin.h>
#endif

namespace callsift {
namespace {

#if CALLSIFT_X86_HEX
// SSSE3 and AVX2 are chosen at run time, so their code is compiled for them
// function by function and runs only where the processor reports them.

// The 36 characters of four groups (16 bytes), from the 32 digits in
// `first` (bytes 0 to 7) and `second` (bytes 8 to 15) of each 128-bit lane,
// as three blocks: characters 0 to 15, 16 to 31 and 32 to 35 (in the low
// four bytes of the third).
#define CALLSIFT_GROUP_BLOCKS(shuffle, or_, set, first, second, block0, block1, block2)            \
  const auto block0 =                                                                              \
      or_(shuffle(first, set(0, 1, 2, 3, 4, 5, 6, 7, -1, 8, 9, 10, 11, 12, 13, 14)),               \
          set(0, 0, 0, 0, 0, 0, 0, 0, ' ', 0, 0, 0, 0, 0, 0, 0));                                  \
  const auto block1 =                                                                              \
      or_(or_(shuffle(first, set(15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1)), \
              shuffle(second, set(-1, -1, 0, 1, 2, 3, 4, 5, 6, 7, -1, 8, 9, 10, 11, 12))),         \
          set(0, ' ', 0, 0, 0, 0, 0, 0, 0, 0, ' ', 0, 0, 0, 0, 0));                                \
  const auto block2 =                                                                              \
      or_(shuffle(second, set(13, 14, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1)),    \
          set(0, 0, 0, ' ', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0))

// Writes exactly the last four characters of a 36-character run, so nothing past the dump's end is
// touched.
inline void StoreLow4(char* out, __m128i block) {
  const int low = _mm_cvtsi128_si32(block);
  std::memcpy(out, &low, 4);
}

[[gnu::target("ssse3")]] char* PutRawTextSsse3(char* out, const uint8_t* in, size_t count) {
  const __m128i digit_table =
      _mm_setr_epi8('0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'A', 'B', 'C', 'D', 'E', 'F');
  const __m128i low_mask = _mm_set1_epi8(0x0F);
  for (; count >= 16; count -= 16, in += 16, out += 36) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    // The 16-bit shift pulls the neighbouring byte's bits into each byte's top nibble; the mask
    // drops them, leaving the high nibble as a table index.
    const __m128i high =
        _mm_shuffle_epi8(digit_table, _mm_and_si128(_mm_srli_epi16(bytes, 4), low_mask));
    const __m128i low = _mm_shuffle_epi8(digit_table, _mm_and_si128(bytes, low_mask));
    // Interleaving puts each byte's high digit before its low one: bytes 0 to 7 in first, bytes 8
    // to 15 in second.
    const __m128i first = _mm_unpacklo_epi8(high, low);
    const __m128i second = _mm_unpackhi_epi8(high, low);
    // Shuffle index -1 gives a zero byte, which the OR turns into a blank at characters 8, 17, 26
    // and 35.
    CALLSIFT_GROUP_BLOCKS(_mm_shuffle_epi8, _mm_or_si128, _mm_setr_epi8, first, second, block0,
                          block1, block2);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), block0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), block1);
    StoreLow4(out + 32, block2);
  }
  // Fewer than 16 bytes are left here. For 20 bytes, one pass writes 36 characters and the scalar
  // writer writes the last group and its blank, 9 more: 45, which is RawTextSize(20).
  return PutRawTextScalar(out, in, count);
}

// The same sixteen bytes' pattern repeated in both 128-bit lanes.
#define CALLSIFT_SET_BOTH_LANES(...) _mm256_setr_epi8(__VA_ARGS__, __VA_ARGS__)

[[gnu::target("avx2")]] char* PutRawTextAvx2(char* out, const uint8_t* in, size_t count) {
  // The 256-bit shuffle looks up only within each 128-bit lane, so each lane needs its own copy of
  // the table.
  const __m256i digit_table = CALLSIFT_SET_BOTH_LANES('0', '1', '2', '3', '4', '5', '6', '7', '8',
                                                      '9', 'A', 'B', 'C', 'D', 'E', 'F');
  const __m256i low_mask = _mm256_set1_epi8(0x0F);
  // Each lane takes sixteen of the 32 bytes and gives their 36 characters.
  for (; count >= 32; count -= 32, in += 32, out += 72) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
    const __m256i high =
        _mm256_shuffle_epi8(digit_table, _mm256_and_si256(_mm256_srli_epi16(bytes, 4), low_mask));
    const __m256i low = _mm256_shuffle_epi8(digit_table, _mm256_and_si256(bytes, low_mask));
    // Unpacking also works lane by lane, so the high lane's first and second hold the digits of
    // bytes 16 to 31.
    const __m256i first = _mm256_unpacklo_epi8(high, low);
    const __m256i second = _mm256_unpackhi_epi8(high, low);
    CALLSIFT_GROUP_BLOCKS(_mm256_shuffle_epi8, _mm256_or_si256, CALLSIFT_SET_BOTH_LANES, first,
                          second, block0, block1, block2);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(block0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm256_castsi256_si128(block1));
    StoreLow4(out + 32, _mm256_castsi256_si128(block2));
    // The high lane's 36 characters follow the low lane's directly.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 36), _mm256_extracti128_si256(block0, 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 52), _mm256_extracti128_si256(block1, 1));
    StoreLow4(out + 68, _mm256_extracti128_si256(block2, 1));
  }
  // For 50 bytes: one pass here gives 72 characters, SSE2 gives 36 for the next 16, and scalar
  // gives 4 for the last 2, which makes 112 = RawTextSize(50).
  return PutRawTextSse2(out, in, count);
}
#endif

HexPath DetectHexPath() {
#if CALLSIFT_X86_HEX
  // Fills in the processor data that __builtin_cpu_supports reads.
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) return HexPath::kAvx2;
  if (__builtin_cpu_supports("ssse3")) return HexPath::kSsse3;
  return HexPath::kSse2;
#elif defined(__SSE2__)
  return HexPath::kSse2;
#else
  return HexPath::kScalar;
#endif
}

}  // namespace

bool HexPathAvailable(HexPath path) {
  switch (path) {
    case HexPath::kScalar:
      return true;
    case HexPath::kSse2:
#if defined(__SSE2__)
      return true;
#else
      return false;
#endif
    case HexPath::kSsse3:
      // Detection picks the widest path, so SSSE3 is there whenever SSSE3 or AVX2 was chosen;
      // builds without run-time detection never choose either.
      return ChosenHexPath() == HexPath::kSsse3 || ChosenHexPath() == HexPath::kAvx2;
    case HexPath::kAvx2:
      return ChosenHexPath() == HexPath::kAvx2;
  }
  return false;
}

// A path that this build does not compile falls to the scalar writer.
char* PutRawTextWith(HexPath path, char* out, const uint8_t* in, size_t count) {
  switch (path) {
#if CALLSIFT_X86_HEX
    case HexPath::kAvx2:
      return PutRawTextAvx2(out, in, count);
    case HexPath::kSsse3:
      return PutRawTextSsse3(out, in, count);
#endif
#if defined(__SSE2__)
    case HexPath::kSse2:
      return PutRawTextSse2(out, in, count);
#endif
    default:
      return PutRawTextScalar(out, in, count);
  }
}

HexPath ChosenHexPath() {
  // Initialised once, on the first call; later calls reuse the answer.
  static const HexPath chosen = DetectHexPath();
  return chosen;
}

}  // namespace callsift
