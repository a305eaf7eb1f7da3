/*
 * Turns the command line into a BatchOptions or the one line of a usage error. ParseCommandLine
 * takes one code at a time from getopt_long and offers it to TakeFlag first; what that leaves goes
 * to RefusedOption when getopt refused it, otherwise to TakeValue, and the first error ends the
 * reading. Rules that span several options wait for CheckCombination, which runs once all is read,
 * so the order of the arguments does not matter to them. getopt keeps its place in globals
 * (optind, optarg, optopt), which RefusedOption reads right after the call that set them, so two
 * threads must not parse at once.
 */
#include "batch/options.h"

#include <charconv>
#include <string_view>
#include <utility>

#include <getopt.h>

#include "batch/handle_files.h"
#include "platform/text_ops.h"

namespace {

// Codes for options without a short letter. They start at 1000, above any character code, so that
// they cannot clash with a letter and OptionName can tell the two kinds apart by comparing with
// 256.
enum LongOnly {
  kSuffix = 1000, kExisting, kScratchDir, kReport, kWorklist, kFailFast, kExclude, kFailOn, kDiagnostics, kSarif,
  kReview, kFinish, kHandles, kHandle, kDiff
};

// The last field is the code getopt_long returns. A long option with a short twin carries the
// twin's letter, so both spellings reach the same case; a new option needs a row here and a place
// in TakeFlag, kNamedValues or TakeValue. The row of nulls ends the table for getopt_long.
constexpr option kLongOptions[] = {
    {"style", required_argument, nullptr, 's'},
    {"blanks", required_argument, nullptr, 'b'},
    {"missing", required_argument, nullptr, 'm'},
    {"ext", required_argument, nullptr, 'e'},
    {"output-dir", required_argument, nullptr, 'O'},
    {"output", required_argument, nullptr, 'o'},
    {"jobs", required_argument, nullptr, 'j'},
    {"quiet", no_argument, nullptr, 'q'},
    {"verbose", no_argument, nullptr, 'v'},
    {"suffix", required_argument, nullptr, kSuffix},
    {"existing", required_argument, nullptr, kExisting},
    {"scratch-dir", required_argument, nullptr, kScratchDir},
    {"report", required_argument, nullptr, kReport},
    {"worklist", required_argument, nullptr, kWorklist},
    {"fail-fast", no_argument, nullptr, kFailFast},
    {"check", no_argument, nullptr, 'n'},
    {"fail-on", required_argument, nullptr, kFailOn},
    {"follow", no_argument, nullptr, 'L'},
    {"files-from", required_argument, nullptr, 'T'},
    {"null", no_argument, nullptr, '0'},
    {"exclude", required_argument, nullptr, kExclude},
    {"diagnostics", required_argument, nullptr, kDiagnostics},
    {"sarif", required_argument, nullptr, kSarif},
    {"review", required_argument, nullptr, kReview},
    {"finish", no_argument, nullptr, kFinish},
    {"handles", required_argument, nullptr, kHandles},
    {"handle", required_argument, nullptr, kHandle},
    {"diff", required_argument, nullptr, kDiff},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};
// Options and operands may come in any order, also with POSIXLY_CORRECT
// set: "-" first hands each operand over in its place (code 1), and only
// "--" ends the options. ":" next: a missing argument is told apart from an
// unknown option.
constexpr const char* kShortOptions = "-:s:b:m:e:O:o:j:qvhVLT:0n";


// A value of a choice: its long name or its short one, in any case.
template <typename T>
struct Choice {
  // Both names are compared without regard to case, so "M" and "m" are one choice.
  const char* name;
  const char* short_name;
  T value;
};
constexpr Choice<OutputStyle> kStyles[] = {{"condensed", "1", OutputStyle::Condensed},
                                           {"convenient", "2", OutputStyle::Convenient}};
constexpr Choice<MissingMode> kMissingModes[] = {{"missing", "m", MissingMode::Missing},
                                                 {"ignore", "i", MissingMode::Ignore}};

// Leaves `value` untouched when nothing matches, so the default stays in place. With kStyles, "2"
// fails on both names of the first entry, matches the short name of the second and gives
// Convenient.
template <typename T, std::size_t N>
bool ParseChoice(const std::string& given, const Choice<T> (&choices)[N], T& value) {
  for (const Choice<T>& c : choices) {
    if (EqualIgnoringCase(given, c.name) || EqualIgnoringCase(given, c.short_name)) {
      value = c.value;
      return true;
    }
  }
  return false;
}

// Unlike the styles, these words must match exactly, in lower case; on false `e` keeps its value.
bool ParseExisting(const std::string& value, ExistingOutput& e) {
  if (value == "refuse") {
    e = ExistingOutput::Refuse;
  } else if (value == "skip") {
    e = ExistingOutput::Skip;
  } else if (value == "overwrite") {
    e = ExistingOutput::Overwrite;
  } else {
    return false;
  }
  return true;
}

// The comparison minds case: "Any" is refused while "any" is taken.
bool ParseFailOn(const std::string& value, FailOn& f) {
  constexpr std::pair<const char*, FailOn> kValues[] = {{"syntax-error", FailOn::SyntaxError},
                                                        {"action", FailOn::Action},
                                                        {"any", FailOn::Any},
                                                        {"never", FailOn::Never}};
  for (const auto& [name, choice] : kValues) {
    if (value == name) {
      f = choice;
      return true;
    }
  }
  return false;
}

bool ParseDiagnostics(const std::string& value, DiagnosticsForm& form) {
  if (value == "gnu") {
    form = DiagnosticsForm::Gnu;
  } else if (value == "github") {
    form = DiagnosticsForm::Github;
  } else {
    return false;
  }
  return true;
}

// The whole value must be a decimal number. For "2x" from_chars stops at the x, so `p` is not
// `end` and the value is refused; "0" is read but fails the lower bound, and a number too large
// for an int comes back as an error code. There is no upper bound besides that of int. `jobs` may
// already be overwritten when the answer is false, so the caller must treat false as the end of
// the parse.
bool ParseJobs(const std::string& value, int& jobs) {
  const char* end = value.data() + value.size();
  auto [p, ec] = std::from_chars(value.data(), end, jobs);
  return ec == std::errc() && p == end && jobs >= 1;
}

// Splits at commas and drops empty items, so "," gives an empty list, which TakeValue refuses.
// "SPS,.job" gives "SPS" and "job"; letter case is kept.
std::vector<std::string> SplitList(const std::string& list) {
  std::vector<std::string> items;
  std::size_t from = 0;
  for (;;) {
    std::size_t comma = list.find(',', from);
    std::string item = list.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
    // Just one leading dot goes, so ".sps" and "sps" mean the same extension. An item that was a
    // lone dot is empty after this and is dropped by the next line.
    if (!item.empty() && item[0] == '.') item.erase(0, 1);
    if (!item.empty()) items.push_back(item);
    // The last item has no comma after it, so the test comes after the item is stored.
    if (comma == std::string::npos) return items;
    from = comma + 1;
  }
}

bool IsLong(std::string_view arg) {
  return arg.starts_with("--");
}

// "--name=value" -> "--name".
std::string LongName(std::string_view arg) {
  // Without a '=' find gives npos and substr then returns the whole argument.
  return std::string(arg.substr(0, arg.find('=')));
}

// Names an option as a user would type it: the letter when its code is one ("-j" for 'j'), the
// long name otherwise ("--report" for kReport). A code that is not in the table falls back to the
// argument getopt last passed.
std::string OptionName(int code, char** argv) {
  for (const option& o : kLongOptions) {
    // The closing row has a null name, which this test keeps out of the string built below.
    if (o.name && o.val == code) {
      return o.val < 256 ? "-" + std::string(1, static_cast<char>(o.val)) : "--" + std::string(o.name);
    }
  }
  return argv[optind - 1];
}

// Every operand and option after the options have been read: the
// combinations that cannot be carried out.
std::string CheckCombination(const BatchOptions& o) {
  // Help and version need no setup, so they skip all the checks here. An error in a single
  // option's value has already ended the parse before this point.
  if (o.help || o.version) return {};
  // A list from --files-from is enough by itself; operands are then optional.
  if (o.operands.empty() && o.files_from.empty()) return "no setup named";
  if (o.null_separated && o.files_from.empty()) return "--null applies to the lists of --files-from";
  bool has_dash = false;
  for (const std::string& operand : o.operands) has_dash |= operand == "-";
  // This comes before the "only operand" check so that "-T - -" is told the more exact reason,
  // that both would read standard input. With a list from a real file, "-T list -" passes here and
  // meets the next check.
  for (const std::string& list : o.files_from) {
    if (list == "-" && has_dash) return "--files-from=- and the operand '-' would both read standard input";
  }
  // From here on a "-" operand stands alone: no other operand and no list.
  if (has_dash && (o.operands.size() > 1 || !o.files_from.empty())) {
    return "'-' (standard input) must be the only operand";
  }
  if (has_dash && !o.review.empty()) return "'-' (standard input) cannot be shown again: --review needs setups";
  if (has_dash && (!o.output.empty() || !o.output_dir.empty())) {
    return "'-' writes to standard output: --output and --output-dir do not apply";
  }
  if (!o.output.empty() && !o.output_dir.empty()) return "--output and --output-dir exclude each other";
  // Each comparison adds 1 or 0. Standard input can be read through once, so a second "-" list
  // would find nothing left.
  int from_standard_input = 0;
  for (const std::string& list : o.files_from) from_standard_input += list == "-";
  if (from_standard_input > 1) return "--files-from=- given twice";
  if (!o.output.empty() && o.operands.size() > 1) return "--output is allowed with one setup only";
  // These options feed the edits that --finish makes, so naming them without it is reported
  // instead of being quietly ignored.
  if (!o.finish && (!o.handles_file.empty() || !o.handles.empty())) return "--handles and --handle apply to --finish";
  if (!o.finish && !o.diff.empty()) return "--diff applies to --finish";
  if (o.finish && !o.review.empty()) {
    return "--review shows the conversion as it is, not finished: give it without --finish";
  }
  return {};
}

}  // namespace

