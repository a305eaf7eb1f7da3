/*
 * Runs ParseCommandLine on whole command lines and checks the options or the exact error text that
 * comes back. Parse builds the argv for each case, and the tables of cases pair arguments with
 * what is expected of them. The many parses in one process also rely on getopt starting afresh on
 * each call. One test repeats its cases with POSIXLY_CORRECT set, through a guard that restores
 * the environment, and the last one looks for option names and defaults in the help text.
 */
#include "batch/options.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

// Takes the arguments by value because getopt wants a writable char** and the pointers must stay
// good during the call. The result holds strings of its own, so it may outlive `args`.
ParsedCommandLine Parse(std::vector<std::string> args) {
  // Inserted before any pointer is taken, since an insertion moves the strings. getopt starts
  // reading at argv[1], so this place needs a name.
  args.insert(args.begin(), "korvanel");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  // argv ends with a null pointer as in main; the count passed below leaves it out.
  argv.push_back(nullptr);
  // The 6 stands for the number of processors, unlike the fallback of 1, so a test can see that it
  // was used.
  return ParseCommandLine(static_cast<int>(args.size()), argv.data(), 6);
}

// Labels a failing case with its arguments, since the cases in a table share the same lines of
// code.
std::string Joined(const std::vector<std::string>& args) {
  std::string text;
  for (const std::string& a : args) text += " " + a;
  return text;
}

// With one operand and no options, each field checked here must hold its default.
TEST(BatchOptions, DefaultsAreTheDialoguesEmptyAnswers) {
  ParsedCommandLine p = Parse({"a.sps"});
  ASSERT_EQ("", p.error);
  const BatchOptions& o = p.options;
  EXPECT_EQ(OutputStyle::Condensed, o.answers.output_style);
  EXPECT_EQ("sysmis", o.answers.blanks_as);
  EXPECT_EQ(MissingMode::Missing, o.answers.missing_mode);
  EXPECT_EQ(std::vector<std::string>{"sps"}, o.extensions);
  EXPECT_EQ("SPX", o.suffix);
  EXPECT_EQ(ExistingOutput::Refuse, o.existing);
  EXPECT_EQ(6, o.jobs) << "the number of processors";
  EXPECT_EQ(Verbosity::Normal, o.verbosity);
  EXPECT_FALSE(o.filter);
  EXPECT_EQ(std::vector<std::string>{"a.sps"}, o.operands);
}

// The expected answers are given as the texts of OutputStyleText and MissingModeText, so a failure
// prints words instead of numbers.
struct Accepted {
  std::vector<std::string> args;
  std::string style, blanks, missing;
};

TEST(BatchOptions, TheThreeAnswersTakeTheDialoguesValues) {
  // Each case changes one answer and the other two must keep their defaults. The cases cover
  // values joined to the letter ("-s1"), after '=' and as the next argument, and names in another
  // case. Blanks around "7" are trimmed, while an empty or blank value means sysmis. "-9" after -b
  // is taken as its value although it begins with a dash.
  const Accepted cases[] = {
      {{"-s", "convenient", "x"}, "Convenient", "sysmis", "Missing"},
      {{"--style=2", "x"}, "Convenient", "sysmis", "Missing"},
      {{"-s1", "x"}, "Condensed", "sysmis", "Missing"},
      {{"--style", "Condensed", "x"}, "Condensed", "sysmis", "Missing"},
      {{"-m", "I", "x"}, "Condensed", "sysmis", "Ignore"},
      {{"--missing=ignore", "x"}, "Condensed", "sysmis", "Ignore"},
      {{"-m", "m", "x"}, "Condensed", "sysmis", "Missing"},
      {{"-b", "   7  ", "x"}, "Condensed", "7", "Missing"},
      {{"--blanks=", "x"}, "Condensed", "sysmis", "Missing"},
      {{"-b", "   ", "x"}, "Condensed", "sysmis", "Missing"},
      {{"x", "-b", "-9"}, "Condensed", "-9", "Missing"},
  };
  for (const Accepted& c : cases) {
    ParsedCommandLine p = Parse(c.args);
    // ASSERT ends the whole test at the first refused command line, as its options would say
    // nothing.
    ASSERT_EQ("", p.error) << Joined(c.args);
    EXPECT_EQ(c.style, OutputStyleText(p.options.answers.output_style)) << Joined(c.args);
    EXPECT_EQ(c.blanks, p.options.answers.blanks_as) << Joined(c.args);
    EXPECT_EQ(c.missing, MissingModeText(p.options.answers.missing_mode)) << Joined(c.args);
  }
}

