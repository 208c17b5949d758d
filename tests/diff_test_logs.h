// Small logs for the comparison's tests, built from lists of records so
// that a test can edit the list and build the other log.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "log_builder.h"

namespace callsift {

struct TestRecord {
  uint32_t ordinal = 0;
  uint32_t word1 = 0;               // added to the record's position, counted from 1
  std::optional<uint32_t> leading;  // 0x100 plus the position when not set
  std::vector<uint32_t> words;
  std::vector<uint8_t> raw;         // argument bytes, when there are no words
  std::optional<std::string> path;  // object attributes blocks naming this path
};

TestRecord Allocate(uint32_t size);  // a call decoded by its prototype
TestRecord Close(uint32_t handle);   // another, whose one parameter is a handle
TestRecord ReadFile(uint32_t handle, uint32_t buffer, uint32_t length,
                    uint32_t io_status = 0xD004FE28);
TestRecord CreateFile(const std::string& path);

// The log of the records: word2 is 0x100 throughout. Unless `numbered`,
// the first header word and the leading word are the record's own, not
// counted from its position, so that moving a record does not change them.
std::vector<uint8_t> BuildTestLog(const std::vector<TestRecord>& records, bool numbered = true);

}  // namespace callsift
