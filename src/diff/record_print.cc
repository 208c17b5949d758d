/*
 * Rebuilds a record's verbose text line and its JSON object by replaying the values stored in a
 * DiffRecord into the report's own TextOutput and JsonOutput. RecordPrinter writes both through
 * one ReportLine into a StringSink, flushes it, then takes the sink's text, so each call returns
 * one line and leaves the sink empty. TextReplay keeps the path of the argument being written, so
 * paths from ChangedPaths can be put between the caller's marks. Text cuts long strings and raw
 * dumps at kShownBytes; JSON keeps up to kKeptBytes and adds "full_length".
 */
#include "diff/record_print.h"

#include <algorithm>

#include "output/json_output.h"
#include "output/run_messages.h"
#include "output/summary_output.h"
#include "output/text_output.h"
#include "output/verbose_string.h"

namespace callsift::diff {

namespace {

// The header values the outputs' BeginRecord takes, from the record.
RecordFrame FrameOf(const DiffRecord& record) {
  RecordFrame frame;
  frame.offset = record.offset;
  frame.word1 = record.word1;
  frame.word2 = record.word2;
  frame.has_leading = record.has_leading;
  frame.leading = record.leading;
  frame.ordinal = record.ordinal;
  frame.name = record.name;
  return frame;
}

// The argument's stored bytes, viewed as unsigned and cut to `at_most`.
std::span<const uint8_t> BytesOf(const DiffArg& arg, size_t at_most) {
  return {reinterpret_cast<const uint8_t*>(arg.bytes.data()), std::min(arg.bytes.size(), at_most)};
}

// A linear search that compares whole paths, named steps included.
bool IsMarked(const std::vector<ArgPath>& marked, const ArgPath& path) {
  return std::find(marked.begin(), marked.end(), path) != marked.end();
}

std::string FullLengthText(uint64_t length) { return "...(" + GroupedNumber(length) + " bytes)"; }

// Tells the text output the arguments again, in the walk's order.
class TextReplay {
 public:
  // Holds references only, so it must not outlive the line, output, paths and marks it is given.
  TextReplay(ReportLine& line, TextOutput<false>& text, const std::vector<ArgPath>& marked,
             const Marks& marks)
      : line_(line), text_(text), marked_(marked), marks_(marks) {}

  void Args(const std::vector<DiffArg>& args) {
    for (size_t i = 0; i < args.size(); ++i) {
      if (i > 0) text_.Separator();
      path_.push_back({i, {}});
      // Skips the search when nothing is marked.
      const bool marked = !marked_.empty() && IsMarked(marked_, path_);
      if (marked) line_.AppendText(marks_.open);
      Arg(args[i]);
      // The " as ..." note goes only on marked arguments that carry an alias, inside the close
      // mark.
      if (marked && args[i].alias != AliasKind::kNone) ComparedAs(args[i]);
      if (marked) line_.AppendText(marks_.close);
      path_.pop_back();
    }
  }

 private:
  // Raw arguments and parameters end the argument early. Every other argument is written as a
  // 32-bit number, then its name tables, then its block, then its string, in that order.
  void Arg(const DiffArg& arg) {
    if (arg.kind == CompareKind::kRaw) {
      text_.Raw(arg.descriptor, BytesOf(arg, kShownBytes));
      if (arg.full_length > kShownBytes) line_.AppendText(FullLengthText(arg.full_length));
      return;
    }
    if (arg.param != nullptr) {
      text_.Param(*arg.param, arg.value);
      return;
    }
    // The stored value is cut to 32 bits for the number and for the name lookups.
    const auto value = static_cast<uint32_t>(arg.value);
    text_.Number(arg.descriptor, value, arg.width);
    if (arg.verbose_names != nullptr) text_.VerboseNames(*arg.verbose_names, value);
    if (arg.names != nullptr) text_.Names(*arg.names, value);
    if (arg.has_block) {
      text_.BeginBlock();
      // The "fields" step matches the paths CollectChanged builds, so marks land on block fields.
      path_.push_back({0, "fields"});
      Args(arg.fields);
      path_.pop_back();
      text_.EndBlock();
    }
    if (arg.has_string) {
      if (arg.full_length <= kShownBytes) {
        text_.String(arg.bytes);
      } else {
        // A string longer than kShownBytes is written by hand: its first kShownBytes bytes,
        // escaped and quoted, then the full length, all inside braces. For example, a 300-byte
        // string shows 256 bytes and then a note giving 300. The space reserved is the escaped
        // maximum plus the two quotes.
        const std::string_view shown(arg.bytes.data(), kShownBytes);
        line_.AppendChar('{');
        char* out = line_.Reserve(VerboseStringMaxSize(shown.size()) + 2);
        *out++ = '"';
        out = PutVerboseString(out, shown);
        *out++ = '"';
        line_.CommitTo(out);
        line_.AppendText(FullLengthText(arg.full_length));
        line_.AppendChar('}');
      }
    }
  }

