// Writes call logs in the log layout, for test fixtures, the sample log and
// benchmark logs: records with their payloads, and side blocks behind them.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace callsift {

// Little-endian bytes, built up field by field.
class Bytes {
 public:
  Bytes& U8(uint8_t value);
  Bytes& U16(uint16_t value);
  Bytes& U32(uint32_t value);
  Bytes& Text(std::string_view text);  // the characters, no NUL
  Bytes& Append(const std::vector<uint8_t>& more);
  const std::vector<uint8_t>& data() const { return data_; }
  size_t size() const { return data_.size(); }

 private:
  std::vector<uint8_t> data_;
};

// Little-endian 32-bit words, back to back.
Bytes Words(std::initializer_list<uint32_t> words);

class LogBuilder {
 public:
  // A record whose payload is the leading word and `args`.
  LogBuilder& Record(uint32_t header_word1, uint32_t header_word2, uint32_t ordinal,
                     uint32_t leading_word, const Bytes& args = {});
  // A record with a payload length of its own, which need not match the
  // bytes that follow (for damaged logs).
  LogBuilder& RecordWithLength(uint32_t header_word1, uint32_t header_word2, uint32_t ordinal,
                               uint32_t payload_length, const Bytes& payload = {});
  LogBuilder& SideBlock(const Bytes& block);
  LogBuilder& SideBlockWithLength(uint32_t block_length, const Bytes& block = {});
  // The three side blocks of an object attributes pointer that names `path`:
  // the structure, its counted string and the characters.
  LogBuilder& ObjectAttributesBlocks(uint32_t object_name, uint32_t buffer, std::string_view path,
                                     uint32_t attributes = 0x40);
  // The two side blocks of a counted string pointer: the structure and the
  // characters.
  LogBuilder& CountedStringBlocks(uint32_t buffer, std::string_view text);
  LogBuilder& Append(const Bytes& raw);

  const std::vector<uint8_t>& bytes() const { return bytes_.data(); }

 private:
  Bytes bytes_;
};

}  // namespace callsift