namespace {

// An option that takes no value (or the operand, code 1) into `o`; false
// when `code` is none of them.
bool TakeFlag(int code, const std::string& value, BatchOptions& o) {
  // Sets fields and cannot fail, which is why false can mean "not mine" and send the code on. For
  // options that share a field, such as -q and -v, the last one given wins. The codes ':' and '?'
  // match no case and so reach RefusedOption.
  switch (code) {
    // getopt_long returns code 1 for an operand because the short options begin with "-"; the
    // operand's text then arrives in optarg like an option's value.
    case 1:
      o.operands.push_back(value);
      return true;
    case 'q':
      o.verbosity = Verbosity::Quiet;
      return true;
    case 'v':
      o.verbosity = Verbosity::Verbose;
      return true;
    case kFailFast:
      o.fail_fast = true;
      return true;
    case 'n':
      o.check = true;
      return true;
    case kFinish:
      o.finish = true;
      return true;
    case 'L':
      o.follow = true;
      return true;
    case '0':
      o.null_separated = true;
      return true;
    case 'h':
      o.help = true;
      return true;
    case 'V':
      o.version = true;
      return true;
  }
  return false;
}

// An option whose value is a name that may not be empty: where it goes and
// what its absence is told as.
struct NamedValue {
  int code;
  // A pointer to the member, so that one loop in TakeValue can store into whichever field the row
  // names.
  std::string BatchOptions::*field;
  const char* missing;
};
// In these fields an empty string stands for "not given", so an empty value such as "--report="
// has to be refused here: later it could not be told from an absent option. An option that needs
// more than this check belongs in the switch of TakeValue.
constexpr NamedValue kNamedValues[] = {
    {'O', &BatchOptions::output_dir, "--output-dir needs a directory"},
    {'o', &BatchOptions::output, "--output needs a file name"},
    {kScratchDir, &BatchOptions::scratch_dir, "--scratch-dir needs a directory"},
    {kReport, &BatchOptions::report, "--report needs a file name"},
    {kWorklist, &BatchOptions::worklist, "--worklist needs a file name"},
    {kSarif, &BatchOptions::sarif, "--sarif needs a file name"},
    {kReview, &BatchOptions::review, "--review needs a directory"},
    {kHandles, &BatchOptions::handles_file, "--handles needs a file name"},
    {kDiff, &BatchOptions::diff, "--diff needs a file name"},
};

// An option with a value into `o`: "" or the usage error.
std::string TakeValue(int code, const std::string& value, BatchOptions& o) {
  for (const NamedValue& named : kNamedValues) {
    if (named.code != code) continue;
    if (value.empty()) return named.missing;
    // Given twice, such an option keeps its last value; lists such as --exclude add up instead.
    o.*named.field = value;
    return {};
  }
  switch (code) {
    case 's':
      // ParseChoice writes straight into the answers, and the message repeats the value as it was
      // typed.
      if (!ParseChoice(value, kStyles, o.answers.output_style)) {
        return "invalid style '" + value + "' (condensed, convenient, 1 or 2)";
      }
      return {};
    case 'b':
      // The dialogue's own check.
      if (std::string refusal = BlanksAnswerRefusal(value); !refusal.empty()) return "invalid --blanks value: " + refusal;
      // The refusal is decided on the raw value, before it is normalised, so that a control
      // character is reported and not trimmed away.
      o.answers.blanks_as = NormaliseBlanksAnswer(value);
      return {};
    case 'm':
      if (!ParseChoice(value, kMissingModes, o.answers.missing_mode)) {
        return "invalid missing '" + value + "' (missing, ignore, M or I)";
      }
      return {};
    case 'e':
      // Replaces the list, the default "sps" included: "-e job" converts .job files and no longer
      // .sps files. A second -e replaces the first in the same way.
      o.extensions = SplitList(value);
      return o.extensions.empty() ? "--ext needs at least one extension" : "";
    case 'j':
      // An empty string is success throughout this function, so the conditional returns "" for a
      // good value.
      return ParseJobs(value, o.jobs) ? "" : "invalid number of jobs '" + value + "'";
    case kSuffix:
      o.suffix = value;
      // The suffix is kept without its dot, so ".out" and "out" are the same. A lone "." becomes
      // empty here and is refused by the next line.
      if (!o.suffix.empty() && o.suffix[0] == '.') o.suffix.erase(0, 1);
      // A slash would turn the extension into part of a path. The message shows `value`, not the
      // shortened suffix, so that users see what they typed.
      if (o.suffix.empty() || o.suffix.find('/') != std::string::npos) return "invalid suffix '" + value + "'";
      return {};
    case kExisting:
      return ParseExisting(value, o.existing) ? "" : "invalid --existing '" + value + "' (refuse, skip or overwrite)";
    case kFailOn:
      return ParseFailOn(value, o.fail_on) ? ""
                                           : "invalid --fail-on '" + value + "' (syntax-error, action, any or never)";
    case kDiagnostics:
      return ParseDiagnostics(value, o.diagnostics) ? "" : "invalid --diagnostics '" + value + "' (gnu or github)";
    case 'T':
      if (value.empty()) return "--files-from needs a file name ('-' standard input)";
      // Each -T adds a list, in the order given.
      o.files_from.push_back(value);
      return {};
    case kExclude:
      if (value.empty()) return "--exclude needs a pattern";
      o.excludes.push_back(value);
      return {};
    case kHandle: {
      // The split is at the first '=', so a file name may hold more of them: "A=b=c" gives the
      // handle "A" and the file "b=c".
      const std::size_t eq = value.find('=');
      if (eq == std::string::npos) return "--handle needs NAME=FILE, not '" + value + "'";
      // Name and file are checked before the pair is stored, so a refused pair never enters
      // `handles`.
      std::string refusal = HandleRefusal(value.substr(0, eq), value.substr(eq + 1));
      if (!refusal.empty()) return "--handle: " + refusal;
      o.handles.emplace_back(value.substr(0, eq), value.substr(eq + 1));
      return {};
    }
  }
  return "unknown option";
}

// What getopt_long's answer `code` (':' a missing value, '?' an option it
// does not know) tells of the argument it stopped at.
std::string RefusedOption(int code, char** argv) {
  // For a missing value optopt holds the option's code. A short option is named from that code,
  // not from its argument, because letters can be joined: in "-qj" it is -j that lacks the value.
  // A long option is named by the argument itself.
  if (code == ':') {
    return "option " + (optopt && !IsLong(argv[optind - 1]) ? OptionName(optopt, argv) : LongName(argv[optind - 1])) +
           " needs a value";
  }
  // A long option known but given a value it does not take.
  if (optopt && IsLong(argv[optind - 1])) return "option " + LongName(argv[optind - 1]) + " takes no value";
  // An unknown letter is left in optopt, which gives "unknown option -z". For an unknown long
  // option getopt_long sets optopt to 0, so "--bogus" goes on to the last line and is shown whole.
  if (optopt && optopt < 256) return "unknown option -" + std::string(1, static_cast<char>(optopt));
  return "unknown option " + std::string(argv[optind - 1]);
}

}  // namespace

