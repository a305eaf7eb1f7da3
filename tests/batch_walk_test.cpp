// The batch's choice of setups through the real binary: walks at any depth,
// what a walk cannot read, links, lists of setups and exclusions.
#include "batch_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include "deep_tree.h"
#include "test_files.h"

namespace {

using namespace batch_testing;
using namespace std::string_literals;

// Each setup of a report by its input: its status, and its message when it
// has one.
std::map<std::string, std::string> Outcomes(const json& report) {
  std::map<std::string, std::string> outcomes;
  for (const json& s : report["setups"]) {
    const std::string message = s.contains("message") ? ": " + s["message"].get<std::string>() : "";
    outcomes[s["input"]] = s["status"].get<std::string>() + message;
  }
  return outcomes;
}

std::vector<std::string> Keys(const std::map<std::string, std::string>& files) {
  std::vector<std::string> keys;
  for (const auto& [key, _] : files) keys.push_back(key);
  return keys;
}

// A setup 2,046 directories deep, its path longer than any the system takes
// in one piece: found and converted to an output that the system can name,
// and a failure naming the error where it cannot name the output beside it.
TEST_F(BatchTest, ASetupBelowTheLimitOfPathsIsFoundAndConverted) {
  fs::create_directory(dir_ / "deep");
  const std::string made = MakeDeepChain((dir_ / "deep").string(), 2046, "d", "x.sps", kSurvey);
  ASSERT_FALSE(made.empty());
  const std::string setup = made.substr(dir_.string().size() + 1);
  ASSERT_GT(setup.size(), static_cast<std::size_t>(PATH_MAX));
  Make("shallow.sps", kSurvey);
  ASSERT_EQ(0, Run({"-o", "shallow.spx", "shallow.sps"})) << Err();

  EXPECT_EQ(0, Run({"-o", "deep.spx", "deep", "--report=report.json"})) << Err();
  EXPECT_EQ(ReadAll(dir_ / "shallow.spx"), ReadAll(dir_ / "deep.spx"));
  EXPECT_EQ((std::map<std::string, std::string>{{setup, "converted"}}), Outcomes(Report()));

  EXPECT_EQ(2, Run({"deep", "--report=report.json"}));
  const std::map<std::string, std::string> outcomes = Outcomes(Report());
  ASSERT_EQ(1u, outcomes.size());
  EXPECT_EQ(setup, outcomes.begin()->first);
  EXPECT_TRUE(outcomes.begin()->second.starts_with("failed: ")) << outcomes.begin()->second;
  EXPECT_TRUE(outcomes.begin()->second.ends_with(": File name too long")) << outcomes.begin()->second;
  EXPECT_NE(std::string::npos, Err().find(setup + ": failed: ")) << Err().substr(0, 200);
  fs::remove_all(dir_ / "deep");
  EXPECT_TRUE(Leftovers().empty());
}

// Run as another user than root, who would read everything.
void AsAnotherUser() {
  if (::geteuid() != 0) return;
  if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(97);
}

TEST_F(BatchTest, WhatTheWalkCannotOpenSearchOrReadIsAFailureNamingIt) {
  Make("arch/ok.sps", kSurvey);
  Make("arch/locked/x.sps", kSurvey);
  Make("arch/locked/sub/y.sps", kSurvey);
  Make("arch/closed/z.sps", kSurvey);
  Make("arch/secret.sps", kSurvey);
  for (const char* d : {"", "tmp", "arch"}) fs::permissions(dir_ / d, fs::perms::all);
  fs::permissions(dir_ / "arch/locked", static_cast<fs::perms>(0644));
  fs::permissions(dir_ / "arch/closed", static_cast<fs::perms>(0311));
  fs::permissions(dir_ / "arch/secret.sps", fs::perms::none);
  // The test's directory is reached by a path the other user cannot search.
  const int status =
      Wait(StartWith({"arch", "--report=report.json", "--scratch-dir=tmp"}, {.before = AsAnotherUser}));
  for (const char* d : {"arch/locked", "arch/closed"}) fs::permissions(dir_ / d, fs::perms::owner_all);
  if (status == 97) GTEST_SKIP() << "root cannot take another user's identity here";

  EXPECT_EQ(2, status) << Err();
  EXPECT_EQ((std::map<std::string, std::string>{
                {"arch/closed", "failed: cannot read arch/closed: Permission denied"},
                {"arch/locked",
                 "failed: cannot read arch/locked: Permission denied (a directory that cannot be searched)"},
                {"arch/ok.sps", "converted"},
                {"arch/secret.sps", "failed: cannot open input file arch/secret.sps: Permission denied"},
            }),
            Outcomes(Report()));
  EXPECT_NE(std::string::npos, Err().find("arch/locked: failed: cannot read arch/locked: Permission denied")) << Err();
  EXPECT_TRUE(fs::exists(dir_ / "arch/OK.SPX"));
}

// Links met in a directory are passed over, skipped with their reason,
// unless -L follows them; a link named as an operand is followed.
TEST_F(BatchTest, LinksInAWalkAreFollowedOnlyWithFollow) {
  Make("arch/real.sps", kSurvey);
  Make("outside/secret.sps", kSurvey);
  fs::permissions(dir_ / "outside/secret.sps", static_cast<fs::perms>(0600));
  fs::create_symlink("../outside/secret.sps", dir_ / "arch/out.sps");
  fs::create_symlink("nowhere.sps", dir_ / "arch/dangling.sps");
  fs::create_symlink("loop.sps", dir_ / "arch/loop.sps");
  const std::string not_followed = " not followed (-L, --follow)";
  struct Case {
    std::vector<std::string> args;
    int status;
    std::map<std::string, std::string> outcomes;
    bool out_converted;
  };
  const Case cases[] = {
      {{"arch"},
       0,
       {{"arch/dangling.sps", "skipped: symbolic link to nowhere.sps" + not_followed},
        {"arch/loop.sps", "skipped: symbolic link to loop.sps" + not_followed},
        {"arch/out.sps", "skipped: symbolic link to ../outside/secret.sps" + not_followed},
        {"arch/real.sps", "converted"}},
       false},
      {{"-L", "arch"},
       2,
       {{"arch/dangling.sps",
         "failed: cannot read arch/dangling.sps: No such file or directory (symbolic link to nowhere.sps)"},
        {"arch/loop.sps",
         "failed: cannot read arch/loop.sps: Too many levels of symbolic links (symbolic link to loop.sps)"},
        {"arch/out.sps", "converted"},
        {"arch/real.sps", "converted"}},
       true},
      {{"arch/out.sps"}, 0, {{"arch/out.sps", "converted"}}, true},
      {{"arch/dangling.sps"},
       2,
       {{"arch/dangling.sps", "failed: cannot read arch/dangling.sps: No such file or directory"}},
       false},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"-v", "--existing=overwrite", "--report=report.json"});
    fs::remove(dir_ / "arch/OUT.SPX");
    EXPECT_EQ(c.status, Run(args)) << args[0] << Err();
    EXPECT_EQ(c.outcomes, Outcomes(Report())) << args[0];
    EXPECT_EQ(c.out_converted, fs::exists(dir_ / "arch/OUT.SPX")) << args[0];
  }
  // The screen under -v names what was passed over, and why.
  Run({"-v", "--existing=overwrite", "arch"});
  EXPECT_NE(std::string::npos,
            Out().find("arch/out.sps: skipped, symbolic link to ../outside/secret.sps" + not_followed + "\n"))
      << Out();
  EXPECT_NE(std::string::npos, Out().find("3 skipped")) << Out();

  // A link passed over leads to no output: neither a setup beside it with
  // the same output nor an output that exists makes it fail.
  Make("arch/Out.sps", kSurvey);
  Make("arch/LOOP.SPX", "old");
  EXPECT_EQ(0, Run({"arch", "--existing=overwrite", "--report=report.json"})) << Err();
  EXPECT_EQ("converted", Outcomes(Report())["arch/Out.sps"]);
  EXPECT_EQ("old", ReadAll(dir_ / "arch/LOOP.SPX"));
}

