#include "output/json_output.h"

#include <cstring>
#include <string>
#include <vector>

#include "decode/name_rules.h"
#include "output/hex_text.h"
#include "tables/call_catalogue.h"

namespace callsift {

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
  char* out = line_.Reserve(160 + JsonStringRoom(frame.name.size()));
  out = PutRecordStart(out, frame);
  out = PutLiteral(out, ",\"ordinal\":");
  out = PutJsonNumber(out, frame.ordinal);
  out = PutLiteral(out, ",\"call\":");
  out = PutJsonString(out, frame.name);
  out = PutLiteral(out, ",\"args\":[");
  line_.CommitTo(out);
  argument_open_ = false;
  first_in_list_ = true;
}

char* JsonOutput::StartArgument(const ArgDescriptor& descriptor, size_t more) {
  CloseArgument();
  const std::string_view type = JsonTypeName(descriptor.type);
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

void JsonOutput::Number(const ArgDescriptor& descriptor, uint32_t value, size_t /*width*/) {
  char* out = StartArgument(descriptor, 30);
  out = PutLiteral(out, ",\"value\":");
  out = PutJsonNumber(out, value);
  line_.CommitTo(out);
  argument_open_ = true;
}

void JsonOutput::Names(const NameTable& table, uint32_t value) {
  line_.AppendText(",\"names\":[");
  bool first = true;
  ForEachName(table, value, [&](const NameRow& row) {
    char* out = line_.Reserve(1 + JsonStringRoom(row.name.size()));
    if (!first) *out++ = ',';
    first = false;
    line_.CommitTo(PutJsonString(out, row.name));
  });
  line_.AppendChar(']');
}

void JsonOutput::Raw(const ArgDescriptor& descriptor, std::span<const uint8_t> bytes) {
  char* out = StartArgument(descriptor, 10 + 2 * bytes.size());
  out = PutLiteral(out, ",\"hex\":\"");
  out = PutHexDigits(out, bytes.data(), bytes.size());
  out = PutLiteral(out, "\"}");
  line_.CommitTo(out);
}

const std::vector<std::string>& DumpCallJson() {
  static const std::vector<std::string> texts = [] {
    std::vector<std::string> built(kCallCount + 1);
    for (uint32_t ordinal = 1; ordinal <= kCallCount; ++ordinal) {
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
      out = PutLiteral(out, ",\"type\":\"raw\",\"hex\":\"");
      text.resize(static_cast<size_t>(out - text.data()));
      built[ordinal] = std::move(text);
    }
    return built;
  }();
  return texts;
}

bool JsonOutput::EndRecord() {
  if (strings_only_ && !line_.string_seen) {
    line_.ResetLine();
    return true;
  }
  CloseArgument();
  line_.AppendText("]}\n");
  return line_.KeepLine();
}

}  // namespace callsift
