// Reads the JSON Lines output back: each line must parse, name only keys the
// schema in doc/ names, and carry everything the text report shows. A small
// converter rebuilds the text report from the JSON alone and must match the
// real one byte for byte.
#include "output/json_output.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "bench_log.h"
#include "call_ordinals.h"
#include "every_call_log.h"
#include "json_test_support.h"
#include "output/output_sink.h"
#include "output/report_line.h"
#include "output/verbose_string.h"
#include "tables/value_tables.h"
#include "test_support.h"

namespace callsift {
namespace {

using Json = nlohmann::json;

// The width in hexadecimal digits the text report gives a value of `type`.
int DigitsOfType(const std::string& type) {
  if (type == "byte") return 2;
  if (type == "ushort") return 4;
  return 8;
}

// "0x" and at least `digits` upper-case hexadecimal digits.
std::string HexText(uint64_t value, int digits) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%0*llX", digits, static_cast<unsigned long long>(value));
  return text;
}

// A raw dump as the text report writes it: groups of four bytes, each
// followed by a blank; a shorter last group has none.
std::string RawGroups(const std::string& hex) {
  std::string text;
  for (size_t i = 0; i < hex.size(); i += 8) {
    text += hex.substr(i, 8);
    if (i + 8 <= hex.size()) text += ' ';
  }
  return text;
}

void RebuildArg(const Json& arg, bool strings_only, bool verbose, std::string& out);

void RebuildArgs(const Json& args, bool strings_only, bool verbose, std::string& out) {
  for (size_t i = 0; i < args.size(); ++i) {
    if (i > 0 && !strings_only) out += ',';
    RebuildArg(args[i], strings_only, verbose, out);
  }
}

// An I/O control code's text: its name, or its four fields.
std::string ControlCodeText(const Json& arg) {
  const Json& names = arg.at("names");
  std::string text = "(";
  if (!names.empty()) {
    text += names[0].get<std::string>();
  } else {
    char device[16];
    std::snprintf(device, sizeof device, "device 0x%04X", arg.at("device_type").get<unsigned>());
    char function[24];
    std::snprintf(function, sizeof function, "|function 0x%X|", arg.at("function").get<unsigned>());
    text += arg.value("device", std::string(device));
    text += function;
    text += arg.at("method").get<std::string>();
    text += '|';
    text += arg.at("access").get<std::string>();
  }
  text += ')';
  return text;
}

// The parenthesised names of the verbose report: the names, then the bits no
// name covers; nothing when there is neither.
std::string VerboseNamesText(const Json& arg) {
  if (arg.contains("device_type")) return ControlCodeText(arg);
  const Json& names = arg.at("names");
  const uint64_t remainder = arg.value("remainder", uint64_t{0});
  if (names.empty() && remainder == 0) return "";
  std::string text = "(";
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += '|';
    text += names[i].get<std::string>();
  }
  if (remainder != 0) {
    if (!names.empty()) text += '|';
    text += HexText(remainder, 8);
  }
  return text + ')';
}

// One argument; in strings-only mode just the strings under it. A parameter
// of the verbose decoding carries its C type.
void RebuildArg(const Json& arg, bool strings_only, bool verbose, std::string& out) {
  if (!strings_only) {
    const std::string label = arg.at("label").get<std::string>();
    if (!label.empty()) out += label + "=";
    if (arg.contains("hex")) out += RawGroups(arg.at("hex").get<std::string>());
    if (arg.contains("value_hex")) {
      const std::string hex = arg.at("value_hex").get<std::string>();
      EXPECT_EQ(std::stoull(hex, nullptr, 16), arg.at("value").get<uint64_t>());
      out += "0x" + hex;
    } else if (arg.contains("ctype")) {
      out += HexText(arg.at("value").get<uint32_t>(), 8);
    } else if (arg.contains("value")) {
      out += HexText(arg.at("value").get<uint32_t>(), DigitsOfType(arg.at("type")));
    }
    if (arg.contains("tag")) out += "('" + LogBytesOf(arg.at("tag")) + "')";
    if (verbose && arg.contains("names")) {
      out += VerboseNamesText(arg);
    } else if (arg.contains("names")) {
      // A named argument always shows its parentheses, empty when no name applies.
      out += '(';
      for (size_t i = 0; i < arg.at("names").size(); ++i) {
        if (i > 0) out += '|';
        out += arg.at("names")[i].get<std::string>();
      }
      out += ')';
    }
  }
  if (arg.contains("fields")) {
    if (!strings_only) out += '{';
    RebuildArgs(arg.at("fields"), strings_only, verbose, out);
    if (!strings_only) out += '}';
  }
  if (arg.contains("string")) {
    const std::string bytes = LogBytesOf(arg.at("string"));
    out += "{\"" + (verbose ? EscapeVerboseString(bytes) : bytes) + "\"}";
  }
}

