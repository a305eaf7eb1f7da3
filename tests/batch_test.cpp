// The batch through the real binary: trees of setups in temporary
// directories, the outputs, the report, the worklist and the exit status.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "test_files.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Splits at LF and drops one CR before it, so the program's CR LF output and LF texts give the
// same lines. Empty lines stay in the list, which makes index plus 1 the line number that ItemsOf
// relies on; a line end at the very end adds no extra entry.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    // The test for an empty line comes first because back() on an empty string is undefined.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// Every file below `root`, by its path below it, with its bytes.
std::map<std::string, std::string> Tree(const fs::path& root) {
  std::map<std::string, std::string> files;
  // The directory iterator would throw on a missing root; an empty map lets the comparison itself
  // fail instead.
  if (!fs::exists(root)) return files;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    // Directories are left out, so an empty one does not show in a comparison. The map sorts by
    // path, which makes the result independent of the order in which the file system lists
    // entries.
    if (e.is_regular_file()) files[fs::relative(e.path(), root).string()] = ReadAll(e.path());
  }
  return files;
}

// The rows of a worklist, split into fields (no field of these tests holds
// a quoted line end).
std::vector<std::vector<std::string>> CsvRows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  for (const std::string& line : Lines(text)) {
    // Starts with one empty field that characters are appended to; a comma outside quotes opens
    // the next. The line x,"a,b" therefore gives the two fields x and a,b.
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
      char c = line[i];
      // A doubled quote inside a quoted field stands for one quote. This has to be tested before
      // the single quote below, which would otherwise close the field: "a ""b""" reads as a "b".
      if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        fields.back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = !quoted;
      } else if (c == ',' && !quoted) {
        fields.emplace_back();
      } else {
        fields.back() += c;
      }
    }
    rows.push_back(fields);
  }
  return rows;
}

