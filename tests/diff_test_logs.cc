/*
 * Builds small logs for the comparison tests from TestRecord lists. The four helpers each fill in
 * one call's ordinal and argument words. BuildTestLog turns each record into one log record,
 * followed by object attributes blocks when the record carries a path.
 */
#include "diff_test_logs.h"

#include "call_ordinals.h"

namespace callsift {

TestRecord Allocate(uint32_t size) {
  TestRecord record;
  record.ordinal = kExAllocatePool;
  record.words = {size};
  return record;
}

TestRecord Close(uint32_t handle) {
  TestRecord record;
  record.ordinal = kNtClose;
  record.words = {handle};
  return record;
}

TestRecord ReadFile(uint32_t handle, uint32_t buffer, uint32_t length, uint32_t io_status) {
  TestRecord record;
  record.ordinal = kNtReadFile;
  record.words = {handle, 0, 0, 0, io_status, buffer, length, 0xD004FE00};
  return record;
}

TestRecord CreateFile(const std::string& path) {
  TestRecord record;
  record.ordinal = kNtCreateFile;
  record.words = {0xD0001000, 0x80100000, 0xD0000F00, 0xD0000F10, 0, 0x80, 1, 1, 0x60};
  record.path = path;
  return record;
}

std::vector<uint8_t> BuildTestLog(const std::vector<TestRecord>& records, bool numbered) {
  LogBuilder log;
  uint32_t position = 0;
  for (const TestRecord& record : records) {
    // Numbered records count from 1, so the first gets word1 + 1 and leading word 0x101.
    // Unnumbered records stay at position 0 and keep their own word1 and 0x100.
    if (numbered) ++position;
    Bytes args;
    for (uint32_t word : record.words) args.U32(word);
    for (uint8_t byte : record.raw) args.U8(byte);
    log.Record(record.word1 + position, 0x100, record.ordinal,
               record.leading.value_or(0x100 + position), args);
    if (record.path) log.ObjectAttributesBlocks(0xD0000F20, 0xD0000F40, *record.path);
  }
  return log.bytes();
}

}  // namespace callsift