std::string RebuildLine(const Json& record, bool strings_only, bool verbose = false) {
  std::string out = HexText(record.at("word1").get<uint32_t>(), 8) + " " +
                    HexText(record.at("word2").get<uint32_t>(), 8) + " ";
  if (record.contains("leading")) out += HexText(record.at("leading").get<uint32_t>(), 8) + " ";
  out += record.at("call").get<std::string>() + "(";
  RebuildArgs(record.at("args"), strings_only, verbose, out);
  return out + ");\n";
}

std::string Rebuild(const std::vector<Json>& records, bool strings_only, bool verbose = false) {
  std::string text;
  for (const Json& record : records) text += RebuildLine(record, strings_only, verbose);
  return text;
}

// The JSON Lines of `log` parse, use only the schema's keys, and rebuild the
// text report in the same mode.
std::vector<Json> ExpectJsonRebuildsText(const std::vector<uint8_t>& log, bool strings_only) {
  const std::string json = ReportInProcess(log, OutputKind::kJson, strings_only);
  const std::vector<Json> records = ParseJsonLines(json);
  EXPECT_EQ(Rebuild(records, strings_only), ReportInProcess(log, OutputKind::kText, strings_only));
  return records;
}

TEST(JsonOutputTest, RebuildsTheTextReportOfTheSampleLog) {
  // Through the executable, as a user runs it.
  for (const bool strings_only : {false, true}) {
    SCOPED_TRACE(strings_only ? "strings-only" : "normal");
    // Options come before the log.
    std::vector<std::string> text_args = {CALLSIFT_SAMPLE_LOG};
    if (strings_only) text_args.insert(text_args.begin(), "--strings");
    std::vector<std::string> json_args = text_args;
    json_args.insert(json_args.begin(), "--format=json");
    const ExeRun text = RunCallsiftExe(text_args);
    const ExeRun json = RunCallsiftExe(json_args);
    ASSERT_EQ(text.status, 0);
    ASSERT_EQ(json.status, 0);
    EXPECT_EQ(json.err, "");
    const std::vector<Json> records = ParseJsonLines(json.out);
    EXPECT_EQ(records.size(), strings_only ? 8u : 35u);
    EXPECT_EQ(Rebuild(records, strings_only), text.out);
  }
}

TEST(JsonOutputTest, RebuildsTheTextReportOfGeneratedLogs) {
  // Every kind of record the benchmark generator writes: flags, enumerations,
  // nested structure blocks, counted strings and large raw dumps.
  for (const BenchProfile profile : {BenchProfile::kMixed, BenchProfile::kRawHeavy}) {
    SCOPED_TRACE(std::string(BenchProfileName(profile)));
    BenchLogGenerator generator(profile, 3);
    std::vector<uint8_t> log;
    generator.AppendRecords(size_t{3} << 20, log);
    const std::vector<Json> records = ExpectJsonRebuildsText(log, false);
    EXPECT_EQ(records.size(), generator.records());
    const std::vector<Json> with_strings = ExpectJsonRebuildsText(log, true);
    if (profile == BenchProfile::kMixed) {
      EXPECT_GT(with_strings.size(), 100u);
    }
  }
}

// Finds the first "string" under `args`, or null.
const Json* FirstString(const Json& args) {
  for (const Json& arg : args) {
    if (arg.contains("string")) return &arg.at("string");
    if (arg.contains("fields")) {
      if (const Json* found = FirstString(arg.at("fields"))) return found;
    }
  }
  return nullptr;
}

