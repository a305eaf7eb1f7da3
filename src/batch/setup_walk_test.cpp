/*
 * Runs the setup walk against real directory trees built in a BatchTestDir and compares the
 * flattened results. The cases cover extension matching, the order and filtering of a directory
 * walk, and operands that are plain files or do not exist. Inputs reduces each setup to one
 * string, so a single comparison checks order, membership and failure together.
 */
#include "batch/setup_walk.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "batch/batch_test_dir.h"

namespace {

namespace fs = std::filesystem;

// A failed setup shows as its input, " !" and the failure text, so an unexpected failure breaks
// the comparison too.
std::vector<std::string> Inputs(const std::vector<NamedSetup>& setups) {
  std::vector<std::string> names;
  for (const NamedSetup& s : setups) names.push_back(s.input + (s.failure.empty() ? "" : " !" + s.failure));
  return names;
}

TEST(SetupWalk, ExtensionsAreComparedWithoutRegardToCase) {
  // The extension is listed without its dot and must match whole: "x.spss" and "x.sp" both miss
  // "sps", and a bare "sps" has no extension at all.
  const std::vector<std::string> sps = {"sps"};
  const std::pair<std::string, bool> cases[] = {
      {"survey.sps", true}, {"SURVEY.SPS", true}, {"a.b.Sps", true}, {"survey.spx", false},
      {"sps", false},       {"survey.", false},   {"x.spss", false}, {"x.sp", false},
  };
  for (const auto& [name, listed] : cases) EXPECT_EQ(listed, HasListedExtension(name, sps)) << name;
  EXPECT_TRUE(HasListedExtension("a.JOB", {"sps", "job"}));
}

TEST(SetupWalk, DirectoriesAreWalkedInByteOrderWithoutDotEntriesOrLinkedDirectories) {
  BatchTestDir dir;
  const std::string root = dir.path() + "/arch";
  dir.Make("arch/b.sps");
  dir.Make("arch/B.SPS");
  dir.Make("arch/a/z.sps");
  dir.Make("arch/a/y.txt");
  dir.Make("arch/.hidden.sps");
  dir.Make("arch/.d/x.sps");
  dir.Make("arch/c/w.SpS");
  dir.Make("elsewhere/v.sps");
  // Were this link followed, v.sps would turn up below linked/ as well; the link to the file
  // itself, link.sps, is expected in the list.
  fs::create_directory_symlink(dir.path() + "/elsewhere", root + "/linked");
  fs::create_symlink(dir.path() + "/elsewhere/v.sps", root + "/link.sps");
  fs::create_symlink(dir.path() + "/nowhere.sps", root + "/dangling.sps");

  std::vector<NamedSetup> setups = WalkOperands({root}, {"sps"}, "");
  // Byte order puts "B.SPS" (B is 0x42) ahead of "a" (0x61), and the directory a takes its place
  // among the files by name.
  EXPECT_EQ((std::vector<std::string>{root + "/B.SPS", root + "/a/z.sps", root + "/b.sps", root + "/c/w.SpS",
                                      root + "/link.sps"}),
            Inputs(setups));
  EXPECT_EQ("a/z.sps", setups[1].Below());
  EXPECT_EQ("c/w.SpS", setups[3].Below());

  // A trailing slash is not doubled; the skipped directory is not walked.
  setups = WalkOperands({root + "/"}, {"sps"}, root + "/a");
  EXPECT_EQ((std::vector<std::string>{root + "/B.SPS", root + "/b.sps", root + "/c/w.SpS", root + "/link.sps"}),
            Inputs(setups));
}

TEST(SetupWalk, AFileOperandIsASetupWhateverItsNameAndAMissingOneFails) {
  BatchTestDir dir;
  const std::string notes = dir.Make("notes.txt");
  const std::string missing = dir.path() + "/missing.sps";
  // The same file given twice yields two setups, told apart by their operand index, 0 and 2.
  std::vector<NamedSetup> setups = WalkOperands({notes, missing, notes}, {"sps"}, "");
  EXPECT_EQ((std::vector<std::string>{notes, missing + " !No such file or directory", notes}), Inputs(setups));
  EXPECT_EQ(1u, setups[1].operand);
  EXPECT_EQ(2u, setups[2].operand);
  EXPECT_EQ("", setups[0].Below());
}

}  // namespace
