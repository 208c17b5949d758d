// The command line of callsift-diff: GNU options, then OLD and NEW.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "decode/call_filter.h"
#include "decode/text_patterns.h"
#include "diff/log_comparison.h"
#include "diff/record_key.h"

namespace callsift::diff {

enum class DiffFormat { kText, kJson, kHtml };
enum class ColorWhen { kAuto, kAlways, kNever };

struct DiffOptions {
  bool show_help = false;
  bool show_version = false;
  std::string old_path;  // "-" reads standard input
  std::string new_path;
  size_t context = 3;
  bool first_only = false;
  bool stat = false;
  bool side_by_side = false;
  size_t width = 0;         // of a side-by-side row; 0 for the terminal's
  std::string output_path;  // empty for standard output
  DiffFormat format = DiffFormat::kText;
  // The mode, and how handles and pointers compare: by default handles by
  // their files and pointers not at all; --compare=exact and calls set both,
  // and an explicit --handles or --pointers wins.
  CompareRules rules{CompareMode::kValues, ValueRule::kFile, ValueRule::kMask};
  CallFilter calls;  // the calls compared, after -e and --ignore
  bool strings_only = false;
  // Only the records whose -v line matches (--match) and that name or use a
  // matching path (-P), on both sides; none for all.
  LinePatterns match;
  std::vector<PathPattern> paths;
  bool quiet = false;
  ColorWhen color = ColorWhen::kAuto;
  bool progress = true;
  bool decompress = true;  // gzip and zstd logs are read decompressed
  // Folding of repeated blocks (on for text, off for JSON unless --fold;
  // --no-fold turns it off) and the anchoring of the alignment.
  AlignChoices align{true, Anchor::kNone};
  // The page (--format=html): the record lines its rows hold at most, 0 for
  // all; the options as given, which it names.
  uint64_t html_records = 200000;
  std::vector<std::string> options_given;
};

struct DiffCommandLine {
  DiffOptions options;
  // For a bad command line: the problem, in one line without the program
  // name and the newline.
  std::string error;
};

// Reads the arguments that follow the program name. Uses getopt_long, so it
// is not safe to call from two threads at once.
DiffCommandLine ParseDiffCommandLine(std::span<const char* const> args);

std::string DiffHelpText();
// "callsift-diff VERSION" and a newline.
std::string DiffVersionText();

}  // namespace callsift::diff
