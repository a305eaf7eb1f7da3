/*
 * Runs the lending of scratch directories against a real base directory. The tests follow a
 * directory from Take through Give to its removal, by an explicit RemoveAll or by the destructors.
 */
#include "batch/scratch_directories.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>

#include "platform/fatal_error.h"
#include "batch_test_dir.h"

namespace {

namespace fs = std::filesystem;

TEST(ScratchDirectories, ADirectoryGivenBackIsEmptiedAndLentAgainAndAllGoAtTheEnd) {
  BatchTestDir base;
  ScratchDirectories scratch(base.path());
  const std::string first = scratch.Take();
  const std::string second = scratch.Take();
  EXPECT_NE(first, second);
  struct stat st;
  ASSERT_EQ(0, ::stat(first.c_str(), &st));
  EXPECT_EQ(0700u, st.st_mode & 0777u);
  // Make takes a name relative to the base, so the directory's own last part leads the path.
  base.Make(fs::path(first).filename().string() + "/LIST.TMP", "left over");
  scratch.Give(first);
  EXPECT_TRUE(fs::is_empty(first));
  // The second directory is still lent out, so the first is the only free one.
  EXPECT_EQ(first, scratch.Take()) << "a directory given back is lent again before one is made";
  scratch.Give(first);
  scratch.Give(second);
  EXPECT_TRUE(scratch.RemoveAll().empty());
  EXPECT_FALSE(fs::exists(first));
  EXPECT_FALSE(fs::exists(second));
  EXPECT_TRUE(fs::is_empty(base.path()));
}

TEST(ScratchDirectories, AFailureToMakeOneNamesTheBaseAndATakenOneIsGivenBack) {
  BatchTestDir base;
  // The base is not checked when the object is built; the failure comes from the first Take,
  // inside the constructor of TakenScratch.
  ScratchDirectories missing(base.path() + "/absent");
  try {
    TakenScratch taken(missing);
    ADD_FAILURE() << "no directory can be made under a base that does not exist";
  } catch (const FatalError& e) {
    EXPECT_EQ("cannot make scratch directory under " + base.path() + "/absent: No such file or directory",
              std::string(e.what()));
  }
  ScratchDirectories scratch(base.path());
  std::string path;
  {
    TakenScratch taken(scratch);
    path = taken.path();
    base.Make(fs::path(path).filename().string() + "/SCRATCH", "x");
  }
  // The end of the block above gave the directory back, which empties it but does not remove it.
  EXPECT_TRUE(fs::is_empty(path));
  EXPECT_EQ(path, scratch.Take());
}

TEST(ScratchDirectories, TheEndRemovesWhatWasNotGivenBackToo) {
  BatchTestDir base;
  std::string path;
  {
    // Nothing is given back here: the destructor goes by the list of directories made, not of
    // those free, so the lent one goes too, with its file.
    ScratchDirectories scratch(base.path());
    path = scratch.Take();
    base.Make(fs::path(path).filename().string() + "/SCRATCH", "x");
  }
  EXPECT_FALSE(fs::exists(path));
}

}  // namespace