// Gives each test a fresh directory and runs the real program in it as a child process. A test
// lays out setups with Make, calls Run (or Start and Wait when it has to act meanwhile), then
// reads the screen files, the report and the outputs. The screen files are truncated at each
// start, so Out and Err speak of the latest run.
class BatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = fs::temp_directory_path().string() + "/korvanel-batch-XXXXXX";
    // mkdtemp writes the chosen name over the X's in place, so it needs the string's own writable
    // buffer. A failure here is fatal and keeps the test body from running.
    ASSERT_NE(nullptr, ::mkdtemp(pattern.data()));
    dir_ = pattern;
    // Becomes TMPDIR of the child; Leftovers counts whatever is still directly inside it.
    fs::create_directory(dir_ / "tmp");
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path Make(const std::string& path, const std::string& text = "TITLE          SURVEY\n") {
    // An absolute path in effect, since the test process itself stays in its own working
    // directory; the arguments passed to Run are relative to dir_ instead.
    fs::path p = dir_ / path;
    fs::create_directories(p.parent_path());
    // Binary mode writes the bytes as given. The stream is a temporary that closes at the end of
    // the statement, so the text is on disk before the program can start.
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }

  // Starts the program in the test's directory with `args`; standard input
  // from `input` (a file, or /dev/null), standard output and standard error
  // into the files "screen.out" and "screen.err".
  pid_t Start(const std::vector<std::string>& args, const std::string& input = "") {
    // The child changes directory, environment and descriptors after the fork, so none of this
    // touches the test process or later tests.
    pid_t pid = ::fork();
    if (pid == 0) {
      // _exit leaves without running the exit handlers and stdio flushing inherited from the test
      // process. The statuses 99 (no directory) and 98 (no exec) differ from the 0, 1 and 2 that
      // the tests expect of the program.
      if (::chdir(dir_.c_str()) != 0) ::_exit(99);
      ::setenv("TMPDIR", (dir_ / "tmp").c_str(), 1);
      ::unsetenv("NO_COLOR");
      // Opened after the chdir, so a relative input name would be looked up in the test's
      // directory.
      int in = ::open(input.empty() ? "/dev/null" : input.c_str(), O_RDONLY);
      int out = ::open("screen.out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      int err = ::open("screen.err", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(in, 0);
      ::dup2(out, 1);
      ::dup2(err, 2);
      // execv takes pointers to writable characters, hence the copies. The pointers refer into
      // `program` and `copy`, which must both be complete before the pointers are taken and must
      // outlive them up to the execv.
      std::vector<char*> argv;
      std::string program = KORVANEL_BINARY;
      argv.push_back(program.data());
      std::vector<std::string> copy = args;
      for (std::string& a : copy) argv.push_back(a.data());
      // execv finds the end of the arguments by this null pointer.
      argv.push_back(nullptr);
      ::execv(program.c_str(), argv.data());
      ::_exit(98);
    }
    return pid;
  }
  int Wait(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Death by a signal is reported the way shells do it: SIGTERM, 15, gives 143. A program that
    // catches the signal and exits with 143 itself gives the same result.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  int Run(const std::vector<std::string>& args, const std::string& input = "") { return Wait(Start(args, input)); }
  std::string Out() { return ReadAll(dir_ / "screen.out"); }
  std::string Err() { return ReadAll(dir_ / "screen.err"); }
  // The name has to match the --report option of the run. Text that is not valid JSON makes parse
  // throw, which fails the test.
  json Report(const std::string& name = "report.json") { return json::parse(ReadAll(dir_ / name)); }

  // Files left in the private scratch area (TMPDIR) or as temporary outputs.
  std::vector<std::string> Leftovers() {
    // Searches the whole test directory, because a temporary output may lie beside a setup or in
    // an output directory. Just the file name is matched, so the name of the test directory itself
    // does not count.
    std::vector<std::string> left;
    for (const auto& e : fs::recursive_directory_iterator(dir_)) {
      const std::string name = e.path().filename().string();
      if (name.find(".korvanel-") != std::string::npos || e.path().parent_path() == dir_ / "tmp") {
        left.push_back(e.path().string());
      }
    }
    return left;
  }

  fs::path dir_;
};

// Several tests depend on its counts: 6 lines, no syntax error and one item of action needed. A
// change here changes the expected totals below, such as 18 lines for three copies.
const char kSurvey[] =
    "RUN NAME       SURVEY\n"
    "FILE NAME      SURV\n"
    "VARIABLE LIST  A B C\n"
    "INPUT FORMAT   FIXED(3F1.0)\n"
    "N OF CASES     10\n"
    "COMPUTE        X = A + B\n";

TEST_F(BatchTest, AMirroredTreeUnderTheOutputDirectoryLeavesTheSourceTreeAlone) {
  Make("arch/d1/w1/survey.sps", kSurvey);
  Make("arch/d1/w1/other.SPS", kSurvey);
  // Its extension is not one that a walk through a directory picks up, so the totals below stay at
  // 3 setups.
  Make("arch/d2/notes.txt", "not a setup\n");
  Make("arch/top.sps", kSurvey);
  const auto before = Tree(dir_ / "arch");
  ASSERT_EQ(0, Run({"-O", "out", "arch", "-v"})) << Err();
  EXPECT_EQ(before, Tree(dir_ / "arch")) << "nothing is written into the source tree";
  const auto out = Tree(dir_ / "out");
  // Directories keep their case while the file name is put in capitals. "TOP.SPX" comes first
  // because the map compares bytes, and capitals sort before small letters.
  EXPECT_EQ((std::vector<std::string>{"TOP.SPX", "d1/w1/OTHER.SPX", "d1/w1/SURVEY.SPX"}),
            [&] {
              std::vector<std::string> names;
              for (const auto& [name, bytes] : out) names.push_back(name);
              return names;
            }());
  // The CR LF in front checks two things at once: the line ends of the output, and that the
  // command begins a line.
  EXPECT_NE(std::string::npos, out.at("d1/w1/SURVEY.SPX").find("\r\ndata list file=SURV"));
  EXPECT_NE(std::string::npos, Out().find("arch/d1/w1/survey.sps -> out/d1/w1/SURVEY.SPX: 6 lines read, "));
  // Three setups of 6 lines each make the 18 lines read. Setups with action needed still count as
  // converted and leave the exit status at 0.
  EXPECT_NE(std::string::npos, Out().find("=== 3 setups: 3 converted (0 with syntax errors, 3 with action needed), "
                                          "0 failed, 0 skipped; 18 lines read, "))
      << Out();
  EXPECT_EQ("", Err());
  EXPECT_TRUE(Leftovers().empty());

  // Beside each setup by default; the suffix may change.
  ASSERT_EQ(0, Run({"--suffix=syn", "arch/d1"}));
  // The suffix is used as written, in small letters, although the name before it is put in
  // capitals.
  EXPECT_TRUE(fs::exists(dir_ / "arch/d1/w1/SURVEY.syn"));
  EXPECT_TRUE(fs::exists(dir_ / "arch/d1/w1/OTHER.syn"));
}

TEST_F(BatchTest, ExtensionsAreChosenWithoutRegardToCaseAndAFileOperandWhateverItsName) {
  Make("t/a.sps");
  Make("t/b.Job");
  Make("t/c.txt");
  Make("t/.d.sps");
  // The list given in -e matches "JOB" with b.Job. Neither c.txt nor .d.sps, whose name begins
  // with a dot, yields an output.
  ASSERT_EQ(0, Run({"-e", "JOB,sps", "-O", "o1", "t"})) << Err();
  EXPECT_EQ((std::set<std::string>{"A.SPX", "B.SPX"}), [&] {
    std::set<std::string> names;
    for (const auto& [name, bytes] : Tree(dir_ / "o1")) names.insert(name);
    return names;
  }());
  // c.txt was passed over in the walk above, but is converted when named directly, without -e.
  ASSERT_EQ(0, Run({"-O", "o2", "t/c.txt"})) << Err();
  EXPECT_TRUE(fs::exists(dir_ / "o2/C.SPX"));
}

TEST_F(BatchTest, SetupsLeadingToOneOutputBothFailAndTheRestIsConverted) {
  Make("d/a.sps");
  // Differs from a.sps in case alone, so both lead to A.SPX. The test needs a file system that
  // tells the two names apart.
  Make("d/A.SPS");
  Make("d/b.sps");
  EXPECT_EQ(2, Run({"d"}));
  EXPECT_NE(std::string::npos, Err().find("d/A.SPS: failed: output d/A.SPX is also the output of d/a.sps\n")) << Err();
  EXPECT_NE(std::string::npos, Err().find("d/a.sps: failed: output d/A.SPX is also the output of d/A.SPS\n")) << Err();
  // Neither of the two is converted, so the result does not depend on which would have come first;
  // b.sps is unaffected, yet the status is 2.
  EXPECT_FALSE(fs::exists(dir_ / "d/A.SPX"));
  EXPECT_TRUE(fs::exists(dir_ / "d/B.SPX"));
}

TEST_F(BatchTest, AnOutputThatExistsIsRefusedSkippedOrOverwritten) {
  Make("s/a.sps", kSurvey);
  Make("s/b.sps", kSurvey);
  Make("s/A.SPX", "old");
  // Without --existing, an output that is already there makes its setup fail.
  EXPECT_EQ(2, Run({"s", "--report=report.json"}));
  EXPECT_EQ("old", ReadAll(dir_ / "s/A.SPX")) << "refused: kept as it was";
  EXPECT_TRUE(fs::exists(dir_ / "s/B.SPX")) << "the rest goes on";
  EXPECT_NE(std::string::npos, Err().find("s/a.sps: failed: output s/A.SPX exists")) << Err();
  // Setups from a directory are reported in name order, so index 0 is a.sps and index 1 is b.sps.
  EXPECT_EQ("failed", Report()["setups"][0]["status"]);

  // Leaves one output present and one absent, the state of a batch that stopped halfway. Skipping
  // is no failure, so the status becomes 0.
  fs::remove(dir_ / "s/B.SPX");
  EXPECT_EQ(0, Run({"--existing=skip", "s", "--report=report.json"})) << Err();
  EXPECT_EQ("old", ReadAll(dir_ / "s/A.SPX"));
  EXPECT_TRUE(fs::exists(dir_ / "s/B.SPX")) << "an interrupted batch resumes";
  json report = Report();
  EXPECT_EQ("skipped", report["setups"][0]["status"]);
  EXPECT_EQ("converted", report["setups"][1]["status"]);
  EXPECT_EQ(1, report["totals"]["skipped"]);

  EXPECT_EQ(0, Run({"--existing=overwrite", "s"})) << Err();
  // Both setups have the same text, so equal outputs show that "old" has been replaced.
  EXPECT_EQ(ReadAll(dir_ / "s/B.SPX"), ReadAll(dir_ / "s/A.SPX"));
  EXPECT_TRUE(Leftovers().empty());
}

TEST_F(BatchTest, AFailingSetupAmidGoodOnesFailsAloneWithAMessage) {
  Make("good1.sps", kSurvey);
  Make("good2.sps", kSurvey);
  Make("blocked.sps", kSurvey);
  // A directory occupies the output's name. With --existing=overwrite the setup is not refused for
  // an existing output and gets as far as the attempt to write.
  Make("BLOCKED.SPX/inside", "a directory where the output belongs");
  // The order matters: the check of Out() after the loop looks at the last run, which must be the
  // one with -q.
  for (const char* quiet : {"-v", "-q"}) {
    EXPECT_EQ(2, Run({quiet, "--existing=overwrite", "good1.sps", "missing.sps", "blocked.sps", "good2.sps"}));
    const std::string err = Err();
    EXPECT_NE(std::string::npos, err.find("missing.sps: failed: cannot read missing.sps: No such file or directory"))
        << quiet << err;
    EXPECT_NE(std::string::npos, err.find("blocked.sps: failed: cannot write output file BLOCKED.SPX: ")) << err;
    EXPECT_TRUE(fs::exists(dir_ / "GOOD1.SPX"));
    EXPECT_TRUE(fs::exists(dir_ / "GOOD2.SPX"));
    EXPECT_TRUE(fs::is_directory(dir_ / "BLOCKED.SPX"));
    EXPECT_TRUE(Leftovers().empty());
    // Removed so that the next round has to create them anew, and so that the --fail-fast run,
    // which does not overwrite, finds no output in its way.
    fs::remove(dir_ / "GOOD1.SPX");
    fs::remove(dir_ / "GOOD2.SPX");
  }
  EXPECT_EQ("", Out()) << "-q shows failures only";

  // With --fail-fast nothing starts after the first failure.
  EXPECT_EQ(2, Run({"-j", "1", "--fail-fast", "--report=report.json", "good1.sps", "missing.sps", "good2.sps"}));
  // One job makes the order certain: good1.sps is finished before missing.sps fails, and good2.sps
  // has not been started by then.
  json report = Report();
  EXPECT_EQ("converted", report["setups"][0]["status"]);
  EXPECT_EQ("failed", report["setups"][1]["status"]);
  EXPECT_EQ("not-run", report["setups"][2]["status"]);
  EXPECT_FALSE(fs::exists(dir_ / "GOOD2.SPX"));
}

// A tree of every golden setup, several times over, for runs that must agree.
void MakeGoldenTree(const fs::path& root, int copies) {
  // Counts golden cases, not copies.
  int n = 0;
  for (const auto& e : fs::directory_iterator(KORVANEL_GOLDEN_DIR)) {
    if (!fs::exists(e.path() / "setup.sps")) continue;
    for (int c = 0; c < copies; ++c) {
      // Copy c of a case goes to g<c>/<case>/setup.sps, so copies of one case do not share an
      // output path.
      fs::path to = root / ("g" + std::to_string(c)) / e.path().filename() / "setup.sps";
      fs::create_directories(to.parent_path());
      fs::copy_file(e.path() / "setup.sps", to);
    }
    ++n;
  }
  // Guards against a wrong or empty golden directory, with which the runs would agree on nothing.
  // A fatal assertion returns from this function alone; the calling test goes on.
  ASSERT_GT(n, 10);
}

TEST_F(BatchTest, OneJobAndEightJobsGiveTheSameOutputsReportAndWorklist) {
  MakeGoldenTree(dir_ / "tree", 4);
  std::map<std::string, std::string> outputs[2];
  std::string reports[2], worklists[2], screens[2];
  const char* jobs[] = {"1", "8"};
  for (int k = 0; k < 2; ++k) {
    // Outputs of the first round would be refused in the second, and could hide a file that the
    // second did not write.
    fs::remove_all(dir_ / "out");
    // Status 1 means that everything was converted but some setups have syntax errors, as golden
    // ones do.
    EXPECT_EQ(1, Run({"-j", jobs[k], "-O", "out", "-v", "--report=r.json", "--worklist=w.csv", "tree"})) << Err();
    outputs[k] = Tree(dir_ / "out");
    reports[k] = ReadAll(dir_ / "r.json");
    worklists[k] = ReadAll(dir_ / "w.csv");
    screens[k] = Out();
  }
  // Over 200 outputs from 4 copies means more than 50 cases, so the equalities below compare
  // something substantial.
  EXPECT_GT(outputs[0].size(), 200u);
  EXPECT_EQ(outputs[0], outputs[1]);
  // Byte equality holds as long as the report, like the worklist and the screen, contains nothing
  // that varies with timing or the number of jobs, and lists setups in a fixed order.
  EXPECT_EQ(reports[0], reports[1]);
  EXPECT_EQ(worklists[0], worklists[1]);
  EXPECT_EQ(screens[0], screens[1]);
  EXPECT_TRUE(Leftovers().empty());
}

TEST_F(BatchTest, LongVariableListsConvertedSideBySideKeepTheirOwnVariables) {
  // Lists far longer than what is held in memory: their scratch files reach
  // the disk while the other conversions write theirs. Setup k names its
  // variables Q<letter k><number>.
  constexpr int kSetups = 12;
  // 2000 lines of 7 names make 14000 variables per setup, numbered 10000 to 23999, so the numbers
  // keep five digits throughout.
  constexpr int kLines = 2000, kPerLine = 7;
  // Setup 0 gets QA and setup 11 gets QL, so a name found in the wrong output tells which
  // conversion it came from.
  auto prefix = [](int k) { return std::string("Q") + static_cast<char>('A' + k); };
  for (int k = 0; k < kSetups; ++k) {
    std::string setup;
    int n = 0;
    for (int line = 0; line < kLines; ++line) {
      // Both strings are 15 characters long: the names start in column 16, and a line with blank
      // columns before it continues the command.
      setup += line == 0 ? "VARIABLE LIST  " : "               ";
      for (int i = 0; i < kPerLine; ++i) setup += prefix(k) + std::to_string(10000 + n++) + " ";
      setup += "\n";
    }
    setup += "INPUT FORMAT   FREEFIELD\n";
    Make("lists/l" + std::to_string(10 + k) + ".sps", setup);
  }
  fs::create_directory(dir_ / "scratch");
  ASSERT_EQ(0, Run({"-j", "8", "-O", "out", "--scratch-dir=scratch", "lists"})) << Err();
  EXPECT_TRUE(fs::is_empty(dir_ / "scratch")) << "each private scratch directory is removed";
  for (int k = 0; k < kSetups; ++k) {
    const std::string output = ReadAll(dir_ / ("out/L" + std::to_string(10 + k) + ".SPX"));
    for (int other = 0; other < kSetups; ++other) {
      std::size_t count = 0;
      for (std::size_t at = output.find(prefix(other)); at != std::string::npos; at = output.find(prefix(other), at + 1)) {
        ++count;
      }
      // Exactly 14000 for the setup's own prefix means no name was lost or doubled; 0 for the
      // other eleven means no scratch data crossed between conversions.
      EXPECT_EQ(other == k ? std::size_t{kLines * kPerLine} : 0u, count)
          << "setup " << k << ", variables of setup " << other << " in its DATA LIST";
    }
  }
  EXPECT_TRUE(Leftovers().empty());
}

struct GoldenCase {
  std::string name;
  std::vector<std::string> options;
};

// The options that give a golden case's answers.
std::vector<std::string> OptionsFor(const fs::path& answers) {
  // Lines are split at the first "=", so "blanks=-9" becomes "--blanks=-9". Lines without "=" and
  // unknown keys are passed over, and a file that cannot be opened gives no options.
  std::vector<std::string> options;
  std::ifstream in(answers);
  for (std::string line; std::getline(in, line);) {
    auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "style") options.push_back("--style=" + value);
    if (key == "blanks") options.push_back("--blanks=" + value);
    if (key == "missing") options.push_back("--missing=" + value);
  }
  return options;
}

