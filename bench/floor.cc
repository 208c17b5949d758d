// The floor for callsift's kind of work: reads a file in 1 MiB blocks and
// writes every byte as two upper-case hexadecimal digits, a blank after every
// fourth byte and a line end after every 64 bytes, through one large output
// buffer to standard output.
//   floor FILE
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

constexpr size_t kBlockSize = size_t{1} << 20;
constexpr size_t kOutputSize = size_t{4} << 20;
// The text of one 64-byte line: 16 groups of eight digits and a blank, and a line end.
constexpr size_t kLineText = 16 * 9 + 1;

// The two digits of every byte value as a 16-bit unit holding the high digit
// in its first byte in memory (this program assumes a little-endian machine),
// so that four bytes' digits are put together in a register and stored at once.
constexpr std::array<uint16_t, 256> kHexPairUnits = [] {
  constexpr char digits[] = "0123456789ABCDEF";
  std::array<uint16_t, 256> units{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    units[byte] = static_cast<uint16_t>(digits[byte >> 4] | digits[byte & 0xF] << 8);
  }
  return units;
}();

inline void PutQuad(char* out, const uint8_t* in) {
  const uint64_t digits = uint64_t{kHexPairUnits[in[0]]} | uint64_t{kHexPairUnits[in[1]]} << 16 |
                          uint64_t{kHexPairUnits[in[2]]} << 32 |
                          uint64_t{kHexPairUnits[in[3]]} << 48;
  std::memcpy(out, &digits, 8);
}

bool WriteAll(const char* data, size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(1, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

class HexWriter {
 public:
  HexWriter() : out_(new char[kOutputSize + kLineText]) {}

  // One byte wherever it falls in its line. Block keeps the buffer below
  // kOutputSize plus one line's text: it checks before every whole line and
  // adds less than a line's text in its partial runs.
  void Byte(uint8_t byte) {
    std::memcpy(out_.get() + used_, &kHexPairUnits[byte], 2);
    used_ += 2;
    ++count_;
    if ((count_ & 3) == 0) out_[used_++] = ' ';
    if ((count_ & 63) == 0) out_[used_++] = '\n';
  }

  // A whole line; the line count must be at a line start.
  void Line(const uint8_t* in) {
    char* out = out_.get() + used_;
    for (int group = 0; group < 16; ++group, in += 4, out += 9) {
      PutQuad(out, in);
      out[8] = ' ';
    }
    *out = '\n';
    used_ += kLineText;
    count_ += 64;
  }

  bool Block(const uint8_t* in, size_t size) {
    size_t i = 0;
    while (i < size && (count_ & 63) != 0) Byte(in[i++]);
    for (; size - i >= 64; i += 64) {
      if (used_ >= kOutputSize && !Flush()) return false;
      Line(in + i);
    }
    if (used_ >= kOutputSize && !Flush()) return false;
    while (i < size) Byte(in[i++]);
    return used_ < kOutputSize || Flush();
  }

  bool Flush() {
    const bool ok = WriteAll(out_.get(), used_);
    used_ = 0;
    return ok;
  }

 private:
  std::unique_ptr<char[]> out_;
  size_t used_ = 0;
  uint64_t count_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  static_assert(std::endian::native == std::endian::little);
  if (argc != 2) {
    std::fprintf(stderr, "usage: floor FILE\n");
    return 2;
  }
  const int fd = ::open(argv[1], O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    std::perror(argv[1]);
    return 1;
  }
  std::unique_ptr<uint8_t[]> block(new uint8_t[kBlockSize]);
  HexWriter writer;
  for (;;) {
    const ssize_t got = ::read(fd, block.get(), kBlockSize);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      std::perror(argv[1]);
      return 1;
    }
    if (got == 0) break;
    if (!writer.Block(block.get(), static_cast<size_t>(got))) {
      std::perror("write");
      return 1;
    }
  }
  ::close(fd);
  if (!writer.Flush()) {
    std::perror("write");
    return 1;
  }
  return 0;
}
