// Check mode, skipped setups converted in memory for the lists, and the exit
// status --fail-on chooses, through the real binary.
#include "batch_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "test_files.h"

namespace {

using namespace batch_testing;

// A syntax error (and information) in a setup of two lines.
constexpr char kSyntaxError[] = "TITLE          SURVEY\nFILE NAME      VERYLONGNAME\n";
// A warning only.
constexpr char kWarning[] = "TITLE          SURVEY\nRECODE         V4 (CONVERT)\n";
// Information only.
constexpr char kInformation[] = "TITLE          SURVEY\nN OF CASES     10\n";
// Nothing to look at.
constexpr char kClean[] = "RUN NAME       SURVEY\n";

// What a run may change of a file or directory below the test's directory:
// its kind and permission bits, its bytes, and whether it is still the same
// file.
struct Entry {
  unsigned mode;
  ino_t inode;
  std::string bytes;
  bool operator==(const Entry&) const = default;
};

// Every entry below `root` but the screen's files and `except`, by its path
// below it; directories too, so that one made and left empty is seen.
std::map<std::string, Entry> Listing(const fs::path& root, const std::vector<std::string>& except = {}) {
  std::map<std::string, Entry> listing;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    const std::string name = fs::relative(e.path(), root).string();
    if (name == "screen.out" || name == "screen.err" || std::find(except.begin(), except.end(), name) != except.end()) {
      continue;
    }
    struct stat st;
    EXPECT_EQ(0, ::lstat(e.path().c_str(), &st)) << name;
    listing[name] = {static_cast<unsigned>(st.st_mode), st.st_ino,
                     S_ISREG(st.st_mode) ? ReadAll(e.path()) : std::string()};
  }
  return listing;
}

// The report's entries with "status" left out, so that a check and a
// conversion of the same setups can be compared.
json EntriesWithoutStatus(const json& report) {
  json entries = report["setups"];
  for (json& e : entries) e.erase("status");
  return entries;
}