TEST(BatchOptions, EveryOtherOption) {
  // One command line mixes the ways to give a value. The dots of ".job" and ".out" must be gone in
  // the results, and the "-v" after "--" must become an operand and leave the verbosity at Quiet.
  ParsedCommandLine p = Parse({"-e", "SPS,.job", "--suffix=.out", "-O", "out", "--existing=skip", "-j", "3",
                               "--scratch-dir=/s", "--report=r.json", "--worklist", "w.csv", "--fail-fast", "-q",
                               "d1", "--", "-v"});
  ASSERT_EQ("", p.error);
  const BatchOptions& o = p.options;
  EXPECT_EQ((std::vector<std::string>{"SPS", "job"}), o.extensions);
  EXPECT_EQ("out", o.suffix);
  EXPECT_EQ("out", o.output_dir);
  EXPECT_EQ(ExistingOutput::Skip, o.existing);
  EXPECT_EQ(3, o.jobs);
  EXPECT_EQ("/s", o.scratch_dir);
  EXPECT_EQ("r.json", o.report);
  EXPECT_EQ("w.csv", o.worklist);
  EXPECT_TRUE(o.fail_fast);
  EXPECT_EQ(Verbosity::Quiet, o.verbosity);
  EXPECT_EQ((std::vector<std::string>{"d1", "-v"}), o.operands) << "-- ends the options";

  // Options that would overwrite a field checked above, or that need other operands, get a parse
  // of their own.
  EXPECT_EQ(ExistingOutput::Overwrite, Parse({"--existing", "overwrite", "x"}).options.existing);
  EXPECT_EQ(Verbosity::Verbose, Parse({"--verbose", "x"}).options.verbosity);
  EXPECT_TRUE(Parse({"-"}).options.filter);
  EXPECT_EQ("-", Parse({"-o", "-", "a.sps"}).options.output);
  EXPECT_TRUE(Parse({"--help"}).options.help);
  EXPECT_TRUE(Parse({"--version"}).options.version);
  EXPECT_FALSE(Parse({"x"}).options.check);
  EXPECT_TRUE(Parse({"-n", "x"}).options.check);
  EXPECT_TRUE(Parse({"--check", "x"}).options.check);
  EXPECT_EQ(FailOn::SyntaxError, Parse({"x"}).options.fail_on);
  const std::pair<const char*, FailOn> fail_on[] = {{"syntax-error", FailOn::SyntaxError},
                                                    {"action", FailOn::Action},
                                                    {"any", FailOn::Any},
                                                    {"never", FailOn::Never}};
  // The "x" is there because a command line without a setup would be refused.
  for (const auto& [value, choice] : fail_on) {
    EXPECT_EQ(choice, Parse({"--fail-on", value, "x"}).options.fail_on) << value;
  }
}

TEST(BatchOptions, ListsExclusionsAndLinks) {
  // Both spellings of -T and of --exclude appear, so their values must add up in order. Only one
  // list is "-", as a second would be a usage error, and -0 is accepted because there are lists
  // for it to apply to.
  ParsedCommandLine p =
      Parse({"-L", "-T", "a", "--files-from=-", "-0", "--exclude=x*", "--exclude", "d/y", "--null"});
  ASSERT_EQ("", p.error) << "a list names setups without an operand";
  const BatchOptions& o = p.options;
  EXPECT_TRUE(o.follow);
  EXPECT_EQ((std::vector<std::string>{"a", "-"}), o.files_from);
  EXPECT_TRUE(o.null_separated);
  EXPECT_EQ((std::vector<std::string>{"x*", "d/y"}), o.excludes);
  // Lists are kept apart from operands: their names must not turn up here.
  EXPECT_TRUE(o.operands.empty());
  EXPECT_FALSE(Parse({"x"}).options.follow);
  EXPECT_TRUE(Parse({"--follow", "x"}).options.follow);
}

