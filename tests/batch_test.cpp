// The batch through the real binary: trees of setups in temporary
// directories, the outputs, the report, the worklist and the exit status.
#include "batch_fixture.h"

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
#include <linux/capability.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/syscall.h>
#include <cstddef>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "test_files.h"

namespace {

using namespace batch_testing;

// The tree holds two setups whose extensions differ in case, one setup at the top and one file
// that is no setup. Snapshots of the source taken before and after the run are compared whole, so
// an added, changed or removed file would show.
TEST_F(BatchTest, AMirroredTreeUnderTheOutputDirectoryLeavesTheSourceTreeAlone) {
  Make("arch/d1/w1/survey.sps", kSurvey);
  Make("arch/d1/w1/other.SPS", kSurvey);
  Make("arch/d2/notes.txt", "not a setup\n");
  Make("arch/top.sps", kSurvey);
  const auto before = Tree(dir_ / "arch");
  ASSERT_EQ(0, Run({"-O", "out", "arch", "-v"})) << Err();
  EXPECT_EQ(before, Tree(dir_ / "arch")) << "nothing is written into the source tree";
  const auto out = Tree(dir_ / "out");
  // The names come in byte order, where capitals sort before small letters: TOP.SPX stands ahead
  // of d1/. Directories keep their own case, while the file name is put in capitals and given the
  // suffix. notes.txt has no output, as its extension was not asked for.
  EXPECT_EQ((std::vector<std::string>{"TOP.SPX", "d1/w1/OTHER.SPX", "d1/w1/SURVEY.SPX"}),
            [&] {
              std::vector<std::string> names;
              for (const auto& [name, bytes] : out) names.push_back(name);
              return names;
            }());
  // The line break before the command is part of what is looked for, so this also proves that the
  // output has CR LF line ends.
  EXPECT_NE(std::string::npos, out.at("d1/w1/SURVEY.SPX").find("\r\ndata list file=SURV"));
  EXPECT_NE(std::string::npos, Out().find("arch/d1/w1/survey.sps -> out/d1/w1/SURVEY.SPX: 6 lines read, "));
  // Each setup is the same six-line survey, hence 3 x 6 = 18 lines read. Every one of them needs
  // action, yet the run ends with 0: action needed alone does not raise the exit status.
  EXPECT_NE(std::string::npos, Out().find("=== 3 setups: 3 converted (0 with syntax errors, 3 with action needed), "
                                          "0 failed, 0 skipped; 18 lines read, "))
      << Out();
  EXPECT_EQ("", Err());
  EXPECT_TRUE(Leftovers().empty());

  // Beside each setup by default; the suffix may change.
  ASSERT_EQ(0, Run({"--suffix=syn", "arch/d1"}));
  // The suffix is used in the case it was given, unlike the name before it, which is put in
  // capitals.
  EXPECT_TRUE(fs::exists(dir_ / "arch/d1/w1/SURVEY.syn"));
  EXPECT_TRUE(fs::exists(dir_ / "arch/d1/w1/OTHER.syn"));
}

TEST_F(BatchTest, ExtensionsAreChosenWithoutRegardToCaseAndAFileOperandWhateverItsName) {
  Make("t/a.sps");
  Make("t/b.Job");
  Make("t/c.txt");
  Make("t/.d.sps");
  ASSERT_EQ(0, Run({"-e", "JOB,sps", "-O", "o1", "t"})) << Err();
  // t/.d.sps is missing although its extension matches: a name that begins with a dot is not
  // picked up from a directory. Nor is t/c.txt, whose extension is not in the list.
  EXPECT_EQ((std::set<std::string>{"A.SPX", "B.SPX"}), [&] {
    std::set<std::string> names;
    for (const auto& [name, bytes] : Tree(dir_ / "o1")) names.insert(name);
    return names;
  }());
  // Extensions only filter what is found in a directory. Here no -e names txt, and the file is
  // converted because it is an operand itself.
  ASSERT_EQ(0, Run({"-O", "o2", "t/c.txt"})) << Err();
  EXPECT_TRUE(fs::exists(dir_ / "o2/C.SPX"));
}

// The two names differ only in case and both become A.SPX, so this needs a file system that tells
// case apart. Neither setup wins: converting the first one found would make the result depend on
// the order of the directory.
TEST_F(BatchTest, SetupsLeadingToOneOutputBothFailAndTheRestIsConverted) {
  Make("d/a.sps");
  Make("d/A.SPS");
  Make("d/b.sps");
  EXPECT_EQ(2, Run({"d"}));
  EXPECT_NE(std::string::npos, Err().find("d/A.SPS: failed: output d/A.SPX is also the output of d/a.sps\n")) << Err();
  EXPECT_NE(std::string::npos, Err().find("d/a.sps: failed: output d/A.SPX is also the output of d/A.SPS\n")) << Err();
  EXPECT_FALSE(fs::exists(dir_ / "d/A.SPX"));
  EXPECT_TRUE(fs::exists(dir_ / "d/B.SPX"));
}

TEST_F(BatchTest, AnOutputThatExistsIsRefusedSkippedOrOverwritten) {
  Make("s/a.sps", kSurvey);
  Make("s/b.sps", kSurvey);
  Make("s/A.SPX", "old");
  // No --existing is given, so this shows the default, which is to refuse. The refusal counts as a
  // failure of that setup and makes the exit status 2, while s/b.sps is still converted.
  EXPECT_EQ(2, Run({"s", "--report=report.json"}));
  EXPECT_EQ("old", ReadAll(dir_ / "s/A.SPX")) << "refused: kept as it was";
  EXPECT_TRUE(fs::exists(dir_ / "s/B.SPX")) << "the rest goes on";
  EXPECT_NE(std::string::npos, Err().find("s/a.sps: failed: output s/A.SPX exists")) << Err();
  EXPECT_EQ("failed", Report()["setups"][0]["status"]);

  // Taking B.SPX away leaves what a stopped batch would leave: one output in place and one still
  // to be made.
  fs::remove(dir_ / "s/B.SPX");
  EXPECT_EQ(0, Run({"--existing=skip", "s", "--report=report.json"})) << Err();
  EXPECT_EQ("old", ReadAll(dir_ / "s/A.SPX"));
  EXPECT_TRUE(fs::exists(dir_ / "s/B.SPX")) << "an interrupted batch resumes";
  json report = Report();
  EXPECT_EQ("skipped", report["setups"][0]["status"]);
  EXPECT_EQ("converted", report["setups"][1]["status"]);
  EXPECT_EQ(1, report["totals"]["skipped"]);

  EXPECT_EQ(0, Run({"--existing=overwrite", "s"})) << Err();
  // Both setups hold the same text, so equal outputs show that "old" was replaced by a full
  // conversion.
  EXPECT_EQ(ReadAll(dir_ / "s/B.SPX"), ReadAll(dir_ / "s/A.SPX"));
  EXPECT_TRUE(Leftovers().empty());
}

TEST_F(BatchTest, AFailingSetupAmidGoodOnesFailsAloneWithAMessage) {
  Make("good1.sps", kSurvey);
  Make("good2.sps", kSurvey);
  Make("blocked.sps", kSurvey);
  // Making a file inside BLOCKED.SPX makes a directory of that name. Even --existing=overwrite
  // must not remove it, which is why both runs below pass that option.
  Make("BLOCKED.SPX/inside", "a directory where the output belongs");
  for (const char* quiet : {"-v", "-q"}) {
    EXPECT_EQ(2, Run({quiet, "--existing=overwrite", "good1.sps", "missing.sps", "blocked.sps", "good2.sps"}));
    const std::string err = Err();
    EXPECT_NE(std::string::npos, err.find("missing.sps: failed: cannot read missing.sps: No such file or directory"))
        << quiet << err;
    EXPECT_NE(std::string::npos, err.find("blocked.sps: failed: output BLOCKED.SPX is a directory")) << err;
    EXPECT_TRUE(fs::exists(dir_ / "GOOD1.SPX"));
    EXPECT_TRUE(fs::exists(dir_ / "GOOD2.SPX"));
    EXPECT_TRUE(fs::is_directory(dir_ / "BLOCKED.SPX"));
    EXPECT_TRUE(Leftovers().empty());
    // The outputs are removed so that finding them in the next round, or after the --fail-fast
    // run, can only mean that run made them.
    fs::remove(dir_ / "GOOD1.SPX");
    fs::remove(dir_ / "GOOD2.SPX");
  }
  EXPECT_EQ("", Out()) << "-q shows failures only";

  // With --fail-fast nothing starts after the first failure.
  EXPECT_EQ(2, Run({"-j", "1", "--fail-fast", "--report=report.json", "good1.sps", "missing.sps", "good2.sps"}));
  json report = Report();
  // With one job the setups are taken in operand order, so which of them come before the failure
  // is certain. With more jobs good2.sps might have started already.
  EXPECT_EQ("converted", report["setups"][0]["status"]);
  EXPECT_EQ("failed", report["setups"][1]["status"]);
  EXPECT_EQ("not-run", report["setups"][2]["status"]);
  EXPECT_FALSE(fs::exists(dir_ / "GOOD2.SPX"));
}

// A tree of every golden setup, several times over, for runs that must agree.
void MakeGoldenTree(const fs::path& root, int copies) {
  // Counts the golden setups, not their copies. Entries without a setup.sps are passed over, and
  // the check at the end keeps a wrong or empty golden directory from making the callers pass with
  // nothing to compare. A failed ASSERT returns from this helper only, and the calling test goes
  // on.
  int n = 0;
  for (const auto& e : fs::directory_iterator(KORVANEL_GOLDEN_DIR)) {
    if (!fs::exists(e.path() / "setup.sps")) continue;
    for (int c = 0; c < copies; ++c) {
      fs::path to = root / ("g" + std::to_string(c)) / e.path().filename() / "setup.sps";
      fs::create_directories(to.parent_path());
      fs::copy_file(e.path() / "setup.sps", to);
    }
    ++n;
  }
  ASSERT_GT(n, 10);
}

TEST_F(BatchTest, OneJobAndEightJobsGiveTheSameOutputsReportAndWorklist) {
  MakeGoldenTree(dir_ / "tree", 4);
  std::map<std::string, std::string> outputs[2];
  std::string reports[2], worklists[2], screens[2];
  const char* jobs[] = {"1", "8"};
  for (int k = 0; k < 2; ++k) {
    // Without this the second round would find the outputs of the first and refuse every setup.
    // The report and the worklist need no such step, since a run replaces them.
    fs::remove_all(dir_ / "out");
    // The exit status is 1 because some golden setups have syntax errors and none fails. Both
    // rounds use the same paths, so reports, worklists and screens can be compared byte for byte
    // without leaving out the names in them.
    EXPECT_EQ(1, Run({"-j", jobs[k], "-O", "out", "-v", "--report=r.json", "--worklist=w.csv", "tree"})) << Err();
    outputs[k] = Tree(dir_ / "out");
    reports[k] = ReadAll(dir_ / "r.json");
    worklists[k] = ReadAll(dir_ / "w.csv");
    screens[k] = Out();
  }
  // With four copies of each setup, more than 200 outputs means more than 50 different setups took
  // part.
  EXPECT_GT(outputs[0].size(), 200u);
  EXPECT_EQ(outputs[0], outputs[1]);
  EXPECT_EQ(reports[0], reports[1]);
  EXPECT_EQ(worklists[0], worklists[1]);
  // Even the screen must agree: with eight jobs the setups may finish in another order, but their
  // lines have to come out in the order of the operands.
  EXPECT_EQ(screens[0], screens[1]);
  EXPECT_TRUE(Leftovers().empty());
}

TEST_F(BatchTest, LongVariableListsConvertedSideBySideKeepTheirOwnVariables) {
  // Lists far longer than what is held in memory: their scratch files reach
  // the disk while the other conversions write theirs. Setup k names its
  // variables Q<letter k><number>.
  constexpr int kSetups = 12;
  // 2000 lines of 7 names give each setup 14000 variables.
  constexpr int kLines = 2000, kPerLine = 7;
  // Setup 0 gets QA, setup 11 gets QL. The prefixes are what later tells whose variable a name in
  // an output is.
  auto prefix = [](int k) { return std::string("Q") + static_cast<char>('A' + k); };
  for (int k = 0; k < kSetups; ++k) {
    std::string setup;
    int n = 0;
    for (int line = 0; line < kLines; ++line) {
      setup += line == 0 ? "VARIABLE LIST  " : "               ";
      // Numbering starts at 10000 so that all names are equally long: setup 0 runs from QA10000 to
      // QA23999.
      for (int i = 0; i < kPerLine; ++i) setup += prefix(k) + std::to_string(10000 + n++) + " ";
      setup += "\n";
    }
    setup += "INPUT FORMAT   FREEFIELD\n";
    Make("lists/l" + std::to_string(10 + k) + ".sps", setup);
  }
  // The program does not make the directory given as --scratch-dir, it only makes its own below
  // it, so it has to exist before the run.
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
      // A setup's own prefix must occur exactly 14000 times and each other prefix not at all. A
      // scratch file shared by two conversions would show as foreign names, as lost ones, or as
      // both.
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
  // Only the three keys below become options. A missing or empty answers file gives no options,
  // which means the program's defaults.
  std::vector<std::string> options;
  std::ifstream in(answers);
  for (std::string line; std::getline(in, line);) {
    auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    // The line is cut at its first equals sign, so a value may hold further ones.
    std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "style") options.push_back("--style=" + value);
    if (key == "blanks") options.push_back("--blanks=" + value);
    if (key == "missing") options.push_back("--missing=" + value);
  }
  return options;
}

