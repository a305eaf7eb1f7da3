/*
 * Runs single setups through ConvertSetup and CheckSetup on real files and then looks at what is
 * left on disk. Each test builds a directory tree of its own, takes its settings from PrepareJobs
 * with the scratch base inside that tree, and converts. RemoveScratchDirectories has to come
 * before the tree is inspected, since scratch directories are kept between conversions and would
 * otherwise be found there.
 */
#include "batch/setup_conversion.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <string>
#include <vector>

#include "batch_test_dir.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;

TEST(SetupConversion, TheOutputAppearsWholeInDirectoriesMadeForItAndNothingElseStays) {
  BatchTestDir dir;
  const std::string input = dir.Make("in/survey.sps", "TITLE          SURVEY\nFINISH\n");
  const std::string output = dir.path() + "/out/deep/survey.spx";
  BatchOptions options;
  const JobSettings settings = PrepareJobs(dir.path() + "/in");
  const SetupResult r = ConvertSetup(input, output, options, settings, ItemLists{}, nullptr);
  EXPECT_EQ(SetupStatus::Converted, r.status) << r.message;
  EXPECT_EQ(2, r.counts.lines_read);
  EXPECT_NE(std::string::npos, ReadAll(output).find("TITLE")) << ReadAll(output);
  EXPECT_TRUE(RemoveScratchDirectories(settings).empty());
  // The setup and the output, nothing temporary beside them.
  std::vector<std::string> left;
  for (const auto& e : fs::recursive_directory_iterator(dir.path())) {
    // Directories are passed over here, as out and out/deep are meant to stay after a success.
    if (e.is_regular_file()) left.push_back(fs::relative(e.path(), dir.path()).string());
  }
  // Directory iteration has no set order, so the names are sorted before they are compared.
  std::sort(left.begin(), left.end());
  EXPECT_EQ((std::vector<std::string>{"in/survey.sps", "out/deep/survey.spx"}), left);
}

TEST(SetupConversion, AFailureIsToldInTheResultAndLeavesNoDirectoryItMade) {
  BatchTestDir dir;
  const std::string output = dir.path() + "/out/deep/none.spx";
  BatchOptions options;
  const JobSettings settings = PrepareJobs(dir.path());
  const SetupResult r = ConvertSetup(dir.path() + "/none.sps", output, options, settings, ItemLists{}, nullptr);
  EXPECT_EQ(SetupStatus::Failed, r.status);
  EXPECT_EQ("cannot open input file " + dir.path() + "/none.sps: No such file or directory", r.message);
  EXPECT_TRUE(RemoveScratchDirectories(settings).empty());
  EXPECT_FALSE(fs::exists(dir.path() + "/out"));
  // The scratch base is the test directory itself, so this also fails if a scratch directory
  // outlives its removal.
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(SetupConversion, ACheckConvertsTheWholeSetupAndMakesNothing) {
  BatchTestDir dir;
  const std::string setup = "TITLE          SURVEY\nFILE NAME      SURV\nFINISH\n";
  const std::string input = dir.Make("in/survey.sps", setup);
  const std::string existing = dir.Make("in/SURVEY.SPX", "an earlier output\r\n");
  BatchOptions options;
  // With Overwrite a real conversion could replace the existing file, so its unchanged text below
  // shows that the check itself wrote nothing.
  options.existing = ExistingOutput::Overwrite;
  const JobSettings settings = PrepareJobs(dir.path() + "/in");
  // One output lies in a directory that does not exist, the other is a file already there.
  for (const std::string& output : {dir.path() + "/out/deep/survey.spx", existing}) {
    const SetupResult r = CheckSetup(input, output, options, settings, ItemLists{.codes = true, .worklist = true}, nullptr);
    EXPECT_EQ(SetupStatus::Checked, r.status) << output << ": " << r.message;
    EXPECT_EQ(3, r.counts.lines_read) << output;
    EXPECT_GT(r.counts.lines_written, 3) << output;
    EXPECT_EQ(1, r.information) << output << ": the FILE NAME advice";
  }
  EXPECT_TRUE(RemoveScratchDirectories(settings).empty());
  EXPECT_FALSE(fs::exists(dir.path() + "/out"));
  EXPECT_EQ("an earlier output\r\n", ReadAll(existing));
  std::vector<std::string> left;
  for (const auto& e : fs::recursive_directory_iterator(dir.path())) {
    // Directories are listed too, unlike in the first test, so even an empty one left behind would
    // show.
    left.push_back(fs::relative(e.path(), dir.path()).string());
  }
  std::sort(left.begin(), left.end());
  // Upper case sorts before lower case in a byte comparison, which puts SURVEY.SPX ahead of
  // survey.sps.
  EXPECT_EQ((std::vector<std::string>{"in", "in/SURVEY.SPX", "in/survey.sps"}), left);
}

}  // namespace
