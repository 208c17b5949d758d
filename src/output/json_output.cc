/*
 * Writes each decoded record as one JSON line into a shared ReportLine. A record runs from
 * BeginRecord, through its arguments, to EndRecord, which closes and keeps the line; DropRecord
 * ends it instead and closes any part already kept, marked "cut". Text that repeats is made once
 * and copied. Per-call and per-parameter openings are built on first use into function-local
 * statics. Argument openings and names texts are kept in 256-slot hashed arrays on the instance,
 * and each slot holds the key it was made for, so a slot shared by another key is rebuilt.
 */
#include "output/json_output.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "output/hex_text.h"
#include "output/name_rules.h"
#include "output/text_names.h"
#include "tables/call_catalogue.h"
#include "tables/control_code.h"

namespace callsift {

namespace {

// Keeps the names text just written for a table and value, when it fits;
// otherwise keeps none.
template <typename Kept, typename Table, typename Value>
void KeepNamesText(Kept& kept, std::string_view text, const Table& table, Value value) {
  // Size is cleared first, so a text that does not fit leaves the slot empty instead of matching
  // an earlier table and value.
  kept.size = 0;
  if (text.size() > kept.text.size()) return;
  std::memcpy(kept.text.data(), text.data(), text.size());
  // Row pointer, row count, rule and value together form the key that Names and KeepsVerboseNames
  // compare before reuse.
  kept.rows = table.rows.data();
  kept.row_count = table.rows.size();
  kept.rule = table.rule;
  kept.value = value;
  // Size is set last, and a non-zero size is what marks the slot as valid. It fits a uint8_t
  // because the text is at most the array's 112 or 128 bytes.
  kept.size = static_cast<uint8_t>(text.size());
}

}  // namespace

// Each known ArgType maps to a fixed word; any other code falls to "raw".
std::string_view JsonTypeName(ArgType type) {
  switch (type) {
    case ArgByte:
      return "byte";
    case ArgUshort:
      return "ushort";
    case ArgUlong:
      return "ulong";
    case ArgObjectAttributes:
      return "object_attributes";
    case ArgObjectFlags:
      return "object_flags";
    case ArgAccessMask:
      return "access_mask";
    case ArgDisposition:
      return "disposition";
    case ArgCreateOptions:
      return "create_options";
    case ArgString:
      return "string";
    case ArgStringBuffer:
      return "string_buffer";
    case ArgInfoClass:
      return "info_class";
    default:
      return "raw";
  }
}

void JsonOutput::BeginRecord(const RecordFrame& frame) {
  line_.ResetLine();
  // The room is the larger of the padded call text, which PutCallText copies as all 128 bytes, and
  // the spelt form: 48 for keys and ordinal plus the escaped name.
  char* out = line_.Reserve(kRecordStartRoom + std::max(sizeof(JsonCallText::text),
                                                        48 + JsonStringRoom(frame.name.size())));
  out = PutRecordStart(out, frame);
  // The ordinal, the call and the opening of the list, in one copy when the
  // name is the catalogue's.
  const JsonCallText* call_text = frame.ordinal >= 1 && frame.ordinal <= kCallCount &&
                                          LookUpCall(frame.ordinal).name.data() == frame.name.data()
                                      ? &call_texts_[frame.ordinal]
                                      : nullptr;
  // The name is matched by address, so only the catalogue's own string uses the kept text. A size
  // of 0 means that text was too long to keep.
  if (call_text && call_text->size != 0) {
    out = PutCallText(out, *call_text);
  } else {
    out = PutLiteral(out, ",\"ordinal\":");
    out = PutJsonNumber(out, frame.ordinal);
    out = PutLiteral(out, ",\"call\":");
    out = PutJsonString(out, frame.name);
    out = PutLiteral(out, ",\"args\":[");
  }
  // The commit stops at the real end, so any padding copied past it is overwritten by what
  // follows.
  line_.CommitTo(out);
  // The new list is empty: no object is open and no comma goes before its first argument.
  argument_open_ = false;
  first_in_list_ = true;
}

JsonOutput::ArgumentKeys& JsonOutput::MakeKeys(ArgumentKeys& keys,
                                               const ArgDescriptor& descriptor) {
  const std::string_view label = descriptor.label;
  // The same label made anew elsewhere (a table made while running): the
  // same text.
  if (keys.size != 0 && keys.label_size == label.size() && keys.type == descriptor.type &&
      std::memcmp(keys.label.data(), label.data(), label.size()) == 0) {
    // The slot now answers lookups of this label's address in KeysOf directly.
    keys.label_place = label.data();
    return keys;
  }
  // Size is cleared before the checks, so each early return leaves an empty slot and StartArgument
  // falls back to StartArgumentSpelt.
  keys.size = 0;
  const std::string_view type = JsonTypeName(descriptor.type);
  // A label longer than the 40-byte copy cannot be kept, since later matches compare against that
  // copy.
  if (label.size() > keys.label.size()) return keys;
  char text[JsonStringRoom(std::tuple_size_v<decltype(keys.label)>) + 48];
  char* out = PutLiteral(text, "{\"label\":");
  out = PutJsonString(out, label);
  out = PutLiteral(out, ",\"type\":\"");
  // The +1 counts the closing quote; the whole opening must fit the 112-byte text.
  if (static_cast<size_t>(out - text) + type.size() + 1 > keys.text.size()) return keys;
  out = PutLiteral(out, type);
  *out++ = '"';
  std::memcpy(keys.text.data(), text, static_cast<size_t>(out - text));
  if (!label.empty()) std::memcpy(keys.label.data(), label.data(), label.size());
  keys.label_size = static_cast<uint8_t>(label.size());
  keys.label_place = label.data();
  keys.type = descriptor.type;
  // Bytes past size stay as padding; StartArgument copies them and then overwrites them.
  keys.size = static_cast<uint8_t>(out - text);
  return keys;
}

char* JsonOutput::StartArgumentSpelt(const ArgDescriptor& descriptor, size_t more) {
  CloseArgument();
  const std::string_view type = JsonTypeName(descriptor.type);
  // The 32 covers the close brace, the comma, the keys and the quotes around the type.
  char* out = line_.Reserve(32 + JsonStringRoom(descriptor.label.size()) + type.size() + more);
  if (!first_in_list_) *out++ = ',';
  first_in_list_ = false;
  out = PutLiteral(out, "{\"label\":");
  out = PutJsonString(out, descriptor.label);
  out = PutLiteral(out, ",\"type\":\"");
  out = PutLiteral(out, type);
  *out++ = '"';
  return out;
}

void JsonOutput::Names(const NameTable& table, uint32_t value) {
  // The names of the same value in the same table, kept from before: one
  // fixed copy.
  const uint64_t key = reinterpret_cast<uintptr_t>(table.rows.data()) ^ uint64_t { value } << 8;
  KeptNames& kept = kept_names_[(key * 0x9E3779B97F4A7C15u) >> (64 - 8)];
  // Keys that collide share a slot, so the full key is compared.
  if (kept.size != 0 && kept.value == value && kept.rows == table.rows.data() &&
      kept.row_count == table.rows.size() && kept.rule == table.rule) {
    // All 112 bytes are reserved because the whole array is copied, but only size bytes are
    // committed.
    char* out = line_.Reserve(kept.text.size());
    std::memcpy(out, kept.text.data(), kept.text.size());
    line_.CommitTo(out + kept.size);
    return;
  }
  // The start offset lets the finished ,"names":[...] text be read back and kept.
  const size_t start = line_.Line().size();
  line_.AppendText(",\"names\":[");
  bool first = true;
  ForEachName(table, value, [&](const NameRow& row) {
    char* out = line_.Reserve(1 + JsonStringRoom(row.name.size()));
    if (!first) *out++ = ',';
    first = false;
    line_.CommitTo(PutJsonString(out, row.name));
  });
  line_.AppendChar(']');
  // This spans from ,"names":[ to ]; it is kept only if it fits 112 bytes.
  const std::string_view text = line_.Line().substr(start);
  KeepNamesText(kept, text, table, value);
}

// Writes sixteen digits, high half first: 0x100000002 gives 8 digits of 1, then 8 digits of 2.
// Each PutHex32 fills a fixed 8 places.
char* JsonOutput::PutValueHex(char* out, uint64_t value) {
  out = PutLiteral(out, ",\"value_hex\":\"");
  PutHex32(out, static_cast<uint32_t>(value >> 32));
  PutHex32(out + 8, static_cast<uint32_t>(value));
  return PutLiteral(out + 16, "\"");
}

char* JsonOutput::PutPoolTag(char* out, uint32_t tag) {
  char chars[4];
  // When PoolTagChars rejects the tag, no "tag" field is written.
  if (!PoolTagChars(tag, chars)) return out;
  out = PutLiteral(out, ",\"tag\":");
  return PutJsonString(out, std::string_view(chars, 4));
}

void JsonOutput::PutParamSpelt(const ParamPrototype& param, uint64_t value) {
  const std::string_view kind = ValueKindName(param.kind);
  // The 96 covers the keys, a 20-digit value and ,"value_hex" with its 16 digits.
  // JsonStringRoom(4) is for a tag.
  char* out = line_.Reserve(96 + JsonStringRoom(param.name.size()) + kind.size() +
                            JsonStringRoom(param.ctype.size()) + JsonStringRoom(4));
  out = PutLiteral(out, "{\"label\":");
  out = PutJsonString(out, param.name);
  out = PutLiteral(out, ",\"type\":\"");
  out = PutLiteral(out, kind);
  out = PutLiteral(out, "\",\"ctype\":");
  out = PutJsonString(out, param.ctype);
  out = PutLiteral(out, ",\"value\":");
  out = PutJsonNumber(out, value);
  // Only 8-byte parameters carry value_hex.
  if (param.width == 8) out = PutValueHex(out, value);
  if (param.kind == ValueKind::kPoolTag) out = PutPoolTag(out, static_cast<uint32_t>(value));
  line_.CommitTo(out);
}

void JsonOutput::PutAndKeepVerboseNames(KeptVerboseNames& kept, const VerboseNameTable& table,
                                        uint64_t value) {
  const size_t start = line_.Line().size();
  const NamedValue named = NameValue(table, value);
  line_.AppendText(",\"names\":[");
  for (size_t i = 0; i < named.count; ++i) {
    char* out = line_.Reserve(1 + JsonStringRoom(named.name_slots[i].size()));
    if (i > 0) *out++ = ',';
    line_.CommitTo(PutJsonString(out, named.name_slots[i]));
  }
  // The 40 holds ] plus ,"remainder": and a number of up to 20 digits.
  char* out = line_.Reserve(40);
  *out++ = ']';
  if (named.remainder != 0) {
    out = PutLiteral(out, ",\"remainder\":");
    out = PutJsonNumber(out, named.remainder);
  }
  line_.CommitTo(out);
  // Control code fields are added only when the value fits 32 bits.
  if (table.rule == VerboseRule::kControlCode && value <= UINT32_MAX) {
    PutControlCodeFields(SplitControlCode(static_cast<uint32_t>(value)));
  }
  // The kept text includes any remainder and control fields; if it exceeds 128 bytes, nothing is
  // kept.
  const std::string_view text = line_.Line().substr(start);
  KeepNamesText(kept, text, table, value);
}

void JsonOutput::PutControlCodeFields(const ControlCodeFields& fields) {
  char* out = line_.Reserve(96 + JsonStringRoom(fields.device_name.size()) +
                            JsonStringRoom(fields.method_name.size()) +
                            JsonStringRoom(fields.access_name.size()));
  out = PutLiteral(out, ",\"device_type\":");
  out = PutJsonNumber(out, fields.device_type);
  // The device name is optional; method and access are always written.
  if (!fields.device_name.empty()) {
    out = PutLiteral(out, ",\"device\":");
    out = PutJsonString(out, fields.device_name);
  }
  out = PutLiteral(out, ",\"function\":");
  out = PutJsonNumber(out, fields.function);
  out = PutLiteral(out, ",\"method\":");
  out = PutJsonString(out, fields.method_name);
  out = PutLiteral(out, ",\"access\":");
  out = PutJsonString(out, fields.access_name);
  line_.CommitTo(out);
}

void JsonOutput::Raw(const ArgDescriptor& descriptor, std::span<const uint8_t> bytes) {
  // The extra room is 8 for ,"hex":" and 2 for the closing "}, plus two digits per byte. The
  // object is closed here, so argument_open_ stays false.
  char* out = StartArgument(descriptor, 10 + 2 * bytes.size());
  out = PutLiteral(out, ",\"hex\":\"");
  out = PutHexDigits(out, bytes.data(), bytes.size());
  out = PutLiteral(out, "\"}");
  line_.CommitTo(out);
}

namespace {

// Keeps `text` as a call's padded text, unless it is too long to.
JsonCallText KeptCallText(std::string_view text) {
  JsonCallText kept;
  // Text over 128 bytes gives size 0, which every user reads as none.
  if (text.size() > kept.text.size()) return kept;
  std::memcpy(kept.text.data(), text.data(), text.size());
  kept.size = static_cast<uint8_t>(text.size());
  return kept;
}

}  // namespace

const std::array<JsonCallText, kCallCount + 1>& RecordCallJson() {
  // Built once, on first call. Slot 0 stays empty, so ordinals index the array directly.
  static const std::array<JsonCallText, kCallCount + 1> texts = [] {
    std::array<JsonCallText, kCallCount + 1> built{};
    for (uint32_t ordinal = 1; ordinal <= kCallCount; ++ordinal) {
      const CallEntry& call = LookUpCall(ordinal);
      std::string text(48 + JsonStringRoom(call.name.size()), '\0');
      char* out = text.data();
      out = PutLiteral(out, ",\"ordinal\":");
      out = PutJsonNumber(out, ordinal);
      out = PutLiteral(out, ",\"call\":");
      out = PutJsonString(out, call.name);
      out = PutLiteral(out, ",\"args\":[");
      built[ordinal] = KeptCallText({text.data(), static_cast<size_t>(out - text.data())});
    }
    return built;
  }();
  return texts;
}

const ParamJsonTexts& ParamJson() {
  static const ParamJsonTexts texts = [] {
    ParamJsonTexts built;
    // Row 0 has no parameters and stands where the table starts.
    built.first = PrototypeOf(0).params.data();
    const CallPrototype& last = PrototypeOf(kCallCount);
    // Texts are indexed by a parameter's distance from row 0's first parameter, so all prototypes'
    // parameters must lie in one array in ordinal order. PutParamText relies on the same
    // arithmetic.
    built.texts.resize(static_cast<size_t>(last.params.data() + last.params.size() - built.first));
    for (uint32_t ordinal = 0; ordinal <= kCallCount; ++ordinal) {
      // Names are compared by content; ordinal 0 is always false. PrototypeRecord requires this
      // flag before using a kept call text.
      built.catalogue_names[ordinal] =
          ordinal >= 1 && PrototypeOf(ordinal).name == LookUpCall(ordinal).name;
      for (const ParamPrototype& param : PrototypeOf(ordinal).params) {
        const std::string_view kind = ValueKindName(param.kind);
        std::string text(48 + JsonStringRoom(param.name.size()) + kind.size() +
                             JsonStringRoom(param.ctype.size()),
                         '\0');
        char* out = text.data();
        out = PutLiteral(out, "{\"label\":");
        out = PutJsonString(out, param.name);
        out = PutLiteral(out, ",\"type\":\"");
        out = PutLiteral(out, kind);
        out = PutLiteral(out, "\",\"ctype\":");
        out = PutJsonString(out, param.ctype);
        out = PutLiteral(out, ",\"value\":");
        built.texts[static_cast<size_t>(&param - built.first)] =
            KeptCallText({text.data(), static_cast<size_t>(out - text.data())});
      }
    }
    return built;
  }();
  return texts;
}

const std::array<JsonCallText, kCallCount + 1>& DumpCallJson() {
  static const std::array<JsonCallText, kCallCount + 1> texts = [] {
    std::array<JsonCallText, kCallCount + 1> built{};
    for (uint32_t ordinal = 1; ordinal <= kCallCount; ++ordinal) {
      // Calls without a single raw dump keep size 0, and RawDumpRecord then refuses them.
      if (!ShapeOfCall(ordinal).one_raw_dump) continue;
      const CallEntry& call = LookUpCall(ordinal);
      const ArgDescriptor& dump = call.descriptors[0];
      std::string text(64 + JsonStringRoom(call.name.size()) + JsonStringRoom(dump.label.size()),
                       '\0');
      char* out = text.data();
      out = PutLiteral(out, ",\"ordinal\":");
      out = PutJsonNumber(out, ordinal);
      out = PutLiteral(out, ",\"call\":");
      out = PutJsonString(out, call.name);
      out = PutLiteral(out, ",\"args\":[{\"label\":");
      out = PutJsonString(out, dump.label);
      // The text ends at the opening quote of the hex digits, which RawDumpRecord writes right
      // after.
      out = PutLiteral(out, ",\"type\":\"raw\",\"hex\":\"");
      built[ordinal] = KeptCallText({text.data(), static_cast<size_t>(out - text.data())});
    }
    return built;
  }();
  return texts;
}

// A record of which a part was kept for output already (a run told in
// pieces, from a log that cannot tell its size) is closed where it stopped,
// marked "cut", so that the output stays whole JSON lines.
void JsonOutput::DropRecord() {
  // Tells callers whether this drop left a partial line in the output.
  cut_record_shown_in_part_ = part_kept_;
  if (part_kept_) {
    // An open string or hex run gets its closing quote; a hex run also closes its argument object
    // here.
    if (open_run_ != OpenRun::kNone) line_.AppendChar('"');
    if (open_run_ == OpenRun::kHex) line_.AppendChar('}');
    CloseArgument();
    // Each open block closes its fields list and the argument object that held it.
    for (; depth_ > 0; --depth_) line_.AppendText("]}");
    line_.AppendText(path_inferred_ ? std::string_view("],\"cut\":true,\"path_inferred\":true}\n")
                                    : std::string_view("],\"cut\":true}\n"));
    line_.KeepLine();
  }
  // All per-record state returns to its start for the next BeginRecord.
  part_kept_ = false;
  path_inferred_ = false;
  depth_ = 0;
  open_run_ = OpenRun::kNone;
  line_.ResetLine();
}

bool JsonOutput::EndRecord() {
  // In strings-only mode a record with no string is discarded; this counts as success, not
  // failure.
  if (strings_only_ && !line_.string_seen) {
    path_inferred_ = false;
    line_.ResetLine();
    return true;
  }
  CloseArgument();
  // Closes the argument list and the record object, with the path_inferred flag when it was set.
  line_.AppendText(path_inferred_ ? std::string_view("],\"path_inferred\":true}\n")
                                  : std::string_view("]}\n"));
  path_inferred_ = false;
  part_kept_ = false;
  // The result is KeepLine's own.
  return line_.KeepLine();
}

}  // namespace callsift