// The items of an expected output that the program writes, as the
// worklist must list them: the line number and the kind of every error
// banner and of the first line of every advice.
std::vector<std::string> ItemsOf(const std::vector<std::string>& lines) {
  // Line numbers count from 1. If the third line begins with "comment KORVANEL !!! ", the entry is
  // "3,action", the same form the golden test builds from the worklist rows. The error banner must
  // match as a whole line, the others only at their start. "comment KORVANEL : " wants a space
  // after one colon, so it does not catch the ":::" advice, which is information.
  std::vector<std::string> items;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    const std::string at = std::to_string(i + 1) + ",";
    if (l == "%$#@!&? *** KORVANEL *** SPSS-9 syntax error in line below ***") {
      items.push_back(at + "syntax-error");
    } else if (l.starts_with("%$#@!&? KORVANEL")) {
      items.push_back(at + "warning");
    } else if (l.starts_with("comment KORVANEL !!! ") || l.starts_with("comment KORVANEL : ")) {
      items.push_back(at + "action");
    } else if (l.starts_with("comment KORVANEL ::: ") || l.starts_with("begin data /* KORVANEL ::: ")) {
      items.push_back(at + "information");
    }
  }
  return items;
}

TEST_F(BatchTest, EveryGoldenSetupConvertsInBatchAsInTheDialogueWithItsItemsInTheWorklist) {
  // Options hold for a whole run, so setups with the same answers are gathered and converted
  // together, one run for each set of options.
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
    // Each operand is a directory with a single setup. The order of these operands is also the
    // order of the setups in the report, on which the index i below relies.
    for (const std::string& name : names) args.push_back("in/" + name);
    const int status = Run(args);
    // Golden setups may have syntax errors, giving 1, but none may fail, which would give 2.
    EXPECT_TRUE(status == 0 || status == 1) << Err();
    std::map<std::string, std::vector<std::string>> rows;
    for (const auto& row : CsvRows(ReadAll(dir_ / "w.csv"))) {
      ASSERT_EQ(7u, row.size());
      if (row[0] == "setup") continue;
      // Every item has its code, whose letter is its kind's.
      const std::map<std::string, char> letters = {{"syntax-error", 'E'}, {"warning", 'W'}, {"action", 'A'},
                                                   {"information", 'I'}, {"copied", 'C'}};
      ASSERT_EQ(3u, row[5].size()) << ::testing::PrintToString(row);
      EXPECT_EQ(letters.at(row[4]), row[5][0]) << ::testing::PrintToString(row);
      EXPECT_FALSE(row[6].empty()) << ::testing::PrintToString(row);
      // The items the program composes for the lists alone are not in the
      // output.
      if (row[4] == "copied" || row[5] == "W07" || row[5] == "W08" || row[5] == "W09") continue;
      // The output line and the kind are joined as ItemsOf joins them, so that the two lists can
      // be compared directly, order included.
      rows[row[0]].push_back(row[3] + "," + row[4]);
    }
    json report = Report("r.json");
    for (std::size_t i = 0; i < names.size(); ++i) {
      const std::string& name = names[i];
      const fs::path golden = fs::path(KORVANEL_GOLDEN_DIR) / name;
      const std::string expected = ReadAll(golden / "expected.spx");
      // The expected files are kept with plain line feeds and the program writes CR LF, so they
      // are converted before the comparison. No -o or -O is given, so the output stands beside the
      // setup.
      EXPECT_EQ(WithCrLf(expected), ReadAll(dir_ / "in" / name / "SETUP.SPX")) << name;
      EXPECT_EQ((std::set<fs::path>{dir_ / "in" / name / "setup.sps", dir_ / "in" / name / "SETUP.SPX"}), [&] {
        std::set<fs::path> left;
        for (const auto& f : fs::directory_iterator(dir_ / "in" / name)) left.insert(f.path());
        return left;
      }()) << name << ": nothing is left beside the setup";
      const std::vector<std::string> items = ItemsOf(Lines(expected));
      // For a setup without items the lookup in rows makes an empty list, which then equals the
      // empty list of expected items.
      EXPECT_EQ(items, rows["in/" + name + "/setup.sps"]) << name;
      const json& entry = report["setups"][i];
      EXPECT_EQ("in/" + name + "/setup.sps", entry["input"]);
      EXPECT_EQ(static_cast<long>(Lines(expected).size()), entry["lines_written"].get<long>()) << name;
      std::size_t errors = 0;
      for (const std::string& item : items) errors += item.ends_with(",syntax-error");
      EXPECT_EQ(errors, entry["syntax_errors"].get<std::size_t>()) << name;
      ++checked;
    }
  }
  // Guards against a golden directory from which hardly anything was picked up, as the loops would
  // then pass without checking much.
  EXPECT_GT(checked, 50);
  EXPECT_TRUE(Leftovers().empty());
}

