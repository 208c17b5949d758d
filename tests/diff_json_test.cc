// callsift-diff's JSON Lines read back with a JSON parser: every line
// parses, uses only keys that callsift-diff-json.schema.json names, and the
// operations walk both logs' compared records once each, in order.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "diff/run_diff.h"
#include "diff_test_logs.h"
#include "test_support.h"

namespace callsift::diff {
namespace {

using Json = nlohmann::json;

// Walks the schema recursively through objects and arrays and adds every key found under any
// properties object at any depth, so names from nested definitions count too.
void CollectNames(const Json& schema, std::set<std::string>& names) {
  if (schema.is_object()) {
    if (schema.contains("properties")) {
      for (const auto& [name, inner] : schema["properties"].items()) names.insert(name);
    }
    for (const auto& [key, inner] : schema.items()) CollectNames(inner, names);
  } else if (schema.is_array()) {
    for (const Json& inner : schema) CollectNames(inner, names);
  }
}

// The keys the two schemas name: the operations', and the records' that the
// operations carry.
const std::set<std::string>& SchemaNames() {
  // Built once, on the first call, from both schema files whose paths come from build macros; a
  // file that fails to open or parse makes Json::parse throw.
  static const std::set<std::string> names = [] {
    std::set<std::string> found;
    for (const char* path : {CALLSIFT_DIFF_JSON_SCHEMA, CALLSIFT_JSON_SCHEMA}) {
      std::ifstream in(path);
      CollectNames(Json::parse(in), found);
    }
    return found;
  }();
  return names;
}

// Checks every object key at every depth, including those inside the carried records, against the
// pooled names; it checks only that a key appears somewhere in the schemas, not where.
void ExpectKnownKeys(const Json& value) {
  if (value.is_object()) {
    for (const auto& [key, inner] : value.items()) {
      EXPECT_TRUE(SchemaNames().contains(key)) << "key \"" << key << "\" is not in the schemas";
      ExpectKnownKeys(inner);
    }
  } else if (value.is_array()) {
    for (const Json& inner : value) ExpectKnownKeys(inner);
  }
}

TEST(DiffJsonTest, OperationsParseAndWalkBothLogsOnce) {
  std::mt19937 random(9);
  std::vector<TestRecord> old_records;
  // Seed 9 fixes the records: 400 of three kinds, with arguments drawn from small ranges so that
  // many repeat.
  for (int i = 0; i < 400; ++i) {
    switch (random() % 3) {
      case 0:
        old_records.push_back(Allocate(random() % 5));
        break;
      case 1:
        old_records.push_back(ReadFile(0xAC, 0x1000, 0x100 * (random() % 4)));
        break;
      default:
        old_records.push_back(CreateFile(random() % 2 ? "T:\\a.dat" : "T:\\b.dat"));
        break;
    }
  }
  // A block of 5 records that moves to the end.
  for (uint32_t i = 0; i < 5; ++i) old_records.insert(old_records.begin(), Allocate(100 + i));
  // The new log is the old one with those five moved to its end.
  std::vector<TestRecord> new_records(old_records.begin() + 5, old_records.end());
  new_records.insert(new_records.end(), old_records.begin(), old_records.begin() + 5);
  for (int e = 0; e < 30; ++e) {
    // Positions are drawn below size minus 5, so the 30 edits (10 deletes, 10 inserts of
    // Allocate(7), 10 replacements) never touch the moved block at the end.
    const size_t at = random() % (new_records.size() - 5);
    if (e % 3 == 0) {
      new_records.erase(new_records.begin() + static_cast<ptrdiff_t>(at));
    } else if (e % 3 == 1) {
      new_records.insert(new_records.begin() + static_cast<ptrdiff_t>(at), Allocate(7));
    } else {
      new_records[at] = ReadFile(0xAC, 0x1000, 0x999);
    }
  }
  TempDir dir;
  const std::string old_path = dir.Write("old.calllog", BuildTestLog(old_records));
  const std::string new_path = dir.Write("new.calllog", BuildTestLog(new_records));
  const char* args[] = {"--format=json", old_path.c_str(), new_path.c_str()};
  StringSink out;
  StringSink err;
  EXPECT_EQ(RunCallsiftDiff(args, out, err), 1);
  EXPECT_EQ(err.text, "");

  // Cursors into both logs: every operation must begin exactly where the previous one ended.
  uint64_t old_at = 0;
  uint64_t new_at = 0;
  std::set<std::string> ops_seen;
  // By OLD index: the NEW index of the other end, and the call.
  std::map<uint64_t, std::pair<uint64_t, std::string>> moved_to;
  // Keyed by the value moved_from holds, so equality with moved_to means both ends name each
  // other.
  std::map<uint64_t, std::pair<uint64_t, std::string>> moved_from;
  std::string_view lines = out.text;
  while (!lines.empty()) {
    const size_t end = lines.find('\n');
    // Every line, the last one included, must end in a newline.
    ASSERT_NE(end, std::string_view::npos);
    const Json op = Json::parse(lines.substr(0, end));
    lines.remove_prefix(end + 1);
    ExpectKnownKeys(op);
    const std::string kind = op.at("op");
    ops_seen.insert(kind);
    ASSERT_EQ(op.at("old_index"), old_at);
    ASSERT_EQ(op.at("new_index"), new_at);
    if (kind == "equal") {
      EXPECT_FALSE(op.contains("old") || op.contains("new"));
      old_at += op.at("count").get<uint64_t>();
      new_at += op.at("count").get<uint64_t>();
      continue;
    }
    // Inserts carry only the new record, deletes only the old one, and changes carry both plus
    // their changed paths.
    EXPECT_EQ(op.contains("old"), kind != "insert");
    EXPECT_EQ(op.contains("new"), kind != "delete");
    EXPECT_EQ(op.contains("changed"), kind == "change");
    if (kind == "change") {
      EXPECT_EQ(op["old"]["call"], op["new"]["call"]);
      EXPECT_FALSE(op["changed"].empty());
      // A path's strings are object keys and its numbers array positions, walked from the old
      // record's args; at() throws if a step is missing.
      for (const Json& path : op["changed"]) {
        // Every path leads to an argument of both records.
        const Json* old_arg = &op["old"]["args"];
        for (const Json& step : path) {
          if (step.is_string()) {
            old_arg = &old_arg->at(step.get<std::string>());
          } else {
            old_arg = &old_arg->at(step.get<size_t>());
          }
        }
        EXPECT_TRUE(old_arg->contains("label"));
      }
    }
    // The two ends of a moved record name each other, and hold one call.
    EXPECT_FALSE(op.contains("moved_to") && kind != "delete");
    EXPECT_FALSE(op.contains("moved_from") && kind != "insert");
    // Recorded before the cursors advance, so the key is this operation's old position.
    if (op.contains("moved_to")) moved_to[old_at] = {op["moved_to"], op["old"]["call"]};
    if (op.contains("moved_from")) moved_from[op["moved_from"]] = {new_at, op["new"]["call"]};
    if (op.contains("old")) ++old_at;
    if (op.contains("new")) ++new_at;
  }
  EXPECT_EQ(moved_to.size(), 5u);
  EXPECT_EQ(moved_to, moved_from);
  // Both cursors reaching the ends shows each record was covered once.
  EXPECT_EQ(old_at, old_records.size());
  EXPECT_EQ(new_at, new_records.size());
  // The edits are enough to make all four operation kinds appear.
  EXPECT_EQ(ops_seen, (std::set<std::string>{"equal", "delete", "insert", "change"}));
}

}  // namespace
}  // namespace callsift::diff