// A FIFO or a socket with a chosen extension met in a walk is no setup,
// but is listed as skipped with its reason rather than left out unsaid; the
// same FIFO named as an operand is converted.
TEST_F(BatchTest, AFileThatIsNoRegularFileInAWalkIsSkippedWithItsReason) {
  Make("arch/a.sps", kSurvey);
  ASSERT_EQ(0, ::mkfifo((dir_ / "arch/pipe.sps").c_str(), 0644));
  EXPECT_EQ(0, Run({"arch", "--report=report.json"})) << Err();
  EXPECT_EQ((std::map<std::string, std::string>{{"arch/a.sps", "converted"},
                                                {"arch/pipe.sps", "skipped: not a regular file (a FIFO)"}}),
            Outcomes(Report()));
  EXPECT_FALSE(fs::exists(dir_ / "arch/PIPE.SPX"));
}

// Setups from lists, with operands beside them: each listed path keeps its
// place below -O, an absolute one without its leading slash.
TEST_F(BatchTest, ListedSetupsKeepTheirPlaceBelowTheOutputDirectory) {
  Make("arch/d1/a.sps", kSurvey);
  Make("arch/d2 b/c d.sps", kSurvey);
  Make("arch/new\nline.sps", kSurvey);
  Make("arch/d3/e.sps", kSurvey);
  Make("other/f.sps", kSurvey);
  const std::string absolute = (dir_ / "arch/d1/a.sps").string();
  struct Case {
    std::string list;
    std::vector<std::string> args;
    std::vector<std::string> outputs;
  };
  const Case cases[] = {
      {"arch/d1/a.sps\n\narch/d2 b/c d.sps\n",
       {"-T", "list", "other"},
       {"F.SPX", "arch/d1/A.SPX", "arch/d2 b/C D.SPX"}},
      {"arch/new\nline.sps\0arch/d3\0"s + absolute + "\0"s,
       {"--files-from=list", "-0"},
       {"arch/NEW\nLINE.SPX", "arch/d3/E.SPX", absolute.substr(1, absolute.size() - 6) + "A.SPX"}},
      {"arch/d1/a.sps\narch/d3\n", {"-T", "-", "-T", "list"}, {"arch/d1/A.SPX", "arch/d3/E.SPX"}},
  };
  for (const Case& c : cases) {
    Make("list", c.list);
    fs::remove_all(dir_ / "out");
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"-O", "out"});
    EXPECT_EQ(0, Run(args, (dir_ / "list").string())) << c.list << Err();
    std::vector<std::string> outputs = c.outputs;
    std::sort(outputs.begin(), outputs.end());
    EXPECT_EQ(outputs, Keys(Tree(dir_ / "out"))) << c.list;
  }
  EXPECT_EQ(ReadAll(dir_ / "out/arch/d1/A.SPX"), ReadAll(dir_ / "out/arch/d3/E.SPX"));
}