TEST_F(BatchTest, TheReportReadsBackWithItsSettingsTotalsAndSetupsInOrder) {
  Make("r/b.sps", kSurvey);
  Make("r/a.sps", "RUN NAME       X\n               CONTINUED\nN OF CASES     5\n");
  // The settings are given in short forms on purpose: a number for the style, a value with blanks
  // around it, and a single letter. The report must show them as "Convenient", "9" and "Ignore".
  // gone.sps does not exist, so the status is 2.
  EXPECT_EQ(2, Run({"-s", "2", "-b", " 9 ", "-m", "I", "--report=report.json", "r", "gone.sps"}));
  json report = Report();
  EXPECT_EQ("KORVANEL version 0.1, 13 May 1991", report["program"]);
  EXPECT_EQ((json{{"style", "Convenient"}, {"blanks", "9"}, {"missing", "Ignore"}}), report["settings"]);
  const json& setups = report["setups"];
  // The directory r gives a.sps before b.sps, although they were made the other way round. The
  // setup named after it follows, even though it could not be read.
  ASSERT_EQ(3u, setups.size());
  EXPECT_EQ("r/a.sps", setups[0]["input"]);
  EXPECT_EQ("r/A.SPX", setups[0]["output"]);
  EXPECT_EQ("converted", setups[0]["status"]);
  EXPECT_EQ(3, setups[0]["lines_read"]);
  EXPECT_EQ(1, setups[0]["syntax_errors"]) << "RUN NAME takes no continuation line";
  EXPECT_EQ(1, setups[0]["information"]) << "N OF CASES";
  EXPECT_EQ(1, setups[0]["action_needed"]) << "the blanks' missing values, at the head";
  EXPECT_EQ(2, report["format"]);
  EXPECT_EQ(Lines(ReadAll(dir_ / "r/A.SPX")).size(), setups[0]["lines_written"].get<std::size_t>());
  EXPECT_EQ("r/b.sps", setups[1]["input"]);
  EXPECT_EQ(2, setups[1]["action_needed"]) << "the blanks' missing values and a FILE HANDLE";
  EXPECT_EQ((json{{"A01", 1}, {"A02", 1}, {"I04", 1}, {"I05", 1}, {"I07", 1}, {"I10", 1}}), setups[1]["items_by_code"]);
  EXPECT_EQ("gone.sps", setups[2]["input"]);
  EXPECT_EQ("failed", setups[2]["status"]);
  EXPECT_EQ("cannot read gone.sps: No such file or directory", setups[2]["message"]);
  const json& t = report["totals"];
  EXPECT_EQ(3, t["setups"]);
  EXPECT_EQ(2, t["converted"]);
  EXPECT_EQ(1, t["failed"]);
  EXPECT_EQ(0, t["skipped"]);
  EXPECT_EQ(0, t["not_run"]);
  // The "with_" totals count setups, the ones without it count items. Action is needed in 2 setups
  // but for 3 items: one in r/a.sps and two in r/b.sps.
  EXPECT_EQ(1, t["with_syntax_errors"]);
  EXPECT_EQ(2, t["with_action_needed"]);
  EXPECT_EQ(1, t["syntax_errors"]);
  EXPECT_EQ(3, t["action_needed"]);
  EXPECT_EQ(5, t["information"]);
  EXPECT_EQ((json{{"A01", 1}, {"A02", 2}, {"E04", 1}, {"I04", 1}, {"I05", 1}, {"I07", 1}, {"I10", 2}}),
            t["items_by_code"]);
  // Three lines of r/a.sps and six of r/b.sps. The setup that could not be read adds nothing.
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
  EXPECT_EQ(1, Run({"--worklist=w.csv", "--report=report.json", "copy.sps"}));
  const std::string output = ReadAll(dir_ / "COPY.SPX");
  // Line ends on both sides show that the typed comment was copied as a line of its own, with
  // nothing added before or after it.
  EXPECT_NE(std::string::npos, output.find("\r\ncomment KORVANEL !!! typed by a person\r\n"));
  json entry = Report()["setups"][0];
  EXPECT_EQ(0, entry["action_needed"]);
  EXPECT_EQ(0, entry["warnings"]);
  EXPECT_EQ(1, entry["information"]);
  EXPECT_EQ(1, entry["syntax_errors"]);
  EXPECT_EQ(2, entry["copied"]);
  const auto rows = CsvRows(ReadAll(dir_ / "w.csv"));
  ASSERT_EQ(5u, rows.size());
  EXPECT_EQ((std::vector<std::string>{"setup", "output", "input_line", "output_line", "kind", "code", "text"}),
            rows[0]);
  // The two unknown commands are copied, whatever they hold: items of
  // their own kind, never advice.
  for (std::size_t i : {1u, 2u}) {
    EXPECT_EQ(std::to_string(i), rows[i][2]);
    EXPECT_EQ("copied", rows[i][4]);
    EXPECT_EQ("C01", rows[i][5]);
  }
  EXPECT_EQ("FOO copied unchanged; check it against SPSS-X syntax", rows[2][6]);
  EXPECT_EQ("4", rows[3][2]) << "the offending line";
  EXPECT_EQ("syntax-error", rows[3][4]);
  EXPECT_EQ((std::vector<std::string>{"copy.sps", "COPY.SPX", "5"}),
            std::vector<std::string>(rows[4].begin(), rows[4].begin() + 3));
  EXPECT_EQ("N OF CASES command works differently in SPSSX, check use!", rows[4][6]);
  EXPECT_EQ(output.find("comment KORVANEL ::: N OF CASES"),
            [&] {
              std::size_t at = 0;
              for (int line = 1; line < std::stoi(rows[4][3]); ++line) at = output.find("\r\n", at) + 2;
              return at;
            }())
      << "output_line is the line the item was written at";
}