// The items of an expected output, as the worklist must list them: the
// line number, the kind and the text of every error banner and advice line.
std::vector<std::string> ItemsOf(const std::vector<std::string>& lines) {
  // Goes by the text of the lines alone, so it suits golden outputs whose advice lines come from
  // the program, not ones copied from a setup as in the test further below.
  std::vector<std::string> items;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    const std::string at = std::to_string(i + 1) + ",";
    // The stars before the name set this banner apart from warnings, where the name follows the
    // sign directly, as in the CONVERT note of the value lists.
    if (l == "%$#@!&? *** KORVANEL *** SPSS-9 syntax error in line below ***") {
      // The message stands on the line after the banner, while the item keeps the banner's number.
      // at() throws if the banner is the last line.
      std::string message = lines.at(i + 1);
      // Strips the frame of blanks and stars: " *** reserved word used ... assignment ***" becomes
      // "reserved word used ... assignment".
      message = message.substr(message.find_first_not_of(" *"));
      message = message.substr(0, message.find_last_not_of(" *") + 1);
      items.push_back(at + "syntax-error," + message);
    } else if (l.starts_with("%$#@!&? KORVANEL")) {
      items.push_back(at + "warning," + l);
    } else if (l.starts_with("comment KORVANEL !!! ")) {
      items.push_back(at + "action," + l);
    } else if (l.starts_with("comment KORVANEL ::: ")) {
      items.push_back(at + "information," + l);
    }
  }
  return items;
}