// A listed path that climbs with ".." cannot keep its place below -O: its
// output could land outside the output directory (here beside the setup),
// so it fails by name, and the rest converts.
TEST_F(BatchTest, AListedPathThatClimbsOutOfTheOutputDirectoryFails) {
  Make("arch/a.sps", kSurvey);
  Make("arch/d/b.sps", kSurvey);
  const std::string climbing = "arch/../../" + dir_.filename().string() + "/arch/a.sps";
  Make("list", climbing + "\narch/d/b.sps\n");
  EXPECT_EQ(2, Run({"-T", "list", "-O", "out", "--report=report.json"})) << Err();
  const json report = Report();
  ASSERT_EQ(2u, report["setups"].size());
  EXPECT_EQ("failed", report["setups"][0]["status"]);
  EXPECT_EQ("cannot place " + climbing + " below --output-dir=out: its path climbs out of it with '..'",
            report["setups"][0]["message"]);
  EXPECT_EQ("converted", report["setups"][1]["status"]);
  EXPECT_EQ((std::vector<std::string>{"arch/d/B.SPX"}), Keys(Tree(dir_ / "out")));
  EXPECT_FALSE(fs::exists(dir_ / "arch/A.SPX"));
}

TEST_F(BatchTest, AListThatCannotBeReadIsAUsageError) {
  Make("a.sps");
  Make("nul", "a.sps\0"s);
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"-T", "missing"}, "korvanel: cannot read the list missing: No such file or directory"},
      {{"-T", "."}, "korvanel: cannot read the list .: Is a directory"},
      {{"-T", "nul"}, "korvanel: the list nul holds a NUL byte (-0, --null: paths separated by NUL)"},
      {{"-T", "-", "-"}, "korvanel: --files-from=- and the operand '-' would both read standard input"},
      {{"-0", "a.sps"}, "korvanel: --null applies to the lists of --files-from"},
  };
  for (const auto& [args, message] : cases) {
    EXPECT_EQ(2, Run(args)) << message;
    EXPECT_EQ(message + "\nTry 'korvanel --help'.\n", Err());
    EXPECT_FALSE(fs::exists(dir_ / "A.SPX"));
  }
}

