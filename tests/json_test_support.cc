/*
 * Runs whole reports in memory and reads their JSON Lines back for tests. ReportInProcess sends
 * the log bytes through a MemorySource and LogReader into RunReport and returns the text its
 * StringSink collected. ParseJsonLines splits that text at line feeds, parses each line and checks
 * every object key, at any depth, against property names gathered once from the schema file.
 * LogBytesOf maps a JSON string back to log bytes, one byte per character.
 */
#include "json_test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "decode/call_log.h"
#include "output/output_sink.h"

namespace callsift {

using Json = nlohmann::json;

std::string ReportInProcess(const std::vector<uint8_t>& log_bytes, OutputKind kind,
                            bool strings_only, const CallFilter& calls, const TextOptions& text) {
  StringSink sink;
  MemorySource source(log_bytes);
  LogReader log(source);
  ReportSettings settings;
  settings.kind = kind;
  settings.strings_only = strings_only;
  settings.calls = calls;
  settings.text = text;
  RunReport(log, sink, settings);
  return sink.text;
}

namespace {

// Recurses through both objects and arrays and pools every name under any "properties" object, so
// a key passes if any part of the schema names it, wherever it appears.
void CollectPropertyNames(const Json& schema, std::set<std::string>& names) {
  if (schema.is_object()) {
    if (const auto properties = schema.find("properties");
        properties != schema.end() && properties->is_object()) {
      for (const auto& [name, ignored] : properties->items()) names.insert(name);
    }
  }
  if (schema.is_structured()) {
    for (const Json& inner : schema) CollectPropertyNames(inner, names);
  }
}

const std::set<std::string>& SchemaKeys() {
  // Built on first use from the file CALLSIFT_JSON_SCHEMA names; Json::parse throws if that file
  // does not parse.
  static const std::set<std::string> keys = [] {
    std::ifstream in(CALLSIFT_JSON_SCHEMA);
    std::set<std::string> names;
    CollectPropertyNames(Json::parse(in), names);
    return names;
  }();
  return keys;
}

}  // namespace

void ExpectKeysInSchema(const Json& value) {
  if (value.is_object()) {
    for (const auto& [key, inner] : value.items()) {
      EXPECT_TRUE(SchemaKeys().contains(key)) << "key \"" << key << "\" is not in the schema";
    }
  }
  if (value.is_structured()) {
    for (const Json& inner : value) ExpectKeysInSchema(inner);
  }
}

std::vector<Json> ParseJsonLines(std::string_view lines) {
  std::vector<Json> records;
  size_t failures = 0;
  // Stops after five bad lines to keep a broken output from flooding the failures; a last line
  // without a line feed also ends the loop.
  while (!lines.empty() && failures < 5) {
    const size_t end = lines.find('\n');
    if (end == std::string_view::npos) {
      ADD_FAILURE() << "the last line has no line feed: " << lines.substr(0, 200);
      break;
    }
    const std::string_view line = lines.substr(0, end);
    lines.remove_prefix(end + 1);
    // The false argument makes a parse error yield a discarded value instead of an exception.
    Json record = Json::parse(line, nullptr, false);
    if (record.is_discarded() || !record.is_object()) {
      ADD_FAILURE() << "not a JSON object: " << line.substr(0, 200);
      ++failures;
      continue;
    }
    ExpectKeysInSchema(record);
    records.push_back(std::move(record));
  }
  return records;
}

std::string LogBytesOf(const Json& text) {
  const std::string utf8 = text.get<std::string>();
  std::string bytes;
  for (size_t i = 0; i < utf8.size(); ++i) {
    const auto lead = static_cast<uint8_t>(utf8[i]);
    if (lead < 0x80) {
      bytes.push_back(static_cast<char>(lead));
    } else if ((lead == 0xC2 || lead == 0xC3) && i + 1 < utf8.size()) {
      const auto next = static_cast<uint8_t>(utf8[++i]);
      bytes.push_back(static_cast<char>((lead & 0x03) << 6 | (next & 0x3F)));
    } else {
      // A truncated pair also lands here; the bytes decoded so far are returned.
      ADD_FAILURE() << "a character outside ISO-8859-1 at byte " << i << " of " << text;
      break;
    }
  }
  return bytes;
}

}  // namespace callsift