TEST_F(BatchTest, EveryGoldenSetupConvertsInBatchAsInTheDialogueWithItsItemsInTheWorklist) {
  // Options apply to a whole run, so cases with the same answers are grouped and converted in one
  // run per group.
  std::map<std::vector<std::string>, std::vector<std::string>> by_options;
  for (const auto& e : fs::directory_iterator(KORVANEL_GOLDEN_DIR)) {
    if (!fs::exists(e.path() / "setup.sps")) continue;
    const std::string name = e.path().filename().string();
    fs::create_directories(dir_ / "in" / name);
    fs::copy_file(e.path() / "setup.sps", dir_ / "in" / name / "setup.sps");
    by_options[OptionsFor(e.path() / "answers")].push_back(name);
  }
  ASSERT_GT(by_options.size(), 3u);
  int checked = 0;
  for (const auto& [options, names] : by_options) {
    std::vector<std::string> args = options;
    for (const char* a : {"--worklist=w.csv", "--report=r.json"}) args.push_back(a);
    for (const std::string& name : names) args.push_back("in/" + name);
    const int status = Run(args);
    // Whether a group contains syntax errors depends on its cases, so 0 and 1 are both right; 2
    // would mean a setup failed.
    EXPECT_TRUE(status == 0 || status == 1) << Err();
    std::map<std::string, std::vector<std::string>> rows;
    for (const auto& row : CsvRows(ReadAll(dir_ / "w.csv"))) {
      ASSERT_EQ(5u, row.size());
      if (row[0] == "setup") continue;
      // Output line, kind and text, joined by commas to match the form ItemsOf builds. The input
      // line, row[1], is left out because the expected output does not give it.
      rows[row[0]].push_back(row[2] + "," + row[3] + "," + row[4]);
    }
    json report = Report("r.json");
    // The operands were added in the order of `names`, and each directory holds one setup, so
    // entry i of the report belongs to names[i].
    for (std::size_t i = 0; i < names.size(); ++i) {
      const std::string& name = names[i];
      const fs::path golden = fs::path(KORVANEL_GOLDEN_DIR) / name;
      const std::string expected = ReadAll(golden / "expected.spx");
      EXPECT_EQ(WithCrLf(expected), ReadAll(dir_ / "in" / name / "SETUP.SPX")) << name;
      EXPECT_EQ((std::set<fs::path>{dir_ / "in" / name / "setup.sps", dir_ / "in" / name / "SETUP.SPX"}), [&] {
        std::set<fs::path> left;
        for (const auto& f : fs::directory_iterator(dir_ / "in" / name)) left.insert(f.path());
        return left;
      }()) << name << ": nothing is left beside the setup";
      const std::vector<std::string> items = ItemsOf(Lines(expected));
      // A setup without items has no rows; the map then supplies an empty list, which equals the
      // empty expected one.
      EXPECT_EQ(items, rows["in/" + name + "/setup.sps"]) << name;
      const json& entry = report["setups"][i];
      EXPECT_EQ("in/" + name + "/setup.sps", entry["input"]);
      EXPECT_EQ(static_cast<long>(Lines(expected).size()), entry["lines_written"].get<long>()) << name;
      std::size_t errors = 0;
      // The comparison adds 1 or 0. The commas on both sides tie the match to the kind field.
      for (const std::string& item : items) errors += item.find(",syntax-error,") != std::string::npos;
      EXPECT_EQ(errors, entry["syntax_errors"].get<std::size_t>()) << name;
      ++checked;
    }
  }
  // Makes sure the loops really ran over the golden cases.
  EXPECT_GT(checked, 50);
  EXPECT_TRUE(Leftovers().empty());
}