// POSIXLY_CORRECT set for the life of one, and put back as it was.
class PosixlyCorrect {
 public:
  PosixlyCorrect() {
    // The value is copied into a string at once, because the setenv below may invalidate the
    // pointer that getenv returned.
    if (const char* was = std::getenv("POSIXLY_CORRECT")) was_ = was;
    ::setenv("POSIXLY_CORRECT", "1", 1);
  }
  ~PosixlyCorrect() {
    // A variable that was not set has to be removed again; setting it to an empty string would
    // still count as set for getopt.
    if (was_) {
      ::setenv("POSIXLY_CORRECT", was_->c_str(), 1);
    } else {
      ::unsetenv("POSIXLY_CORRECT");
    }
  }

 private:
  // Empty when the variable was not set, which differs from set to an empty text.
  std::optional<std::string> was_;
};

TEST(BatchOptions, OptionsAfterOperandsAreOptionsWhetherOrNotPosixlyCorrectIsSet) {
  for (const bool posixly_correct : {false, true}) {
    // The optional makes the guard conditional: it is filled in the second round only, and its
    // destructor restores the environment at the end of that round.
    std::optional<PosixlyCorrect> set;
    if (posixly_correct) set.emplace();
    SCOPED_TRACE(posixly_correct ? "POSIXLY_CORRECT set" : "POSIXLY_CORRECT unset");
    // By its usual rule getopt would stop at "a.sps" when POSIXLY_CORRECT is set and leave -v
    // unread. The expected results are the same in both rounds, with operands in the order given
    // and all that follows "--" taken as operands.
    ParsedCommandLine p = Parse({"a.sps", "-v", "d1", "-O", "out", "--report=r.json", "b.sps", "--", "-q", "--x"});
    ASSERT_EQ("", p.error);
    EXPECT_EQ((std::vector<std::string>{"a.sps", "d1", "b.sps", "-q", "--x"}), p.options.operands);
    EXPECT_EQ(Verbosity::Verbose, p.options.verbosity);
    EXPECT_EQ("out", p.options.output_dir);
    EXPECT_EQ("r.json", p.options.report);
    // Options after "-" do not count as operands, so it is still the only one.
    EXPECT_TRUE(Parse({"-", "-s", "2"}).options.filter);
    EXPECT_EQ(OutputStyle::Convenient, Parse({"-", "-s", "2"}).options.answers.output_style);
    EXPECT_EQ("option -j needs a value", Parse({"x", "-j"}).error);
    EXPECT_EQ("unknown option --bogus", Parse({"x", "--bogus"}).error);
  }
}