TEST_F(BatchTest, TheFilterConvertsStandardInputToStandardOutput) {
  const fs::path golden = fs::path(KORVANEL_GOLDEN_DIR) / "values_blank_minus9";
  fs::copy_file(golden / "setup.sps", dir_ / "in.sps");
  // The second argument of Run is the file given as standard input. The value -9 begins with a
  // minus sign and must still be taken as the value of -b, not as another option.
  EXPECT_EQ(0, Run({"-b", "-9", "-"}, (dir_ / "in.sps").string())) << Err();
  EXPECT_EQ(WithCrLf(ReadAll(golden / "expected.spx")), Out());
  EXPECT_NE(std::string::npos, Err().find("=== 1 setup: 1 converted")) << "the screen goes to standard error";
  // -o - does the same for a named setup.
  EXPECT_EQ(0, Run({"-b", "-9", "-o", "-", "in.sps"})) << Err();
  EXPECT_EQ(WithCrLf(ReadAll(golden / "expected.spx")), Out());
  // A name given with -o is used as it stands; it is not put in capitals and gets no suffix.
  EXPECT_EQ(0, Run({"-b", "-9", "-o", "named.out", "in.sps"})) << Err();
  EXPECT_EQ(WithCrLf(ReadAll(golden / "expected.spx")), ReadAll(dir_ / "named.out"));
  EXPECT_TRUE(Leftovers().empty());
}