TEST_F(BatchTest, TheReportReadsBackWithItsSettingsTotalsAndSetupsInOrder) {
  Make("r/b.sps", kSurvey);
  // Holds one syntax error, the continuation of RUN NAME, and one information item, in 3 lines.
  Make("r/a.sps", "RUN NAME       X\n               CONTINUED\nN OF CASES     5\n");
  // The blanks value " 9 " is expected without its outer blanks in the settings, and the short
  // forms "2" and "I" by their full names. The missing gone.sps makes the status 2.
  EXPECT_EQ(2, Run({"-s", "2", "-b", " 9 ", "-m", "I", "--report=report.json", "r", "gone.sps"}));
  json report = Report();
  EXPECT_EQ("KORVANEL version 0.1, 13 May 1991", report["program"]);
  EXPECT_EQ((json{{"style", "Convenient"}, {"blanks", "9"}, {"missing", "Ignore"}}), report["settings"]);
  const json& setups = report["setups"];
  ASSERT_EQ(3u, setups.size());
  // a.sps comes first although it was made last: the directory's setups are sorted, and the next
  // operand follows them.
  EXPECT_EQ("r/a.sps", setups[0]["input"]);
  EXPECT_EQ("r/A.SPX", setups[0]["output"]);
  EXPECT_EQ("converted", setups[0]["status"]);
  EXPECT_EQ(3, setups[0]["lines_read"]);
  EXPECT_EQ(1, setups[0]["syntax_errors"]) << "RUN NAME takes no continuation line";
  EXPECT_EQ(1, setups[0]["information"]) << "N OF CASES";
  EXPECT_EQ(0, setups[0]["action_needed"]);
  EXPECT_EQ(Lines(ReadAll(dir_ / "r/A.SPX")).size(), setups[0]["lines_written"].get<std::size_t>());
  EXPECT_EQ("r/b.sps", setups[1]["input"]);
  EXPECT_EQ(1, setups[1]["action_needed"]);
  EXPECT_EQ("gone.sps", setups[2]["input"]);
  EXPECT_EQ("failed", setups[2]["status"]);
  EXPECT_EQ("cannot read gone.sps: No such file or directory", setups[2]["message"]);
  const json& t = report["totals"];
  EXPECT_EQ(3, t["setups"]);
  EXPECT_EQ(2, t["converted"]);
  EXPECT_EQ(1, t["failed"]);
  EXPECT_EQ(0, t["skipped"]);
  EXPECT_EQ(0, t["not_run"]);
  EXPECT_EQ(1, t["with_syntax_errors"]);
  EXPECT_EQ(1, t["with_action_needed"]);
  // 3 lines of a.sps and 6 of b.sps; the unreadable setup adds none.
  EXPECT_EQ(9, t["lines_read"]);
  EXPECT_EQ(setups[0]["lines_written"].get<int>() + setups[1]["lines_written"].get<int>(), t["lines_written"]);
}