TEST(JsonOutputTest, SmallRecordsShowEachRuleOfTheLines) {
  // Every byte a JSON string must escape or widen, but NUL, which ends a string block.
  const std::string odd_text = "q\"b\\s\x01\x08\t\n\r\x1F sp\x7F\x80\x9F\xA0\xE9\xFF";
  struct Case {
    const char* name;
    LogBuilder log;
    size_t lines;  // in normal mode
    std::function<void(const std::vector<Json>&)> check;
  };
  const std::vector<Case> cases = {
      {"payloads shorter than the leading word",
       LogBuilder()
           .RecordWithLength(1, 2, kNtClose, 0)
           .RecordWithLength(1, 2, kNtOpenFile, 3, Bytes().U8(0xAB).U8(0xCD).U8(0xEF)),
       2,
       [](const std::vector<Json>& records) {
         for (const Json& record : records) EXPECT_FALSE(record.contains("leading")) << record;
         EXPECT_EQ(records[1]["args"][0]["hex"], "ABCDEF");
         EXPECT_EQ(records[1]["args"][0]["type"], "raw");
       }},
      {"a zero pointer leads to no block", LogBuilder().Record(1, 2, kNtDeleteFile, 3, Words({0})),
       1,
       [](const std::vector<Json>& records) {
         const Json& arg = records[0]["args"][0];
         EXPECT_EQ(arg["type"], "object_attributes");
         EXPECT_EQ(arg["value"], 0);
         EXPECT_FALSE(arg.contains("fields"));
       }},
      {"raw dumps: empty, one group, a group and a part",
       LogBuilder()
           .Record(1, 2, kKeQueryPerformanceCounter, 0)
           .Record(1, 2, kKeQuerySystemTime, 0, Words({0x04030201}))
           .Record(1, 2, kKeQuerySystemTime, 0, Words({0xD0C0B0A0}).U8(0x0F)),
       3,
       [](const std::vector<Json>& records) {
         EXPECT_EQ(records[0]["args"][0]["hex"], "");
         EXPECT_EQ(records[1]["args"][0]["hex"], "01020304");
         EXPECT_EQ(records[2]["args"][0]["hex"], "A0B0C0D00F");
       }},
      {"flags and enumerations without a name",
       LogBuilder()
           .Record(1, 2, kNtCreateMutant, 0, Words({0xD0000000, 0, 0}))
           .Record(1, 2, kNtQueryInformationFile, 0, Words({0xA8, 0, 0, 0x18, 0xEEEE})),
       2,
       [](const std::vector<Json>& records) {
         const Json& access = records[0]["args"][1];
         EXPECT_EQ(access["type"], "access_mask");
         EXPECT_EQ(access["names"], Json::array());
         const Json& info_class = records[1]["args"][4];
         EXPECT_EQ(info_class["type"], "info_class");
         EXPECT_EQ(info_class["names"], Json::array());
       }},
      {"a string of awkward bytes",
       LogBuilder()
           .Record(1, 2, kNtDeleteFile, 3, Words({0x10}))
           .ObjectAttributesBlocks(0x20, 0x30, odd_text),
       1,
       [&odd_text](const std::vector<Json>& records) {
         const Json* text = FirstString(records[0]["args"]);
         ASSERT_NE(text, nullptr);
         EXPECT_EQ(LogBytesOf(*text), odd_text);
       }},
      {"a record cut inside its side blocks is left out",
       LogBuilder()
           .Record(1, 2, kNtClose, 3)
           .Record(1, 2, kNtDeleteFile, 3, Words({0x10}))
           .SideBlock(Words({0, 0x20, 0x40}))
           .SideBlockWithLength(8, Words({0x00050004})),
       1, [](const std::vector<Json>& records) { EXPECT_EQ(records[0]["call"], "NtClose"); }},
      {"a record cut inside its payload is left out",
       LogBuilder().Record(1, 2, kNtClose, 3).RecordWithLength(1, 2, kNtClose, 8, Words({1})), 1,
       [](const std::vector<Json>& records) { EXPECT_EQ(records[0]["offset"], 0); }},
      {"an unknown ordinal ends the records",
       LogBuilder().Record(1, 2, kNtClose, 3).Record(4, 5, 372, 6).Record(7, 8, kNtClose, 9), 1,
       [](const std::vector<Json>& records) { EXPECT_EQ(records[0]["word1"], 1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Json> records = ExpectJsonRebuildsText(c.log.bytes(), false);
    ASSERT_EQ(records.size(), c.lines);
    c.check(records);
    ExpectJsonRebuildsText(c.log.bytes(), true);
  }
}

TEST(JsonOutputTest, NamesWrittenAgainAreThoseOfTheirOwnTableAndValue) {
  // Values of every named table, each many times more than the output keeps
  // names for, written twice by one output (the second time, as far as it
  // can, from what it kept) and once each by outputs that never saw another.
  const NameTable* const tables[] = {&AccessFlagTable, &DispositionTable, &CreateOptionTable,
                                     &ObjectFlagTable, &FileInformationClassTable};
  std::vector<std::pair<const NameTable*, uint32_t>> cases;
  for (const NameTable* table : tables) {
    for (uint32_t i = 0; i < 300; ++i) {
      uint32_t value = i % 64;
      for (size_t row = 0; row < table->rows.size() && row < 32; ++row) {
        if ((i >> (row % 9)) & 1) value |= table->rows[row].value;
      }
      cases.emplace_back(table, value);
    }
  }
  const ArgDescriptor descriptor{"Flags", ArgAccessMask};
  RecordFrame frame;
  frame.name = "Test";
  const auto write = [&](JsonOutput& json, const NameTable& table, uint32_t value) {
    json.BeginRecord(frame);
    json.Number(descriptor, value, 4);
    json.Names(table, value);
    ASSERT_TRUE(json.EndRecord());
  };
  StringSink kept_sink;
  ReportLine kept_line(kept_sink);
  JsonOutput kept(kept_line, false);
  for (int pass = 0; pass < 2; ++pass) {
    for (const auto& [table, value] : cases) write(kept, *table, value);
  }
  ASSERT_TRUE(kept.Finish());
  std::string expected;
  for (const auto& [table, value] : cases) {
    StringSink sink;
    ReportLine line(sink);
    JsonOutput fresh(line, false);
    write(fresh, *table, value);
    ASSERT_TRUE(fresh.Finish());
    expected += sink.text;
  }
  ASSERT_EQ(kept_sink.text.size(), 2 * expected.size());
  EXPECT_EQ(kept_sink.text.substr(0, expected.size()), expected);
  EXPECT_EQ(kept_sink.text.substr(expected.size()), expected);
  EXPECT_NE(expected.find("\"names\":[\"FILE_"), std::string::npos);
}

TEST(JsonOutputTest, PrototypeRecordsWrittenWholeAreTheirParametersSpeltOneByOne) {
  // Every call decoded by its prototype, with argument words that reach
  // every kind of name (none, some, a remainder, a control code's fields),
  // written whole twice by one output (the second time from the texts it
  // kept, through many more values than it keeps names for), against each
  // record written by a fresh output parameter by parameter, from copies
  // of the parameters that the output never made texts for.
  const uint32_t patterns[][2] = {
      {0, 0}, {1, 2}, {0xFFFFFFFF, 0x80000000}, {0x00000103, 0x0022C004}, {0x656C6946, 0x656C6936}};
  struct Case {
    RecordFrame frame;
    std::vector<uint8_t> args;
  };
  std::vector<Case> cases;
  for (uint32_t ordinal = 1; ordinal <= kCallCount; ++ordinal) {
    const CallPrototype& call = PrototypeOf(ordinal);
    if (!ShapeOfCall(ordinal).one_raw_dump || !call.FitsArgumentBytes(call.param_bytes)) continue;
    for (size_t p = 0; p < std::size(patterns); ++p) {
      Case& c = cases.emplace_back();
      c.frame.offset = 40 * cases.size();
      c.frame.word1 = static_cast<uint32_t>(cases.size());
      c.frame.word2 = 0x1000 * ordinal;
      c.frame.has_leading = true;
      c.frame.leading = 0xF8;
      c.frame.ordinal = ordinal;
      c.frame.name = call.name;
      for (size_t i = 0; i < call.param_bytes; i += 4) {
        const uint32_t word = patterns[p][(i / 4) % 2] + static_cast<uint32_t>(p * i);
        for (int b = 0; b < 4; ++b) c.args.push_back(static_cast<uint8_t>(word >> (8 * b)));
      }
    }
  }
  ASSERT_GT(cases.size(), 256u);

  StringSink whole_sink;
  ReportLine whole_line(whole_sink);
  JsonOutput whole(whole_line, false);
  for (int pass = 0; pass < 2; ++pass) {
    for (const Case& c : cases) {
      ASSERT_TRUE(whole.PrototypeRecord(c.frame, PrototypeOf(c.frame.ordinal), c.args));
    }
  }
  ASSERT_TRUE(whole.Finish());

  std::string expected;
  for (const Case& c : cases) {
    StringSink sink;
    ReportLine line(sink);
    JsonOutput fresh(line, false);
    fresh.BeginRecord(c.frame);
    size_t at = 0;
    for (const ParamPrototype& param : PrototypeOf(c.frame.ordinal).params) {
      const ParamPrototype copy = param;
      fresh.Param(copy, LoadParamValue(c.args.data() + at, copy.width));
      at += copy.width;
    }
    ASSERT_TRUE(fresh.EndRecord());
    ASSERT_TRUE(fresh.Finish());
    expected += sink.text;
  }
  ASSERT_EQ(whole_sink.text.size(), 2 * expected.size());
  EXPECT_EQ(whole_sink.text.substr(0, expected.size()), expected);
  EXPECT_EQ(whole_sink.text.substr(expected.size()), expected);
  // Every line is JSON, and the cases reach names, remainders and fields.
  EXPECT_EQ(ParseJsonLines(expected).size(), cases.size());
  for (const char* key : {"\"names\":[\"", "\"remainder\":", "\"device_type\":", "\"tag\":",
                          "\"value_hex\":", "\"args\":[]"}) {
    EXPECT_NE(expected.find(key), std::string::npos) << key;
  }
}

TEST(JsonOutputTest, StringsOnlyKeepsEveryArgumentOfRecordsWithAString) {
  LogBuilder log;
  log.Record(1, 2, kNtDeleteFile, 3, Words({0}))
      .Record(1, 2, kNtDeleteFile, 3, Words({0x10}))
      .ObjectAttributesBlocks(0x20, 0x30, "x")
      .Record(1, 2, kNtClose, 3, Words({0xA8}));
  const std::vector<Json> all = ExpectJsonRebuildsText(log.bytes(), false);
  const std::vector<Json> strings = ExpectJsonRebuildsText(log.bytes(), true);
  ASSERT_EQ(all.size(), 3u);
  ASSERT_EQ(strings.size(), 1u);
  EXPECT_EQ(strings[0], all[1]);
}

TEST(JsonOutputTest, RebuildsTheVerboseTextReport) {
  // The sample log, the fixture with every call, and generated logs.
  std::vector<std::vector<uint8_t>> logs = {ReadFileBytes(CALLSIFT_SAMPLE_LOG),
                                            BuildEveryCallLog()};
  for (const BenchProfile profile : {BenchProfile::kMixed, BenchProfile::kPrototype}) {
    BenchLogGenerator generator(profile, 3);
    generator.AppendRecords(size_t{2} << 20, logs.emplace_back());
  }
  TextOptions verbose;
  verbose.verbose = true;
  for (const std::vector<uint8_t>& log : logs) {
    for (const bool strings_only : {false, true}) {
      const std::vector<Json> records =
          ParseJsonLines(ReportInProcess(log, OutputKind::kJson, strings_only, {}, verbose));
      EXPECT_EQ(Rebuild(records, strings_only, true),
                ReportInProcess(log, OutputKind::kText, strings_only, {}, verbose));
      EXPECT_FALSE(records.empty());
    }
  }
}

TEST(JsonOutputTest, VerboseParametersCarryTheirKindCTypeAndSixteenDigitsOfA64BitValue) {
  LogBuilder log;
  log.Record(1, 2, 149, 3, Words({0x80050A00, 0x89ABCDEF, 0xFFFFFFF0, 0}));  // KeSetTimer
  log.Record(1, 2, 15, 3, Words({0x240, 0x656C6946}));          // ExAllocatePoolWithTag
  log.Record(1, 2, 184, 3, Words({0, 0, 0, 0x00403000, 0x4}));  // NtAllocateVirtualMemory
  TextOptions verbose;
  verbose.verbose = true;
  const std::vector<Json> records =
      ParseJsonLines(ReportInProcess(log.bytes(), OutputKind::kJson, false, {}, verbose));
  ASSERT_EQ(records.size(), 3u);
  const Json& due = records[0].at("args").at(1);
  EXPECT_EQ(due.at("type"), "longlong");
  EXPECT_EQ(due.at("ctype"), "LARGE_INTEGER");
  EXPECT_EQ(due.at("value").get<uint64_t>(), 0xFFFFFFF089ABCDEFu);
  EXPECT_EQ(due.at("value_hex"), "FFFFFFF089ABCDEF");
  EXPECT_FALSE(due.contains("names"));
  const Json& tag = records[1].at("args").at(1);
  EXPECT_EQ(tag.at("type"), "pool_tag");
  EXPECT_EQ(tag.at("tag"), "File");
  const Json& allocation = records[2].at("args").at(3);
  EXPECT_EQ(allocation.at("type"), "flags");
  EXPECT_EQ(allocation.at("names"), Json::parse(R"(["MEM_COMMIT","MEM_RESERVE"])"));
  EXPECT_EQ(allocation.at("remainder"), 0x400000);
  EXPECT_FALSE(records[2].at("args").at(4).contains("remainder"));
}

TEST(JsonOutputTest, TheVerboseSummaryCountsWhatTheSummaryCounts) {
  BenchLogGenerator generator(BenchProfile::kMixed, 9);
  std::vector<uint8_t> log;
  generator.AppendRecords(size_t{1} << 20, log);
  TextOptions verbose;
  verbose.verbose = true;
  EXPECT_EQ(ReportInProcess(log, OutputKind::kSummaryJson, false, {}, verbose),
            ReportInProcess(log, OutputKind::kSummaryJson));
  EXPECT_EQ(ReportInProcess(log, OutputKind::kSummaryJson, true, {}, verbose),
            ReportInProcess(log, OutputKind::kSummaryJson, true));
}

}  // namespace
}  // namespace callsift