TEST(BatchOptions, UsageErrors) {
  // The cases follow the stages of the parse: first refusals by getopt, then single values, then
  // combinations. The messages are compared whole, so any change of wording in the options has to
  // be made here too. Where a command line breaks two rules, the expected text also fixes the
  // order of the checks: "-T - -" must be told of standard input being read twice, not that '-'
  // must be the only operand.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--bogus", "x"}, "unknown option --bogus"},
      {{"-z", "x"}, "unknown option -z"},
      {{"x", "-j"}, "option -j needs a value"},
      {{"x", "--report"}, "option --report needs a value"},
      {{"x", "--style"}, "option --style needs a value"},
      {{"--quiet=x", "y"}, "option --quiet takes no value"},
      {{"--fail-fast=1", "y"}, "option --fail-fast takes no value"},
      {{"--report=", "x"}, "--report needs a file name"},
      {{"--worklist=", "x"}, "--worklist needs a file name"},
      {{"--scratch-dir=", "x"}, "--scratch-dir needs a directory"},
      {{"-s", "3", "x"}, "invalid style '3' (condensed, convenient, 1 or 2)"},
      {{"-m", "x", "y"}, "invalid missing 'x' (missing, ignore, M or I)"},
      {{"-b", "'0'", "x"}, "invalid --blanks value: no string values allowed"},
      {{"-b", "a\"b", "x"}, "invalid --blanks value: no string values allowed"},
      {{"-b", "0\nFILE HANDLE X", "x"}, "invalid --blanks value: no control characters allowed"},
      {{"--blanks=0\r", "x"}, "invalid --blanks value: no control characters allowed"},
      {{"-b", "\t9", "x"}, "invalid --blanks value: no control characters allowed"},
      {{"-b", "\x1f", "x"}, "invalid --blanks value: no control characters allowed"},
      {{"-b", "9\x7f", "x"}, "invalid --blanks value: no control characters allowed"},
      {{"-b", "0\xc2\x85", "x"}, "invalid --blanks value: no control characters allowed"},
      {{"-j", "0", "x"}, "invalid number of jobs '0'"},
      {{"-j", "2x", "x"}, "invalid number of jobs '2x'"},
      {{"--existing=keep", "x"}, "invalid --existing 'keep' (refuse, skip or overwrite)"},
      {{"--fail-on=Any", "x"}, "invalid --fail-on 'Any' (syntax-error, action, any or never)"},
      {{"x", "--fail-on"}, "option --fail-on needs a value"},
      {{"--check=yes", "x"}, "option --check takes no value"},
      {{"-e", ",", "x"}, "--ext needs at least one extension"},
      {{"--suffix=a/b", "x"}, "invalid suffix 'a/b'"},
      {{"-s", "2"}, "no setup named"},
      {{"-", "x"}, "'-' (standard input) must be the only operand"},
      {{"-O", "o", "-"}, "'-' writes to standard output: --output and --output-dir do not apply"},
      {{"-o", "a", "-O", "b", "x"}, "--output and --output-dir exclude each other"},
      {{"-o", "a", "x", "y"}, "--output is allowed with one setup only"},
      {{"--exclude=", "x"}, "--exclude needs a pattern"},
      {{"--files-from=", "x"}, "--files-from needs a file name ('-' standard input)"},
      {{"-0", "x"}, "--null applies to the lists of --files-from"},
      {{"-T", "-", "-"}, "--files-from=- and the operand '-' would both read standard input"},
      {{"-T", "list", "-"}, "'-' (standard input) must be the only operand"},
      {{"-T", "-", "--files-from=-"}, "--files-from=- given twice"},
  };
  // EXPECT lets the loop go on, so one run shows all the messages that differ.
  for (const auto& [args, message] : cases) EXPECT_EQ(message, Parse(args).error) << Joined(args);
}

TEST(BatchOptions, HelpNamesEveryOptionWithItsDefault) {
  const std::string help = HelpText();
  // The names are searched as plain substrings. "--output=" carries its '=' because "--output"
  // alone would already be found in "--output-dir".
  for (const char* option : {"--style", "--blanks", "--missing", "--ext", "--suffix", "--output-dir", "--output=",
                             "--existing", "--jobs", "--scratch-dir", "--fail-fast", "--quiet", "--verbose",
                             "--report", "--worklist", "--help", "--version", "--files-from", "--null",
                             "--exclude", "--follow", "--check", "--fail-on", "--diagnostics", "--sarif"}) {
    EXPECT_NE(std::string::npos, help.find(option)) << option;
  }
  // The brackets are part of the search, so that a default is not mistaken for the same word in a
  // description, such as "missing".
  for (const char* fallback : {"[condensed]", "[sysmis]", "[missing]", "[sps]", "[SPX]", "[refuse]",
                               "[number of processors]", "[$TMPDIR or /tmp]", "[syntax-error]"}) {
    EXPECT_NE(std::string::npos, help.find(fallback)) << fallback;
  }
}

}  // namespace