TEST_F(BatchTest, AdviceTextsCopiedFromTheSetupAreNotItems) {
  // An unknown command and the rest of a command in error are copied as
  // they are, whatever they hold.
  Make("copy.sps",
       "comment KORVANEL !!! typed by a person\n"
       "FOO            %$#@!&? KORVANEL x\n"
       "RUN NAME       X\n"
       "               comment KORVANEL ::: y\n"
       "N OF CASES     5\n");
  // Status 1 comes from the one real syntax error, the continuation line after RUN NAME.
  EXPECT_EQ(1, Run({"--worklist=w.csv", "--report=report.json", "copy.sps"}));
  const std::string output = ReadAll(dir_ / "COPY.SPX");
  EXPECT_NE(std::string::npos, output.find("\r\ncomment KORVANEL !!! typed by a person\r\n"));
  json entry = Report()["setups"][0];
  EXPECT_EQ(0, entry["action_needed"]);
  EXPECT_EQ(0, entry["warnings"]);
  EXPECT_EQ(1, entry["information"]);
  EXPECT_EQ(1, entry["syntax_errors"]);
  const auto rows = CsvRows(ReadAll(dir_ / "w.csv"));
  // The heading, the syntax error and the N OF CASES note; the three copied look-alikes add no
  // row.
  ASSERT_EQ(3u, rows.size());
  EXPECT_EQ((std::vector<std::string>{"setup", "input_line", "output_line", "kind", "text"}), rows[0]);
  EXPECT_EQ("4", rows[1][1]) << "the offending line";
  EXPECT_EQ("syntax-error", rows[1][3]);
  EXPECT_EQ((std::vector<std::string>{"copy.sps", "5"}), std::vector<std::string>(rows[2].begin(), rows[2].begin() + 2));
  EXPECT_EQ("comment KORVANEL ::: N OF CASES command works differently in SPSSX, check use!", rows[2][4]);
  EXPECT_EQ(output.find("comment KORVANEL ::: N OF CASES"),
            [&] {
              std::size_t at = 0;
              for (int line = 1; line < std::stoi(rows[2][2]); ++line) at = output.find("\r\n", at) + 2;
              return at;
            }())
      << "output_line is the line the item was written at";
}

