/*
 * Checks the naming of outputs by a table of paths, and the planning by setups made in a test
 * directory. Nothing is converted: the tests look only at the action and the message of each plan.
 * PlanTest builds the setups from plain paths, and a test changes its `options` between calls to
 * try another policy on the same files.
 */
#include "batch/output_names.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "batch/batch_test_dir.h"

namespace {

namespace fs = std::filesystem;

// The rows cover both ways of placing an output. Without an output directory it stays beside the
// input; with one, the directories of `below` are kept, and an empty `below`, as for a file
// operand, puts it directly there. "out/" shows that a final slash is not doubled.
TEST(OutputNames, TheSetupsBaseNameInCapitalsWithTheSuffix) {
  struct Case {
    std::string input, below, output_dir, suffix, want;
  };
  const Case cases[] = {
      {"dept1/survey.sps", "", "", "SPX", "dept1/SURVEY.SPX"},
      {"old-jobs/household_1989.sps", "", "", "SPX", "old-jobs/HOUSEHOLD_1989.SPX"},
      {"survey.sps", "", "", "SPX", "SURVEY.SPX"},
      {"/abs/a.b.sps", "", "", "SPX", "/abs/A.B.SPX"},
      {"dir/noext", "", "", "SPX", "dir/NOEXT.SPX"},
      {"dir/.profile", "", "", "SPX", "dir/.PROFILE.SPX"},
      {"d/Grüße.sps", "", "", "SPX", "d/GRüßE.SPX"},
      {"d/survey.sps", "", "", "out", "d/SURVEY.out"},
      {"arch/d1/w1/survey.sps", "d1/w1/survey.sps", "out", "SPX", "out/d1/w1/SURVEY.SPX"},
      {"arch/top.sps", "top.sps", "out/", "SPX", "out/TOP.SPX"},
      {"some/where/file.sps", "", "out", "SPX", "out/FILE.SPX"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.want, OutputNameFor(c.input, c.below, c.output_dir, c.suffix)) << c.input << " in " << c.output_dir;
  }
}

// GoogleTest builds the fixture anew for each test, so `options` starts from the defaults every
// time.
class PlanTest : public ::testing::Test {
 protected:
  std::vector<OutputPlan> Plan(const std::vector<std::string>& inputs) {
    std::vector<NamedSetup> setups;
    // below_at is the length of the input, which makes Below() empty, as for a file operand.
    for (const std::string& input : inputs) setups.push_back({input, {}, 0, static_cast<std::uint32_t>(input.size())});
    return PlanOutputs(setups, options);
  }
  BatchTestDir dir;
  BatchOptions options;
};

TEST_F(PlanTest, TwoSetupsLeadingToOneOutputBothFailNamingEachOther) {
  const std::string a = dir.Make("a.sps"), big_a = dir.Make("A.SPS"), b = dir.Make("b.sps");
  // b stands between the two that collide, to show that they need not be neighbours and that each
  // message reaches the right plan.
  std::vector<OutputPlan> plans = Plan({a, b, big_a});
  ASSERT_EQ(3u, plans.size());
  EXPECT_EQ(PlanAction::Fail, plans[0].action);
  EXPECT_EQ("output " + dir.path() + "/A.SPX is also the output of " + big_a, plans[0].failure);
  EXPECT_EQ(PlanAction::Convert, plans[1].action);
  EXPECT_EQ(PlanAction::Fail, plans[2].action);
  EXPECT_EQ("output " + dir.path() + "/A.SPX is also the output of " + a, plans[2].failure);

  // Another path to the same directory leads to the same output.
  plans = Plan({a, dir.path() + "/./../" + fs::path(dir.path()).filename().string() + "/a.sps"});
  // The second path leaves the directory by ".." and enters it again, so the outputs differ as
  // text and agree only once their directories are resolved.
  EXPECT_EQ(PlanAction::Fail, plans[0].action);
  EXPECT_EQ(PlanAction::Fail, plans[1].action);
}

TEST_F(PlanTest, AnOutputThatExistsIsRefusedSkippedOrOverwritten) {
  const std::string a = dir.Make("a.sps");
  dir.Make("A.SPX", "old");
  // Refusing is the default, so no option is set yet.
  EXPECT_EQ(PlanAction::Fail, Plan({a})[0].action);
  EXPECT_EQ("output " + dir.path() + "/A.SPX exists (--existing=skip or --existing=overwrite)", Plan({a})[0].failure);
  options.existing = ExistingOutput::Skip;
  EXPECT_EQ(PlanAction::Skip, Plan({a})[0].action);
  options.existing = ExistingOutput::Overwrite;
  EXPECT_EQ(PlanAction::Convert, Plan({a})[0].action);
}

TEST_F(PlanTest, AnOutputThatIsASetupByAnyNameOrLinkFails) {
  // With overwriting allowed, a failure can come only from the output being a setup, not from its
  // mere existence.
  options.existing = ExistingOutput::Overwrite;
  // The output of x.sps would be X.SPX, which is itself a setup (a file
  // operand converted whatever its name), by a link and by a hard link.
  const std::string x = dir.Make("x.sps"), y = dir.Make("d/y.sps");
  // The two setups are crossed: X.SPX, the output of x, leads to y, and d/Y.SPX, the output of y,
  // is the same file as x. Each message therefore names the other setup.
  fs::create_symlink(y, dir.path() + "/X.SPX");
  fs::create_hard_link(x, dir.path() + "/d/Y.SPX");
  std::vector<OutputPlan> plans = Plan({x, y});
  EXPECT_EQ(PlanAction::Fail, plans[0].action);
  EXPECT_EQ("output " + dir.path() + "/X.SPX is the setup " + y, plans[0].failure);
  EXPECT_EQ(PlanAction::Fail, plans[1].action);
  EXPECT_EQ("output " + dir.path() + "/d/Y.SPX is the setup " + x, plans[1].failure);
}

TEST_F(PlanTest, AFailedWalkAndTheOneOutputAreCarriedOver) {
  // A setup with a failure text stands for one that the walk could not read; the file is never
  // made.
  std::vector<NamedSetup> setups = {{dir.path() + "/gone.sps", "No such file or directory"}};
  std::vector<OutputPlan> plans = PlanOutputs(setups, options);
  EXPECT_EQ(PlanAction::Fail, plans[0].action);
  EXPECT_EQ("cannot read " + dir.path() + "/gone.sps: No such file or directory", plans[0].failure);
  options.output = "-";
  EXPECT_EQ("-", Plan({dir.Make("a.sps")})[0].output);
}

}  // namespace