TEST_F(BatchTest, UsageErrorsDoNothingAndSayWhereHelpIs) {
  Make("a.sps");
  Make("d/b.sps");
  Make("d/c.sps");
  // An unknown style, no jobs at all, one output name for a directory of two setups, an unknown
  // option, and a blanks value that is refused. Each must be caught before any setup is converted.
  const std::vector<std::string> cases[] = {
      {"--style=3", "a.sps"}, {"-j", "0", "a.sps"}, {"-o", "x", "d"}, {"--nope", "a.sps"}, {"-b", "'x'", "a.sps"},
  };
  for (const auto& args : cases) {
    EXPECT_EQ(2, Run(args)) << args[0];
    const std::vector<std::string> err = Lines(Err());
    // Exactly two lines: the reason, then where to find help. A third would mean that the batch
    // had started and reported something.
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
  // Each of the 40 setups gets 40000 lines, and two jobs leave most of them waiting for their
  // turn.
  for (int i = 0; i < 20000; ++i) big += "COMPUTE        X = A + B\n               + C\n";
  for (int i = 0; i < 40; ++i) Make("big/s" + std::to_string(100 + i) + ".sps", big);
  pid_t pid = Start({"-j", "2", "-O", "out", "--report=report.json", "big"});
  // The limit keeps the test from hanging should the first output never appear.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!fs::exists(dir_ / "out/S100.SPX") && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ::kill(pid, SIGTERM);
  // The status is 143 for SIGTERM. The report and the summary checked below are still written
  // after the signal, so the program has to wind up in order and cannot simply die of it.
  EXPECT_EQ(128 + SIGTERM, Wait(pid)) << Err();
  EXPECT_TRUE(Leftovers().empty());
  json report = Report();
  ASSERT_EQ(40u, report["setups"].size());
  int converted = 0;
  for (const json& s : report["setups"]) {
    // The report names the output of a setup that was not run too, so its absence from the disk
    // can be checked.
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
  // Each setup is either converted or not run. One interrupted in the middle counts as not run,
  // not as failed.
  EXPECT_EQ(40 - converted, report["totals"]["not_run"].get<int>());
  EXPECT_NE(std::string::npos, Out().find(" not run; ")) << "the summary is printed";
}

std::string BigSetup(int commands) {
  // One command takes 44 bytes on two lines, so 20000 of them make about 880 kB, far more than the
  // 64 kB allowed by SmallFiles or held by a pipe by default.
  std::string big;
  for (int i = 0; i < commands; ++i) big += "COMPUTE        X = A + B\n               + C\n";
  return big;
}

// Files may not grow past 64 kB (for the child, before the program): an
// output of a big setup cannot be written.
void SmallFiles() {
  ::signal(SIGXFSZ, SIG_IGN);
  // SIGXFSZ is ignored first, and an ignored signal stays ignored across exec. Without that the
  // first write past the limit would kill the program; with it the write fails with EFBIG, which
  // the program can report.
  const rlimit limit = {1 << 16, 1 << 16};
  ::setrlimit(RLIMIT_FSIZE, &limit);
}

TEST_F(BatchTest, ASignalEndsAConversionBlockedOnAReadOrAWrite) {
  Make("big.sps", BigSetup(20000));
  // Opening a FIFO for reading waits until someone opens it for writing. Nobody does here, so the
  // program is held in the open itself.
  ASSERT_EQ(0, ::mkfifo((dir_ / "waits.sps").c_str(), 0644));
  struct Case {
    const char* what;
    std::vector<std::string> args;
    bool input_pipe;   // standard input a pipe that stays open and empty
    bool output_pipe;  // standard output a pipe that nobody reads
    int signal_number;
  };
  const Case cases[] = {
      {"the filter reading an open pipe", {"-"}, true, false, SIGINT},
      {"a FIFO operand without a writer", {"waits.sps"}, false, false, SIGTERM},
      {"-o - into a full pipe", {"-o", "-", "big.sps"}, false, true, SIGTERM},
  };
  for (const Case& c : cases) {
    int in[2], out[2];
    // Close-on-exec keeps the child from inheriting stray ends of the pipes. The test holds the
    // writing end of in, so the child's read sees no end of file, and the reading end of out, so
    // the child's write blocks and does not fail with a broken pipe.
    ASSERT_EQ(0, ::pipe2(in, O_CLOEXEC));
    ASSERT_EQ(0, ::pipe2(out, O_CLOEXEC));
    pid_t pid = StartWith(c.args, {.input_fd = c.input_pipe ? in[0] : -1, .output_fd = c.output_pipe ? out[1] : -1});
    // Time for the child to reach the call it blocks in; nothing visible from outside tells when
    // it has.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    ::kill(pid, c.signal_number);
    // The five seconds are the point of the test: a program that only noted the signal and went
    // back to waiting would never end.
    EXPECT_EQ(128 + c.signal_number, WaitAtMost(pid, 5)) << c.what << ": " << Err();
    // The pipes are closed only after the wait. Closed earlier, they would end the blocked read or
    // write by themselves and the signal would prove nothing.
    for (int fd : {in[0], in[1], out[0], out[1]}) ::close(fd);
    EXPECT_TRUE(Leftovers().empty()) << c.what;
    EXPECT_FALSE(fs::exists(dir_ / "WAITS.SPX")) << c.what;
  }
}

TEST_F(BatchTest, FailureMessagesNameTheOutputAndTheFilterItsStreams) {
  Make("big.sps", BigSetup(20000));
  for (const char* jobs : {"1", "8"}) {
    EXPECT_EQ(2, WaitAtMost(StartWith({"-j", jobs, "big.sps"}, {.before = SmallFiles}), 60)) << Err();
    const std::vector<std::string> err = Lines(Err());
    ASSERT_FALSE(err.empty());
    // The message names the output the user expects, not the temporary file on which the write
    // really failed.
    EXPECT_EQ("big.sps: failed: cannot write BIG.SPX: File too large", err[0]) << "-j " << jobs;
    EXPECT_TRUE(Leftovers().empty());
  }
  // A directory on standard input cannot be read: the message says "-".
  const int directory = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(directory, 0);
  // Opening a directory for reading works; it is the first read that fails, with EISDIR. The
  // failure thus comes from the stream itself, which has no name but "-".
  EXPECT_EQ(2, WaitAtMost(StartWith({"-"}, {.input_fd = directory}), 30));
  ::close(directory);
  EXPECT_TRUE(Err().starts_with("-: failed: cannot read -: Is a directory\n")) << Err();
}

TEST_F(BatchTest, TheFilterReadsStandardInputWhereItStandsWhateverItIs) {
  Make("survey.sps", kSurvey);
  ASSERT_EQ(0, Run({"-o", "-", "survey.sps"})) << Err();
  const std::string expected = Out();
  ASSERT_FALSE(expected.empty());

  // A socket.
  int pair[2];
  ASSERT_EQ(0, ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair));
  // The terminating null of the array is left out. The survey is short enough for the socket's
  // buffer, so the write does not wait for a reader that has not started yet.
  ASSERT_EQ(static_cast<ssize_t>(sizeof kSurvey - 1), ::write(pair[0], kSurvey, sizeof kSurvey - 1));
  ::shutdown(pair[0], SHUT_WR);
  // Shutting down the writing side gives the child its end of file while the socket itself is
  // still open. A socket can be neither sought nor mapped, so the input must be read as a stream.
  EXPECT_EQ(0, WaitAtMost(StartWith({"-"}, {.input_fd = pair[1]}), 30)) << Err();
  ::close(pair[0]);
  ::close(pair[1]);
  EXPECT_EQ(expected, Out()) << "a socket on standard input";

  // A regular file read from where its offset stands, not from its start.
  const std::string skipped = "TITLE          READ BEFORE\n";
  Make("both.sps", skipped + kSurvey);
  const int file = ::open((dir_ / "both.sps").c_str(), O_RDONLY | O_CLOEXEC);
  // The offset belongs to the open file, which the child shares through the inherited descriptor.
  // Starting again at the beginning, or opening the file anew, would bring the TITLE line into the
  // output.
  ASSERT_EQ(static_cast<off_t>(skipped.size()), ::lseek(file, static_cast<off_t>(skipped.size()), SEEK_SET));
  EXPECT_EQ(0, WaitAtMost(StartWith({"-"}, {.input_fd = file}), 30)) << Err();
  ::close(file);
  EXPECT_EQ(expected, Out()) << "a regular file on standard input";
}

TEST_F(BatchTest, ASetupWhoseOutputNameFillsTheDirectoryEntryConverts) {
  // 250 bytes of output name, 5 short of what a directory entry holds.
  const std::string base(246, 'l');
  // A temporary output named by adding more than 5 bytes to the final name would be too long for
  // the directory and could not be made.
  Make(base + ".sps", kSurvey);
  EXPECT_EQ(0, Run({base + ".sps"})) << Err();
  EXPECT_TRUE(fs::exists(dir_ / (std::string(246, 'L') + ".SPX")));
  EXPECT_TRUE(Leftovers().empty());
}

TEST_F(BatchTest, TheTemporaryOutputIsWrittenThroughTheDescriptorThatMadeItNeverReopened) {
  // With a umask that leaves the owner no write permission, a new output
  // can be written only through the descriptor that made it: a temporary
  // output opened again by its name (where a link may have been put
  // meanwhile) is refused. Root is held to the permissions too.
  // (A setup that needs no scratch files: they are not the batch's own.)
  const char setup[] = "RUN NAME       SURVEY\nCOMPUTE        X = A + B\n";
  Make("survey.sps", setup);
  // Dropping the capability from the bounding set takes effect at exec, and then root too is bound
  // by the permission bits. For an ordinary user the call fails, which does no harm as there is
  // nothing to drop.
  auto read_only_outputs = [] {
    ::prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0);
    ::umask(0277);
  };
  EXPECT_EQ(0, WaitAtMost(StartWith({"survey.sps"}, {.before = read_only_outputs}), 30)) << Err();
  Make("expected.sps", setup);
  ASSERT_EQ(0, Run({"-o", "-", "expected.sps"})) << Err();
  EXPECT_EQ(Out(), ReadAll(dir_ / "SURVEY.SPX"));
  // A file asked for with mode 0666 under umask 0277 gets 0400. The umask therefore did reach the
  // program, and the output kept the mode it was made with.
  EXPECT_EQ(fs::perms::owner_read, fs::status(dir_ / "SURVEY.SPX").permissions());
  EXPECT_TRUE(Leftovers().empty());
}

