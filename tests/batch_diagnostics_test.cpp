// Diagnostics and the SARIF log through the real binary: their options,
// the log's frame, and what standard output holds with --diagnostics.
#include "batch_fixture.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "batch/item_catalogue.h"
#include "test_files.h"

namespace {

using namespace batch_testing;

// A continuation line without a command: a syntax error.
constexpr char kFaulty[] = "               X = 1\nTITLE          T\n";

// Each case is a command line refused before any work, with status 2, one message and the hint at
// the help. An option without its "=" takes the next argument as its value, so "--diagnostics
// a.sps" is refused for the form 'a.sps'. The later cases give one file two uses: the log is also
// the setup, the output or another list.
TEST_F(BatchTest, DiagnosticsAndSarifOptionsRefuseWhatCannotBeCarriedOut) {
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--diagnostics=xml", "a.sps"}, "korvanel: invalid --diagnostics 'xml' (gnu or github)"},
      {{"--diagnostics=", "a.sps"}, "korvanel: invalid --diagnostics '' (gnu or github)"},
      {{"--diagnostics", "a.sps"}, "korvanel: invalid --diagnostics 'a.sps' (gnu or github)"},
      {{"--sarif=", "a.sps"}, "korvanel: --sarif needs a file name"},
      {{"--sarif=a.sps", "a.sps"}, "korvanel: --sarif=a.sps is the setup a.sps"},
      {{"--sarif=A.SPX", "a.sps"}, "korvanel: --sarif=A.SPX is the output of a.sps"},
      {{"--sarif=run.json", "--report=run.json", "a.sps"},
       "korvanel: --report=run.json names the same file as the other run file run.json"},
      {{"--sarif=todo.csv", "--worklist=todo.csv", "a.sps"},
       "korvanel: --worklist=todo.csv names the same file as the other run file todo.csv"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    // Each case starts from an empty tmp, a fresh setup and no output, so that nothing an earlier
    // case left can decide this one.
    fs::remove_all(dir_ / "tmp");
    fs::create_directory(dir_ / "tmp");
    Make("a.sps", kSurvey);
    fs::remove(dir_ / "A.SPX");
    EXPECT_EQ(2, Run(c.args));
    EXPECT_EQ(c.message + "\nTry 'korvanel --help'.\n", Err());
    EXPECT_EQ(kSurvey, ReadAll(dir_ / "a.sps")) << "the setup is left as it was";
    EXPECT_FALSE(fs::exists(dir_ / "A.SPX")) << "nothing is converted";
    EXPECT_TRUE(Leftovers().empty());
  }
}

TEST_F(BatchTest, TheSarifLogOfACleanTreeHasTheRunTheRulesAndNoResult) {
  Make("tree/a.sps", "RUN NAME       SURVEY\n");
  Make("tree/sub/b.sps", "RUN NAME       SURVEY\n");
  // The log replaces one that was there, with a log as a whole.
  Make("logs/run.sarif", "an older log");
  ASSERT_EQ(0, Run({"-O", "out", "--sarif=logs/run.sarif", "tree"})) << Err();
  const json log = json::parse(ReadAll(dir_ / "logs/run.sarif"));
  EXPECT_EQ("2.1.0", log["version"]);
  EXPECT_EQ("https://docs.oasis-open.org/sarif/sarif/v2.1.0/errata01/os/schemas/sarif-schema-2.1.0.json",
            log["$schema"]);
  ASSERT_EQ(1u, log["runs"].size());
  const json& driver = log["runs"][0]["tool"]["driver"];
  EXPECT_EQ("KORVANEL", driver["name"]);
  // Asserted before the loop, which indexes the rules up to this count. A rule must stand at the
  // same position as its code in the catalogue.
  ASSERT_EQ(ItemEntries().size(), driver["rules"].size());
  for (std::size_t i = 0; i < ItemEntries().size(); ++i) {
    EXPECT_EQ(Catalogue()[i].code, driver["rules"][i]["id"].get<std::string>());
  }
  // Without items the member is still an empty array; null would not compare equal to it.
  EXPECT_EQ(json::array(), log["runs"][0]["results"]);
  EXPECT_TRUE(Leftovers().empty());
}

TEST_F(BatchTest, ASarifLogThatCannotBeMadeStopsTheRunBeforeAnyListIsTouched) {
  Make("a.sps");
  Make("run.json", "the last report");
  Make("todo.csv", "the last worklist");
  // The directory missing/ is not there, so the log cannot be created. Both lists come earlier on
  // the command line and must still hold their old bytes.
  EXPECT_EQ(2, Run({"--report=run.json", "--worklist=todo.csv", "--sarif=missing/run.sarif", "a.sps"}));
  EXPECT_NE(std::string::npos, Err().find("cannot create SARIF log missing/run.sarif: ")) << Err();
  EXPECT_EQ("the last report", ReadAll(dir_ / "run.json"));
  EXPECT_EQ("the last worklist", ReadAll(dir_ / "todo.csv"));
  EXPECT_FALSE(fs::exists(dir_ / "A.SPX"));
  EXPECT_TRUE(Leftovers().empty());
}

TEST_F(BatchTest, WithDiagnosticsStandardOutputHoldsDiagnosticLinesAlone) {
  // Verbose would show a line for every setup and the summary.
  Make("a.sps");
  Make("e.sps", kFaulty);
  const struct {
    const char* form;
    // regex_match needs the pattern to cover the whole line. The line number is optional in both
    // forms: "a.sps: " and "a.sps:1: " may both stand before the kind in the gnu form.
    std::regex line;
  } forms[] = {
      {"gnu", std::regex(R"([^:\s][^:]*:([0-9]+:)? (syntax-error|warning|action|information|copied): [A-Z][0-9]+ .*)")},
      {"github", std::regex(R"(::(error|warning|notice) file=[^,:]+(,line=[0-9]+)?,title=[A-Z][0-9]+::.*)")},
  };
  for (const auto& f : forms) {
    SCOPED_TRACE(f.form);
    // The second form converts the same setups again, which needs --existing=overwrite. The status
    // is 1 because of the syntax error in e.sps.
    EXPECT_EQ(1, Run({"-v", "--existing=overwrite", std::string("--diagnostics=") + f.form, "a.sps", "e.sps"}))
        << Err();
    for (const std::string& line : Lines(Out())) EXPECT_TRUE(std::regex_match(line, f.line)) << line;
    EXPECT_EQ(std::string::npos, Out().find(" -> ")) << Out();
    // The verbose summary is not dropped; it moves to standard error.
    EXPECT_NE(std::string::npos, Err().find("=== 2 setups: 2 converted (1 with syntax errors")) << Err();
  }
  // A failure is still told on standard error.
  EXPECT_EQ(2, Run({"--diagnostics=gnu", "a.sps", "e.sps"}));
  // The loop left both outputs in place and this run has no --existing=overwrite, so it fails with
  // status 2 instead of converting again.
  EXPECT_NE(std::string::npos, Err().find("a.sps: failed: ")) << Err();
  for (const std::string& line : Lines(Out())) EXPECT_TRUE(std::regex_match(line, forms[0].line)) << line;
}

TEST_F(BatchTest, DiagnosticsOfTheFilterGoToStandardErrorAndLeaveTheOutputAsItIs) {
  Make("e.sps", kFaulty);
  // The second argument of Run is the file read as standard input. This run sets the text that the
  // run with the option must repeat byte for byte.
  ASSERT_EQ(1, Run({"-"}, "e.sps"));
  const std::string output = Out();
  ASSERT_FALSE(output.empty());
  EXPECT_EQ(1, Run({"--diagnostics=gnu", "-"}, "e.sps"));
  EXPECT_EQ(output, Out());
}

}  // namespace