  // What a handle or pointer compared by name compared as: " as h2", or
  // ' as "PATH"' for a handle bound to a path.
  void ComparedAs(const DiffArg& arg) {
    line_.AppendText(" as ");
    if (arg.alias != AliasKind::kPath) {
      if (arg.alias == AliasKind::kNull) {
        line_.AppendText("NULL");
        return;
      }
      line_.AppendChar(arg.alias == AliasKind::kHandle ? 'h' : 'p');
      // An alias number of 0 is shown as "?".
      line_.AppendText(arg.alias_number == 0 ? "?" : std::to_string(arg.alias_number));
      return;
    }
    char* out = line_.Reserve(VerboseStringMaxSize(arg.alias_path.size()) + 2);
    *out++ = '"';
    out = PutVerboseString(out, arg.alias_path);
    *out++ = '"';
    line_.CommitTo(out);
  }

  ReportLine& line_;
  TextOutput<false>& text_;
  const std::vector<ArgPath>& marked_;
  const Marks& marks_;
  // The stack of steps to the argument being written, pushed and popped in Args and around blocks.
  ArgPath path_;
};

// Tells JSON Lines the arguments again, in the walk's order.
void JsonArgs(ReportLine& line, JsonOutput& json, const std::vector<DiffArg>& args) {
  for (const DiffArg& arg : args) {
    if (arg.kind == CompareKind::kRaw) {
      json.Raw(arg.descriptor, BytesOf(arg, kKeptBytes));
      if (arg.full_length > arg.bytes.size()) {
        // Into the argument object that Raw closed.
        line.CommitTo(line.Reserve(0) - 1);
        line.AppendText(",\"full_length\":" + std::to_string(arg.full_length) + "}");
      }
      continue;
    }
    if (arg.param != nullptr) {
      json.Param(*arg.param, arg.value);
      continue;
    }
    const auto value = static_cast<uint32_t>(arg.value);
    json.Number(arg.descriptor, value, arg.width);
    if (arg.verbose_names != nullptr) json.VerboseNames(*arg.verbose_names, value);
    if (arg.names != nullptr) json.Names(*arg.names, value);
    if (arg.has_block) {
      json.BeginBlock();
      JsonArgs(line, json, arg.fields);
      json.EndBlock();
    }
    if (arg.has_string) {
      json.String(arg.bytes);
      if (arg.full_length > arg.bytes.size()) {
        // Appended right after the string, with nothing removed first.
        line.AppendText(",\"full_length\":" + std::to_string(arg.full_length));
      }
    }
  }
}

// The sink's text without its line end, leaving the sink empty.
std::string TakeLine(StringSink& sink) {
  // A moved-from string is left valid but unspecified; clear makes the sink surely empty.
  std::string text = std::move(sink.text);
  sink.text.clear();
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

}  // namespace

// line_ writes into sink_, which is declared before it and so is constructed first.
RecordPrinter::RecordPrinter(bool escape_controls)
    : line_(sink_), escape_controls_(escape_controls) {}

// A fresh verbose TextOutput for each line. Flush must come before TakeLine so that buffered text
// reaches the sink.
std::string RecordPrinter::Line(const DiffRecord& record, const std::vector<ArgPath>& marked,
                                const Marks& marks) {
  TextOptions options;
  options.escape_controls = escape_controls_;
  options.verbose = true;
  TextOutput<false> text(line_, options);
  text.BeginRecord(FrameOf(record));
  TextReplay(line_, text, marked, marks).Args(record.args);
  text.EndRecord();
  line_.Flush();
  return TakeLine(sink_);
}

// Uses the kept json_, unlike Line's fresh output.
std::string RecordPrinter::Json(const DiffRecord& record) {
  json_.BeginRecord(FrameOf(record));
  JsonArgs(line_, json_, record.args);
  json_.EndRecord();
  line_.Flush();
  return TakeLine(sink_);
}

}  // namespace callsift::diff
