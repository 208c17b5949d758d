// Helpers for tests that read callsift's JSON output back with a JSON parser.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "decode/call_filter.h"
#include "driver/run_report.h"

namespace callsift {

// The output of `kind` for a whole log, run in process.
std::string ReportInProcess(const std::vector<uint8_t>& log, OutputKind kind,
                            bool strings_only = false, const CallFilter& calls = {},
                            const TextOptions& text = {});

// Parses JSON Lines: every line must end in a line feed, parse on its own and
// use only keys that doc/callsift-json.schema.json names; a failure is
// reported and that line left out.
std::vector<nlohmann::json> ParseJsonLines(std::string_view lines);

// Fails the test when `value` holds an object key the schema does not name.
void ExpectKeysInSchema(const nlohmann::json& value);

// The log bytes a JSON string stands for: each character one byte, so every
// character must lie in ISO-8859-1.
std::string LogBytesOf(const nlohmann::json& text);

}  // namespace callsift
