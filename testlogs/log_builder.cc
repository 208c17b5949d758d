/*
 * Serializes call logs in little-endian order for test fixtures. Bytes accumulates fields one by
 * one, and LogBuilder appends records and length-prefixed side blocks to a single buffer in the
 * order the calls are made. Record works out the payload length itself, while the WithLength
 * variants write whatever length the caller passes. A side block lands straight after whatever was
 * appended last, so the caller must order its blocks behind the record they belong to.
 */
#include "log_builder.h"

namespace callsift {

Bytes& Bytes::U8(uint8_t value) {
  data_.push_back(value);
  return *this;
}

Bytes& Bytes::U16(uint16_t value) {
  // Low byte first, so 0x1234 is written as 34 12.
  data_.push_back(static_cast<uint8_t>(value));
  data_.push_back(static_cast<uint8_t>(value >> 8));
  return *this;
}

Bytes& Bytes::U32(uint32_t value) {
  // A word is written as two halves, low half first: 0x11223344 becomes 44 33 22 11.
  U16(static_cast<uint16_t>(value));
  return U16(static_cast<uint16_t>(value >> 16));
}

Bytes& Bytes::Text(std::string_view text) {
  data_.insert(data_.end(), text.begin(), text.end());
  return *this;
}

Bytes& Bytes::Append(const std::vector<uint8_t>& more) {
  data_.insert(data_.end(), more.begin(), more.end());
  return *this;
}

Bytes Words(std::initializer_list<uint32_t> words) {
  Bytes bytes;
  for (uint32_t word : words) bytes.U32(word);
  return bytes;
}

LogBuilder& LogBuilder::Record(uint32_t header_word1, uint32_t header_word2, uint32_t ordinal,
                               uint32_t leading_word, const Bytes& args) {
  Bytes payload;
  // The length counts the leading word as well as the arguments: three argument words give 4 + 12
  // = 16.
  payload.U32(leading_word).Append(args.data());
  return RecordWithLength(header_word1, header_word2, ordinal,
                          static_cast<uint32_t>(payload.size()), payload);
}

LogBuilder& LogBuilder::RecordWithLength(uint32_t header_word1, uint32_t header_word2,
                                         uint32_t ordinal, uint32_t payload_length,
                                         const Bytes& payload) {
  // Each record starts with 16 header bytes: two header words, the ordinal, then the payload
  // length.
  bytes_.U32(header_word1).U32(header_word2).U32(ordinal).U32(payload_length);
  bytes_.Append(payload.data());
  return *this;
}

LogBuilder& LogBuilder::SideBlock(const Bytes& block) {
  return SideBlockWithLength(static_cast<uint32_t>(block.size()), block);
}

LogBuilder& LogBuilder::SideBlockWithLength(uint32_t block_length, const Bytes& block) {
  bytes_.U32(block_length).Append(block.data());
  return *this;
}

LogBuilder& LogBuilder::ObjectAttributesBlocks(uint32_t object_name, uint32_t buffer,
                                               std::string_view path, uint32_t attributes) {
  // The structure block holds three words: a zero, the object name pointer, then the attributes.
  SideBlock(Words({0, object_name, attributes}));
  return CountedStringBlocks(buffer, path);
}

LogBuilder& LogBuilder::CountedStringBlocks(uint32_t buffer, std::string_view text) {
  // The count is cut to 16 bits, and the second field is the count plus one. For T:\save.dat that
  // gives 11, then 12.
  const auto length = static_cast<uint16_t>(text.size());
  SideBlock(Bytes().U16(length).U16(static_cast<uint16_t>(length + 1)).U32(buffer));
  // Only the characters are written, with no NUL, so this block's length equals the count.
  return SideBlock(Bytes().Text(text));
}

LogBuilder& LogBuilder::Append(const Bytes& raw) {
  bytes_.Append(raw.data());
  return *this;
}

}  // namespace callsift