TEST_F(BatchTest, AReportOrWorklistThatIsASetupAnOutputOrTheOtherIsAUsageError) {
  Make("a.sps", kSurvey);
  Make("b.sps", kSurvey);
  fs::create_directory(dir_ / "sub");
  // Naming b.sps through a link, and through sub/.. in the cases below, shows that files are
  // compared by where a path leads and not by its spelling.
  fs::create_symlink("b.sps", dir_ / "link.sps");
  const std::vector<std::string> cases[] = {
      {"--report=b.sps", "a.sps", "b.sps"},
      {"--report=link.sps", "a.sps", "b.sps"},
      {"--worklist=sub/../b.sps", "a.sps", "b.sps"},
      {"--worklist=A.SPX", "--existing=overwrite", "a.sps"},
      {"--report=./sub/../B.SPX", "a.sps", "b.sps"},
      {"--report=run.out", "--worklist=./run.out", "a.sps"},
  };
  for (const auto& args : cases) {
    EXPECT_EQ(2, Run(args)) << args[0];
    const std::vector<std::string> err = Lines(Err());
    ASSERT_EQ(2u, err.size()) << args[0] << ": " << Err();
    // The text before the equals sign is the option at fault, --report or --worklist, and the
    // message must begin with it. When both name one file, it is the report that is blamed.
    EXPECT_TRUE(err[0].starts_with("korvanel: " + args[0].substr(0, args[0].find('=')))) << err[0];
    EXPECT_EQ("Try 'korvanel --help'.", err[1]);
    // Most cases aim at b.sps or its output, so the setup has to be found unharmed after each of
    // them.
    EXPECT_EQ(kSurvey, ReadAll(dir_ / "b.sps")) << args[0];
    for (const char* never : {"A.SPX", "B.SPX", "run.out"}) EXPECT_FALSE(fs::exists(dir_ / never)) << args[0];
  }
}