// The same path twice is one conversion; two names of one file lead to one
// output and both fail, each naming the other.
TEST_F(BatchTest, AListNamingASetupTwiceConvertsItOnceOrNamesTheCollision) {
  Make("arch/a.sps", kSurvey);
  Make("list", "arch/a.sps\narch/a.sps\n");
  EXPECT_EQ(0, Run({"-T", "list", "arch", "--report=report.json"})) << Err();
  EXPECT_EQ((std::map<std::string, std::string>{{"arch/a.sps", "converted"}}), Outcomes(Report()));

  fs::remove(dir_ / "arch/A.SPX");
  Make("list", "arch/a.sps\n./arch/a.sps\n");
  EXPECT_EQ(2, Run({"-T", "list", "--report=report.json"}));
  EXPECT_EQ((std::map<std::string, std::string>{
                {"arch/a.sps", "failed: output arch/A.SPX is also the output of ./arch/a.sps"},
                {"./arch/a.sps", "failed: output ./arch/A.SPX is also the output of arch/a.sps"}}),
            Outcomes(Report()));
  EXPECT_FALSE(fs::exists(dir_ / "arch/A.SPX"));
}

// An operand that a pattern leaves out whole is told on standard error, as a
// directory without setups is; listed paths are left out without a word.
TEST_F(BatchTest, AnOperandLeftOutWholeByAPatternIsTold) {
  Make("f.sps", kSurvey);
  Make("arch/old/a.sps", kSurvey);
  Make("list", "f.sps\n");
  EXPECT_EQ(0, Run({"--exclude=*.sps", "f.sps", "-T", "list"}));
  EXPECT_EQ("korvanel: f.sps is left out (--exclude)\n", Err());
  EXPECT_EQ(0, Run({"--exclude=old", "arch/old"}));
  EXPECT_EQ("korvanel: arch/old is left out (--exclude)\n", Err());
  EXPECT_FALSE(fs::exists(dir_ / "F.SPX"));
  EXPECT_FALSE(fs::exists(dir_ / "arch/old/A.SPX"));
}

TEST_F(BatchTest, ExcludedSetupsAndDirectoriesAreLeftOutOfTheRunAndTheReport) {
  Make("arch/sec.sps", kSurvey);
  Make("arch/SEC.SPS", kSurvey);
  Make("arch/old/x.sps", kSurvey);
  Make("arch/d1/a.sps", kSurvey);
  Make("arch/d1/w1/a.sps", kSurvey);
  const std::pair<std::vector<std::string>, std::vector<std::string>> cases[] = {
      {{"--exclude=SEC.SPS"}, {"arch/d1/a.sps", "arch/d1/w1/a.sps", "arch/old/x.sps", "arch/sec.sps"}},
      {{"--exclude=SEC.SPS", "--exclude=old"}, {"arch/d1/a.sps", "arch/d1/w1/a.sps", "arch/sec.sps"}},
      {{"--exclude=sec.sps", "--exclude=d1/*.sps"}, {"arch/SEC.SPS", "arch/d1/w1/a.sps", "arch/old/x.sps"}},
      {{"--exclude=[sS][eE][cC].*", "--exclude=w1"}, {"arch/d1/a.sps", "arch/old/x.sps"}},
  };
  EXPECT_EQ(2, Run({"arch"})) << "the case pair collides";
  for (const auto& [excludes, inputs] : cases) {
    for (const char* o : {"arch/SEC.SPX", "arch/d1/A.SPX", "arch/d1/w1/A.SPX", "arch/old/X.SPX"}) fs::remove(dir_ / o);
    std::vector<std::string> args = excludes;
    args.insert(args.end(), {"arch", "--report=report.json"});
    EXPECT_EQ(0, Run(args)) << excludes[0] << Err();
    EXPECT_EQ(inputs, Keys(Outcomes(Report()))) << excludes.back();
    EXPECT_EQ(static_cast<int>(inputs.size()), Report()["totals"]["setups"]) << excludes.back();
  }
  EXPECT_EQ(2, Run({"--exclude", "", "arch"}));
}

}  // namespace