TEST_F(BatchTest, TheFilterConvertsStandardInputToStandardOutput) {
  const fs::path golden = fs::path(KORVANEL_GOLDEN_DIR) / "values_blank_minus9";
  fs::copy_file(golden / "setup.sps", dir_ / "in.sps");
  // "-9" has to be taken as the value of -b although it looks like an option; the lone "-" stands
  // for standard input. The input path is absolute because Start opens it after changing
  // directory.
  EXPECT_EQ(0, Run({"-b", "-9", "-"}, (dir_ / "in.sps").string())) << Err();
  EXPECT_EQ(WithCrLf(ReadAll(golden / "expected.spx")), Out());
  EXPECT_NE(std::string::npos, Err().find("=== 1 setup: 1 converted")) << "the screen goes to standard error";
  // -o - does the same for a named setup.
  EXPECT_EQ(0, Run({"-b", "-9", "-o", "-", "in.sps"})) << Err();
  EXPECT_EQ(WithCrLf(ReadAll(golden / "expected.spx")), Out());
  // A name given with -o is used as written, neither put in capitals nor given a suffix.
  EXPECT_EQ(0, Run({"-b", "-9", "-o", "named.out", "in.sps"})) << Err();
  EXPECT_EQ(WithCrLf(ReadAll(golden / "expected.spx")), ReadAll(dir_ / "named.out"));
  EXPECT_TRUE(Leftovers().empty());
}