TEST_F(BatchTest, ABatchRefusedSomeOfItsThreadsConvertsWithThoseItGot) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "the address sanitizer cannot run with its address space bounded";
#endif
  for (int i = 0; i < 100; ++i) Make("in/s" + std::to_string(100 + i) + ".sps", kSurvey);
  // 300 MB of address space: room for the program and a few threads'
  // stacks, not a hundred.
  auto small_address_space = [] {
    // 300u << 20 is 300 MB. At the usual 8 MB of stack for a thread, a hundred threads would want
    // 800 MB, so some of them cannot be made. The limit is set in the child only, and the test
    // itself is not bound by it.
    const rlimit limit = {300u << 20, 300u << 20};
    ::setrlimit(RLIMIT_AS, &limit);
  };
  EXPECT_EQ(0, WaitAtMost(StartWith({"-j", "100", "-O", "out", "in"}, {.before = small_address_space}), 60))
      << Err();
  // All hundred setups are converted: the share of a thread that could not be started is taken
  // over by the others.
  EXPECT_EQ(100u, Tree(dir_ / "out").size());
  EXPECT_TRUE(Leftovers().empty());
}

TEST_F(BatchTest, AFailedConversionLeavesNoDirectoryItMadeForItsOutput) {
  Make("tree/d1/w1/big.sps", BigSetup(20000));
  Make("tree/d2/small.sps", kSurvey);
  // out/d2 stands before the run, while out/d1 and out/d1/w1 have to be made by it. Only
  // directories the run made may go again, and both levels must, or out/d1 would remain.
  fs::create_directories(dir_ / "out/d2");
  EXPECT_EQ(2, WaitAtMost(StartWith({"-O", "out", "tree"}, {.before = SmallFiles}), 60)) << Err();
  EXPECT_FALSE(fs::exists(dir_ / "out/d1")) << "made for the failed output";
  EXPECT_TRUE(fs::exists(dir_ / "out/d2/SMALL.SPX"));
  EXPECT_TRUE(Leftovers().empty());
}

TEST_F(BatchTest, AnOutputDirectoryInAnOperandIsAUsageErrorAndAnOperandWithoutSetupsIsTold) {
  Make("arch/d1/survey.sps", kSurvey);
  fs::create_symlink("arch", dir_ / "link");
  // The output directory is the operand itself, the same under another spelling, a directory
  // inside it that does not exist yet, and one inside it reached through a link.
  const std::vector<std::string> clashes[] = {
      {"-O", "arch", "arch"}, {"-O", "./arch/../arch", "arch"}, {"-O", "arch/out", "arch"}, {"-O", "link/d1", "arch"},
  };
  for (const auto& args : clashes) {
    EXPECT_EQ(2, Run(args)) << args[1];
    const std::vector<std::string> err = Lines(Err());
    ASSERT_EQ(2u, err.size()) << args[1] << ": " << Err();
    // The message repeats the directory as it was typed, not as it was resolved.
    EXPECT_TRUE(err[0].starts_with("korvanel: --output-dir=" + args[1])) << err[0];
    EXPECT_EQ("Try 'korvanel --help'.", err[1]);
    EXPECT_EQ((std::map<std::string, std::string>{{"d1/survey.sps", kSurvey}}), Tree(dir_ / "arch")) << args[1];
  }

  fs::create_directory(dir_ / "empty");
  // An operand without setups is told but is no failure: the status stays 0 and the other operand
  // is converted.
  EXPECT_EQ(0, Run({"-O", "out", "empty", "arch"})) << Err();
  EXPECT_EQ("korvanel: no setups in empty (extensions sps)\n", Err());
  EXPECT_TRUE(fs::exists(dir_ / "out/d1/SURVEY.SPX"));
  EXPECT_EQ(0, Run({"-e", "txt,dat", "arch"})) << Err();
  EXPECT_EQ("korvanel: no setups in arch (extensions txt,dat)\n", Err());
}