// A check writes nothing but its lists, wherever the outputs would go, and
// tells in them what a conversion with the same options would: the same
// items, the same counts, the same output names.
TEST_F(BatchTest, ACheckLeavesTheTreeAsItWasAndListsWhatAConversionWould) {
  Make("arch/d1/a.sps", kSurvey);
  Make("arch/d2/err.sps", kSyntaxError);
  Make("arch/info.sps", kInformation);
  // An output that exists, which --existing=overwrite would replace.
  Make("arch/d1/A.SPX", "left as it was\r\n");
  ::chmod((dir_ / "arch/d1/A.SPX").c_str(), 0604);
  const std::vector<std::string> lists = {"check.json", "check.csv"};
  struct Case {
    const char* name;
    std::vector<std::string> where;
  };
  const Case cases[] = {{"under -O", {"-O", "out"}}, {"beside each setup", {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> check = c.where, convert = c.where;
    check.insert(check.end(), {"-n", "--existing=overwrite", "-v", "--report=check.json", "--worklist=check.csv",
                               "arch"});
    const auto before = Listing(dir_, lists);
    ASSERT_EQ(1, Run(check)) << Err();
    EXPECT_EQ(before, Listing(dir_, lists)) << "the check wrote beside its lists";
    EXPECT_TRUE(Leftovers().empty());
    EXPECT_EQ("", Err());
    const json checked = Report("check.json");
    for (const json& e : checked["setups"]) EXPECT_EQ("checked", e["status"]) << e;
    EXPECT_EQ(3, checked["totals"]["checked"]);
    EXPECT_EQ(0, checked["totals"]["converted"]);
    const std::string output_dir = c.where.empty() ? "arch/d2" : "out/d2";
    EXPECT_NE(std::string::npos, Out().find("arch/d2/err.sps -> " + output_dir + "/ERR.SPX: checked, 2 lines read, "))
        << Out();
    EXPECT_NE(std::string::npos, Out().find("=== 3 setups: 3 checked (1 with syntax errors, 1 with action needed)"))
        << Out();

    // The conversion the check foretold.
    convert.insert(convert.end(), {"--existing=overwrite", "--report=run.json", "--worklist=run.csv", "arch"});
    ASSERT_EQ(1, Run(convert)) << Err();
    const std::vector<std::vector<std::string>> rows = CsvRows(ReadAll(dir_ / "run.csv"));
    ASSERT_GT(rows.size(), 3u) << "every setup but the clean one has items";
    EXPECT_EQ(rows, CsvRows(ReadAll(dir_ / "check.csv")));
    EXPECT_EQ(EntriesWithoutStatus(Report("run.json")), EntriesWithoutStatus(checked));
    fs::remove_all(dir_ / "out");
    for (const char* output : {"arch/d2/ERR.SPX", "arch/INFO.SPX"}) fs::remove(dir_ / output);
    Make("arch/d1/A.SPX", "left as it was\r\n");
    ::chmod((dir_ / "arch/d1/A.SPX").c_str(), 0604);
  }
}

// The filter's conversion goes nowhere in a check: standard output holds
// the screen's lines alone.
TEST_F(BatchTest, ACheckOfStandardInputPrintsNoConversion) {
  Make("a.sps", kSurvey);
  ASSERT_EQ(0, Run({"-"}, (dir_ / "a.sps").string())) << Err();
  const std::string conversion = Out();
  ASSERT_NE(std::string::npos, conversion.find("file handle")) << conversion;
  ASSERT_EQ(0, Run({"-n", "--worklist=w.csv", "-"}, (dir_ / "a.sps").string())) << Err();
  EXPECT_EQ(std::string::npos, Out().find("file handle")) << Out();
  EXPECT_NE(std::string::npos, Out().find("- -> -: checked, 6 lines read, ")) << Out();
  EXPECT_GT(CsvRows(ReadAll(dir_ / "w.csv")).size(), 1u);
  ASSERT_EQ(0, Run({"--check", "-o", "-", "a.sps"})) << Err();
  EXPECT_EQ(std::string::npos, Out().find("file handle")) << Out();
}

// A rerun that skips every output lists the items of the first run, and
// leaves each output as it was: the same file, the same bytes.
TEST_F(BatchTest, ARerunThatSkipsTheOutputsListsTheirItemsAllTheSame) {
  Make("arch/d1/a.sps", kSurvey);
  Make("arch/d2/err.sps", kSyntaxError);
  Make("arch/clean.sps", kClean);
  ASSERT_EQ(1, Run({"-O", "out", "--report=first.json", "--worklist=first.csv", "arch"})) << Err();
  const auto outputs = Listing(dir_ / "out");
  ASSERT_EQ(5u, outputs.size()) << "three outputs in two directories";
  for (const bool check : {false, true}) {
    SCOPED_TRACE(check ? "a check" : "a conversion");
    std::vector<std::string> args = {"-v", "-O", "out", "--existing=skip", "--report=rerun.json",
                                     "--worklist=rerun.csv", "arch"};
    if (check) args.insert(args.begin(), "-n");
    ASSERT_EQ(0, Run(args)) << Err() << "a skipped setup was judged by the run that wrote its output";
    const std::vector<std::vector<std::string>> rows = CsvRows(ReadAll(dir_ / "first.csv"));
    ASSERT_GT(rows.size(), 2u);
    EXPECT_EQ(rows, CsvRows(ReadAll(dir_ / "rerun.csv")));
    const json rerun = Report("rerun.json");
    for (const json& e : rerun["setups"]) EXPECT_EQ("skipped", e["status"]) << e;
    EXPECT_EQ(EntriesWithoutStatus(Report("first.json")), EntriesWithoutStatus(rerun));
    EXPECT_EQ(3, rerun["totals"]["skipped"]);
    EXPECT_EQ(outputs, Listing(dir_ / "out"));
    EXPECT_NE(std::string::npos, Out().find("arch/d2/err.sps -> out/d2/ERR.SPX: skipped, output exists")) << Out();
  }
}

// A check after a conversion, with outputs that exist and the default
// --existing, checks every setup and lists what the conversion listed.
TEST_F(BatchTest, ACheckAfterAConversionChecksEverySetupWhateverExists) {
  Make("arch/d1/a.sps", kSurvey);
  Make("arch/d2/err.sps", kSyntaxError);
  ASSERT_EQ(1, Run({"-O", "out", "--worklist=first.csv", "arch"})) << Err();
  const auto outputs = Listing(dir_ / "out");
  ASSERT_EQ(1, Run({"-n", "-O", "out", "--worklist=check.csv", "--report=check.json", "arch"})) << Err();
  EXPECT_EQ(ReadAll(dir_ / "first.csv"), ReadAll(dir_ / "check.csv"));
  const json report = Report("check.json");
  for (const json& e : report["setups"]) EXPECT_EQ("checked", e["status"]) << e;
  EXPECT_EQ(outputs, Listing(dir_ / "out"));
}

// Without a list to write, a skip reads nothing: a setup that is a FIFO
// nobody writes to would hold the run up if it were opened.
TEST_F(BatchTest, ASkipWithoutListsDoesNotReadTheSetup) {
  ASSERT_EQ(0, ::mkfifo((dir_ / "s.sps").c_str(), 0644));
  Make("S.SPX", "the output of an earlier run\r\n");
  EXPECT_EQ(0, WaitAtMost(Start({"-v", "--existing=skip", "s.sps"}), 60)) << Err();
  EXPECT_NE(std::string::npos, Out().find("s.sps -> S.SPX: skipped, output exists")) << Out();
}

// The exit status --fail-on chooses, of one setup of each sort; a check
// ends as the conversion does.
TEST_F(BatchTest, FailOnChoosesWhatEndsTheRunWithStatusOne) {
  Make("syntax/s.sps", kSyntaxError);
  Make("action/s.sps", kSurvey);
  Make("warning/s.sps", kWarning);
  Make("information/s.sps", kInformation);
  Make("clean/s.sps", kClean);
  Make("copied/s.sps", "RUN NAME       SURVEY\nFREQUENCIES    GENERAL=ALL\n");
  struct Case {
    const char* tree;
    int syntax_error, action, any, never;
  };
  const Case cases[] = {
      {"syntax", 1, 1, 1, 0},
      {"action", 0, 1, 1, 0},
      {"warning", 0, 1, 1, 0},
      {"information", 0, 0, 1, 0},
      {"copied", 0, 0, 1, 0},
      {"clean", 0, 0, 0, 0},
      {"missing.sps", 2, 2, 2, 2},
  };
  for (const Case& c : cases) {
    const std::pair<std::string, int> choices[] = {
        {"", c.syntax_error}, {"syntax-error", c.syntax_error}, {"action", c.action}, {"any", c.any},
        {"never", c.never}};
    for (const auto& [choice, status] : choices) {
      for (const bool check : {false, true}) {
        std::vector<std::string> args = {"--existing=overwrite", c.tree};
        if (!choice.empty()) args.push_back("--fail-on=" + choice);
        if (check) args.push_back("--check");
        EXPECT_EQ(status, Run(args)) << c.tree << " --fail-on=" << choice << (check ? " --check" : "") << "\n"
                                     << Err();
      }
    }
  }
}

TEST_F(BatchTest, AFailOnValueNotKnownIsAUsageError) {
  Make("a.sps", kSurvey);
  EXPECT_EQ(2, Run({"--fail-on=warning", "a.sps"}));
  EXPECT_EQ("korvanel: invalid --fail-on 'warning' (syntax-error, action, any or never)\n"
            "Try 'korvanel --help'.\n",
            Err());
  EXPECT_FALSE(fs::exists(dir_ / "A.SPX")) << "nothing done";
}

}  // namespace