TEST_F(BatchTest, UsageErrorsDoNothingAndSayWhereHelpIs) {
  Make("a.sps");
  Make("d/b.sps");
  Make("d/c.sps");
  // A style out of range, zero jobs, one output name for a directory of two setups, an unknown
  // option, and a blanks value with quotes.
  const std::vector<std::string> cases[] = {
      {"--style=3", "a.sps"}, {"-j", "0", "a.sps"}, {"-o", "x", "d"}, {"--nope", "a.sps"}, {"-b", "'x'", "a.sps"},
  };
  for (const auto& args : cases) {
    EXPECT_EQ(2, Run(args)) << args[0];
    const std::vector<std::string> err = Lines(Err());
    // Just the complaint and the pointer to the help, with nothing on standard output, so a usage
    // error is found before conversion starts.
    ASSERT_EQ(2u, err.size()) << Err();
    EXPECT_TRUE(err[0].starts_with("korvanel: ")) << err[0];
    EXPECT_EQ("Try 'korvanel --help'.", err[1]);
    EXPECT_EQ("", Out());
    EXPECT_FALSE(fs::exists(dir_ / "A.SPX"));
    EXPECT_FALSE(fs::exists(dir_ / "X"));
  }
  EXPECT_EQ(0, Run({"--help"}));
  EXPECT_NE(std::string::npos, Out().find("--existing=WHAT"));
  EXPECT_EQ(0, Run({"--version"}));
  EXPECT_EQ("KORVANEL version 0.1, 13 May 1991\n", Out());
}

TEST_F(BatchTest, ASignalStopsTheBatchLeavingNoTemporaryOutputAndTheRestNotRun) {
  // Setups large enough that the batch is still busy when the signal comes.
  std::string big;
  for (int i = 0; i < 20000; ++i) big += "COMPUTE        X = A + B\n               + C\n";
  // Numbers from 100 to 139 have equal length, so name order is number order and s100 is the first
  // setup.
  for (int i = 0; i < 40; ++i) Make("big/s" + std::to_string(100 + i) + ".sps", big);
  // Start instead of Run, since the signal has to be sent while the program is still working.
  pid_t pid = Start({"-j", "2", "-O", "out", "--report=report.json", "big"});
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Waits for the first finished output, so that at least one setup counts as converted; the
  // deadline keeps a program that hangs or fails from blocking the test forever.
  while (!fs::exists(dir_ / "out/S100.SPX") && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ::kill(pid, SIGTERM);
  EXPECT_EQ(128 + SIGTERM, Wait(pid)) << Err();
  EXPECT_TRUE(Leftovers().empty());
  // The report is written even when the batch is stopped, and still lists all 40 setups.
  json report = Report();
  ASSERT_EQ(40u, report["setups"].size());
  int converted = 0;
  // A setup is either converted with its output in place or not run with no output; an interrupted
  // conversion must count as not run, not as failed.
  for (const json& s : report["setups"]) {
    const std::string name = s["output"];
    if (s["status"] == "converted") {
      ++converted;
      EXPECT_TRUE(fs::exists(dir_ / name)) << name;
    } else {
      EXPECT_EQ("not-run", s["status"]) << name;
      EXPECT_FALSE(fs::exists(dir_ / name)) << name;
    }
  }
  EXPECT_GE(converted, 1);
  EXPECT_GT(report["totals"]["not_run"].get<int>(), 0);
  EXPECT_EQ(40 - converted, report["totals"]["not_run"].get<int>());
  EXPECT_NE(std::string::npos, Out().find(" not run; ")) << "the summary is printed";
}

}  // namespace