TEST_F(BatchTest, WhereTheRenameThatNeverReplacesIsRefusedALinkDoesItsWork) {
  Make("a.sps", kSurvey);
  Make("b.sps", kSurvey);
  // The kernel refuses renameat2 with flags, as some file systems do.
  auto no_flagged_rename = [] {
    // The filter loads the system call's number and jumps to the last statement, which allows it,
    // unless it is renameat2. For renameat2 it loads the fifth argument, the flags: zero skips one
    // statement and is allowed too, anything else falls through to EINVAL. Plain renames therefore
    // go on working.
    static sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_renameat2, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[4])),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EINVAL),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    // A process without privileges may install a filter only after giving up new ones, so the
    // order of the two prctl calls matters. The filter then stays in force across exec.
    static sock_fprog program = {static_cast<unsigned short>(std::size(filter)), filter};
    ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
    ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program);
  };
  EXPECT_EQ(0, WaitAtMost(StartWith({"a.sps", "b.sps"}, {.before = no_flagged_rename}), 60)) << Err();
  ASSERT_EQ(0, Run({"-o", "-", "a.sps"}));
  EXPECT_EQ(Out(), ReadAll(dir_ / "A.SPX"));
  EXPECT_EQ(Out(), ReadAll(dir_ / "B.SPX"));
  // A link gives the file a second name and leaves the first, so the temporary name has to be
  // removed as a step of its own.
  EXPECT_TRUE(Leftovers().empty());
}

TEST_F(BatchTest, AScratchDirectoryThatIsNoneFailsTheRunOnceBeforeAnythingIsWritten) {
  Make("a.sps", kSurvey);
  Make("b.sps", kSurvey);
  Make("file");
  for (const char* scratch : {"nowhere", "file"}) {
    EXPECT_EQ(2, Run({"--scratch-dir", scratch, "--report=report.json", "a.sps", "b.sps"})) << scratch;
    const std::vector<std::string> err = Lines(Err());
    // One line for the whole run, not one for each setup. The hint about --help is absent too,
    // since the command line itself was well formed.
    ASSERT_EQ(1u, err.size()) << Err();
    EXPECT_TRUE(err[0].starts_with("korvanel: cannot make scratch directories under " + std::string(scratch) + ": "))
        << err[0];
    EXPECT_FALSE(fs::exists(dir_ / "A.SPX"));
    // Not even the report is written, although it was asked for: the run ends before its first
    // setup.
    EXPECT_FALSE(fs::exists(dir_ / "report.json"));
  }
}

TEST_F(BatchTest, AWorklistOfManyItemsIsKeptInBoundedMemoryAndWhole) {
  // Each continuation line without a command is a syntax error: an item.
  constexpr int kLines = 300000;
  std::string setup;
  for (int i = 0; i < kLines; ++i) setup += "               X = 1\n";
  Make("many.sps", setup);
  Make("few.sps", kSurvey);
  // wait4 gives the usage of this one child. The figure for all children together would keep the
  // highest peak of any earlier run and hide the difference looked for.
  auto peak_kb = [&](const std::vector<std::string>& args) {
    const pid_t pid = Start(args);
    int status = 0;
    rusage usage = {};
    ::wait4(pid, &status, 0, &usage);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << Err();
    return usage.ru_maxrss;
  };
  [[maybe_unused]] const long without = peak_kb({"-j", "1", "-o", "-", "many.sps"});
  [[maybe_unused]] const long with = peak_kb({"-j", "2", "--worklist=todo.csv", "many.sps", "few.sps"});
#ifndef __SANITIZE_ADDRESS__  // which holds freed memory back for a while
  // A row takes some 90 bytes, so 300000 rows come to about 27 MB. Held in memory they would break
  // the 16 MB allowed here, which leaves room for the second job.
  EXPECT_LT(with, without + 16 * 1024) << "peak kB without a worklist " << without << ", with " << with;
#endif
  const std::vector<std::vector<std::string>> rows = CsvRows(ReadAll(dir_ / "todo.csv"));
  ASSERT_GT(rows.size(), 1u + kLines);
  EXPECT_EQ("setup", rows[0][0]);
  // The first and last items and those next to the 1024th, where a row lost or doubled would shift
  // the ones after it.
  for (int i : {0, 1023, 1024, 1025, kLines - 1}) {
    EXPECT_EQ((std::vector<std::string>{"many.sps", "MANY.SPX", std::to_string(i + 1), std::to_string(4 + 3 * i),
                                        "syntax-error", "E03", "continuation line w/o command *** NOT HANDLED"}),
              rows[1 + i]);
  }
  // This row comes straight after the 300000 of many.sps, so that setup has exactly one row for
  // each of its lines. few.sps is likely done long before it with two jobs, yet its rows must wait
  // for their place.
  EXPECT_EQ("few.sps", rows[1 + kLines][0]);
  EXPECT_EQ("few.sps", rows.back()[0]);
  EXPECT_TRUE(Leftovers().empty());
}

}  // namespace