// On an error the options are returned as far as they were read, so the caller has to look at
// `error` before using them.
ParsedCommandLine ParseCommandLine(int argc, char** argv, int processors) {
  ParsedCommandLine parsed;
  BatchOptions& o = parsed.options;
  // Set before the loop so that -j can override it. A count that is zero or negative, where the
  // number is not known, becomes one job.
  o.jobs = processors > 0 ? processors : 1;
  optind = 0;  // getopt starts afresh (glibc), also on a second call
  // Keeps getopt from printing messages of its own; the error text is built here and returned.
  opterr = 0;
  for (;;) {
    const int code = getopt_long(argc, argv, kShortOptions, kLongOptions, nullptr);
    if (code == -1) break;
    // optarg is null for an option without a value, and a std::string must not be built from null.
    const std::string value = optarg ? optarg : "";
    if (TakeFlag(code, value, o)) continue;
    // TakeFlag has to come first: TakeValue would answer "unknown option" for an operand or a
    // flag.
    parsed.error = code == ':' || code == '?' ? RefusedOption(code, argv) : TakeValue(code, value, o);
    if (!parsed.error.empty()) return parsed;
  }
  // Operands met before "--" were added in the loop; this adds what follows it, where even "-v" is
  // an operand.
  for (int i = optind; i < argc; ++i) o.operands.push_back(argv[i]);
  // Needs the full list of operands, so it stands after both places that add to it.
  o.filter = o.operands.size() == 1 && o.operands[0] == "-";
  parsed.error = CheckCombination(o);
  return parsed;
}

// The defaults in brackets are written by hand, while the real ones are set in BatchOptions and
// ParseCommandLine, so a change to one needs the same change here. The text is a raw string: its
// line breaks and spaces are printed as they stand, and it may not contain a parenthesis directly
// followed by a double quote.
std::string HelpText() {
  return R"(Usage: korvanel                          the dialogue (no operands)
       korvanel [OPTION]... SETUP|DIR...   convert each setup; a directory is walked
       korvanel [OPTION]... -T LIST [SETUP|DIR]...   also the setups listed in LIST
       korvanel [OPTION]... -              standard input to standard output
       korvanel --help | --version
Converts SPSS-9 setups into SPSS-X syntax without asking.

Conversion (the dialogue's three answers):
  -s, --style=STYLE       condensed or convenient (1 or 2)   [condensed]
  -b, --blanks=VALUE      the value of blank fields           [sysmis]
  -m, --missing=MODE      missing or ignore (M or I)          [missing]
Choosing setups and outputs:
  -e, --ext=LIST          extensions converted in a directory, comma-separated,
                          compared without regard to case    [sps]
  -T, --files-from=FILE   also convert the setups (or walk the directories)
                          listed in FILE, one a line ('-' standard input);
                          each keeps its path below --output-dir [none]
  -0, --null              the lists' paths are separated by NUL [off]
      --exclude=PATTERN   leave out what matches, by its path below its
                          operand or by its name ('*' never crosses '/');
                          may be repeated                     [none]
  -L, --follow            follow links to files met in a directory (else
                          such a link is skipped, with its reason) [off]
      --suffix=EXT        extension of an output              [SPX]
  -O, --output-dir=DIR    mirror each operand's tree under DIR [beside each setup]
  -o, --output=FILE       the output of the one setup ('-' standard output)
      --existing=WHAT     an output that exists: refuse (that setup fails),
                          skip or overwrite                   [refuse]
Running:
  -j, --jobs=N            conversions side by side            [number of processors]
      --scratch-dir=DIR   where private scratch directories are made [$TMPDIR or /tmp]
      --fail-fast         start no conversion after a failure [off]
  -n, --check             convert every setup in memory and write no output,
                          only the reports and diagnostics    [off]
      --fail-on=WHAT      what makes the exit status 1: syntax-error, action
                          (also warnings and action needed), any (any item
                          of the worklist) or never           [syntax-error]
  -q, --quiet             show failures only                  [off]
  -v, --verbose           show every setup                    [off]
Reports:
      --report=FILE       a JSON run report                   [none]
      --worklist=FILE     a CSV of every item to look at      [none]
      --sarif=FILE        the same items as a SARIF log, for code review [none]
      --review=DIR        web pages of the run: an index, and each setup's
                          cards beside the lines they became [none]
Finishing (the edits the advice asks for, where they are mechanical):
      --finish            make them in each output; the lists keep what is left [off]
      --handles=FILE      the file of each handle: CSV lines handle,file [none]
      --handle=NAME=FILE  the file of handle NAME; may be repeated [none]
      --diff=FILE         a unified diff of the edits, setup by setup [none]
      --diagnostics=FORM  a line per item on standard output instead of the
                          lines per setup: gnu (SETUP:LINE: KIND: CODE TEXT,
                          for editors) or github (workflow annotations) [none]
  -h, --help              this text
  -V, --version           the program's name and version

Exit status: 0 all converted (or checked) without syntax errors; 1 all
converted, some with syntax errors (or what --fail-on names); 2 a setup failed
or a usage error; a signal ends the run with that signal's status.
)";
}
