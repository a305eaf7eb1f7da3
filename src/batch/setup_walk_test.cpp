#include "batch/setup_walk.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <unistd.h>

#include "batch_test_dir.h"
#include "deep_tree.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Each setup as "input", "input !failure" or "input ~skip reason".
std::vector<std::string> Inputs(const std::vector<NamedSetup>& setups) {
  std::vector<std::string> names;
  for (const NamedSetup& s : setups) {
    names.push_back(s.input + (s.failure.empty() ? "" : " !" + s.failure) +
                    (s.skip_reason.empty() ? "" : " ~" + s.skip_reason));
  }
  return names;
}

std::vector<NamedSetup> Walked(const std::vector<std::string>& operands, const WalkRules& rules = {},
                               std::size_t first_listed = SIZE_MAX) {
  return WalkOperands(operands, std::min(first_listed, operands.size()), rules).setups;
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

TEST(SetupWalk, PatternsMatchThePlaceOrTheNameWithoutStarCrossingSlashes) {
  struct Case {
    const char* pattern;
    const char* place;
    bool excluded;
  };
  const Case cases[] = {
      {"SEC.SPS", "d1/SEC.SPS", true},  {"SEC.SPS", "d1/sec.sps", false},  // letter case counts
      {"*.sps", "d1/w1/a.sps", true},   {"d1/*.sps", "d1/a.sps", true},    // by name; by place
      {"d1/*.sps", "d1/w1/a.sps", false}, {"d1/*", "d1/w1", true},         // "*" stays in one component
      {"d1", "d1", true},               {"w1", "d1/w1", true},             // a directory by its place or name
      {"d?", "d1/x/d2", true},          {"old", "d1/older.sps", false},
      {"arch/d1/*", "arch/d1/a.sps", true},  // a listed path's place is the path as it is
  };
  for (const Case& c : cases) {
    const std::string_view place = c.place;
    const std::string_view name = place.substr(place.rfind('/') + 1);
    EXPECT_EQ(c.excluded, IsExcluded(place, name, {"x.job", c.pattern})) << c.pattern << " on " << c.place;
  }
  EXPECT_FALSE(IsExcluded("d1/a.sps", "a.sps", {}));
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
  fs::create_directory_symlink(dir.path() + "/elsewhere", root + "/linked");
  fs::create_directory_symlink(dir.path() + "/elsewhere", root + "/linked.sps");

  std::vector<NamedSetup> setups = Walked({root}, {.follow = true});
  EXPECT_EQ((std::vector<std::string>{root + "/B.SPS", root + "/a/z.sps", root + "/b.sps", root + "/c/w.SpS"}),
            Inputs(setups));
  EXPECT_EQ("a/z.sps", setups[1].Below());
  EXPECT_EQ("c/w.SpS", setups[3].Below());

  // A trailing slash is not doubled; the skipped directory is not walked;
  // an excluded directory is not walked, an excluded file left out.
  setups = Walked({root + "/"}, {.skip = root + "/a", .excludes = {"linked*", "B.SPS"}});
  EXPECT_EQ((std::vector<std::string>{root + "/b.sps", root + "/c/w.SpS"}), Inputs(setups));
  setups = Walked({root}, {.excludes = {"c"}});
  EXPECT_EQ((std::vector<std::string>{root + "/B.SPS", root + "/a/z.sps", root + "/b.sps",
                                      root + "/linked.sps ~symbolic link to " + dir.path() +
                                          "/elsewhere not followed (-L, --follow)"}),
            Inputs(setups));
}

// Links met in a directory: passed over with their reason, or followed with
// -L, where one that leads nowhere or in a loop fails. A link named as an
// operand is followed either way.
TEST(SetupWalk, LinksInADirectoryAreFollowedOnlyWhenAsked) {
  BatchTestDir dir;
  const std::string root = dir.path() + "/arch";
  dir.Make("arch/real.sps");
  dir.Make("outside/secret.sps");
  fs::create_symlink("../outside/secret.sps", root + "/out.sps");
  fs::create_symlink("nowhere.sps", root + "/dangling.sps");
  fs::create_symlink("loop.sps", root + "/loop.sps");
  fs::create_symlink("../outside/secret.sps", root + "/link.txt");  // not a chosen name

  EXPECT_EQ((std::vector<std::string>{
                root + "/dangling.sps ~symbolic link to nowhere.sps not followed (-L, --follow)",
                root + "/loop.sps ~symbolic link to loop.sps not followed (-L, --follow)",
                root + "/out.sps ~symbolic link to ../outside/secret.sps not followed (-L, --follow)",
                root + "/real.sps"}),
            Inputs(Walked({root})));
  EXPECT_EQ((std::vector<std::string>{
                root + "/dangling.sps !No such file or directory (symbolic link to nowhere.sps)",
                root + "/loop.sps !Too many levels of symbolic links (symbolic link to loop.sps)",
                root + "/out.sps", root + "/real.sps"}),
            Inputs(Walked({root}, {.follow = true})));
  EXPECT_EQ((std::vector<std::string>{root + "/out.sps", root + "/dangling.sps !No such file or directory"}),
            Inputs(Walked({root + "/out.sps", root + "/dangling.sps"})));
}

TEST(SetupWalk, AFileOperandIsASetupWhateverItsNameAndOnePathIsOneSetup) {
  BatchTestDir dir;
  const std::string notes = dir.Make("notes.txt");
  const std::string arch = dir.path() + "/arch";
  const std::string a = dir.Make("arch/a.sps");
  const std::string missing = dir.path() + "/missing.sps";
  WalkedSetups walked = WalkOperands({notes, missing, notes, arch, a, dir.path() + "/empty"}, 6, {});
  EXPECT_EQ((std::vector<std::string>{notes, missing + " !No such file or directory", a,
                                      dir.path() + "/empty !No such file or directory"}),
            Inputs(walked.setups));
  EXPECT_EQ(1u, walked.setups[1].operand);
  EXPECT_EQ(3u, walked.setups[2].operand);
  EXPECT_EQ("", walked.setups[0].Below());
  EXPECT_EQ("a.sps", walked.setups[2].Below());

  fs::create_directory(dir.path() + "/empty");
  walked = WalkOperands({arch, dir.path() + "/empty", dir.path() + "/arch/"}, 3, {});
  EXPECT_EQ((std::vector<std::string>{a}), Inputs(walked.setups));
  EXPECT_EQ((std::vector<std::size_t>{1}), walked.empty_directories);
}

// A listed path keeps its place below an output directory: a relative one
// as it is, an absolute one without its leading slashes, a listed
// directory's setups below the directory's own path.
TEST(SetupWalk, AListedPathKeepsItsPlace) {
  BatchTestDir dir;
  dir.Make("arch/d1/a.sps");
  dir.Make("arch/d2/b.sps");
  const std::string cwd = fs::current_path();
  fs::current_path(dir.path());
  const std::vector<NamedSetup> setups =
      Walked({"arch/d2", "arch/d1/a.sps", dir.path() + "/arch/d2/b.sps", "arch/d2"}, {}, 1);
  fs::current_path(cwd);
  ASSERT_EQ(3u, setups.size()) << testing::PrintToString(Inputs(setups));
  EXPECT_EQ("b.sps", setups[0].Below());  // an operand: the path below it
  EXPECT_EQ("arch/d1/a.sps", setups[1].Below());
  EXPECT_EQ(dir.path().substr(1) + "/arch/d2/b.sps", setups[2].Below());
}

TEST(SetupWalk, ListsAreReadByLinesOrByNulBytes) {
  BatchTestDir dir;
  struct Case {
    std::string text;
    bool null_separated;
    std::vector<std::string> paths;
  };
  const Case cases[] = {
      {"a.sps\nd/b c.sps\n\n\nlast.sps", false, {"a.sps", "d/b c.sps", "last.sps"}},
      {"a\nb.sps\0\0 c.sps\0-\0"s, true, {"a\nb.sps", " c.sps", "./-"}},
      {"", false, {}},
  };
  for (const Case& c : cases) {
    const std::string list = dir.Make("list", c.text);
    std::vector<std::string> paths = {"operand"};
    EXPECT_EQ("", ReadSetupList(list, c.null_separated, paths)) << c.text;
    paths.erase(paths.begin());
    EXPECT_EQ(c.paths, paths) << c.text;
  }
  std::vector<std::string> paths;
  const std::string nul = dir.Make("nul", "a.sps\0b.sps\0"s);
  EXPECT_EQ("the list " + nul + " holds a NUL byte (-0, --null: paths separated by NUL)",
            ReadSetupList(nul, false, paths));
  EXPECT_EQ("cannot read the list " + dir.path() + ": Is a directory", ReadSetupList(dir.path(), false, paths));
  EXPECT_EQ("cannot read the list " + dir.path() + "/none: No such file or directory",
            ReadSetupList(dir.path() + "/none", true, paths));
  EXPECT_TRUE(paths.empty());
}

// Deeper than any path the system takes, and deeper than the directories
// that keep their descriptor, with branches where the walk comes back up.
TEST(SetupWalk, NoDepthLimitsTheWalk) {
  BatchTestDir dir;
  const std::string root = dir.path() + "/deep";
  fs::create_directory(root);
  const std::string below = MakeDeepChain(root, 2046, "d", "x.sps", "TITLE  DEEP\n");
  ASSERT_FALSE(below.empty());
  ASSERT_GT(below.size(), static_cast<std::size_t>(PATH_MAX));
  std::string branch = root;
  for (int i = 0; i < 40; ++i) branch += "/d";
  dir.Make(branch.substr(dir.path().size() + 1) + "/a.sps");
  dir.Make(branch.substr(dir.path().size() + 1) + "/e/b.sps");
  dir.Make(branch.substr(dir.path().size() + 1) + "/z.sps");

  const std::vector<NamedSetup> setups = Walked({root});
  EXPECT_EQ((std::vector<std::string>{branch + "/a.sps", below, branch + "/e/b.sps", branch + "/z.sps"}),
            Inputs(setups));

  // Named at full length, it is a setup; the directory it lies in is walked.
  const std::string deepest = below.substr(0, below.rfind('/'));
  EXPECT_EQ((std::vector<std::string>{below, below + "x !No such file or directory"}),
            Inputs(Walked({below, deepest, below + "x"})));

  // What the walk found can be opened, and read.
  const int fd = OpenAnyLength(below, O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0) << std::strerror(errno);
  char text[32] = {};
  EXPECT_EQ(12, ::read(fd, text, sizeof text));
  EXPECT_STREQ("TITLE  DEEP\n", text);
  ::close(fd);
  EXPECT_EQ(-1, OpenAnyLength(below + "x", O_RDONLY));
  EXPECT_EQ(ENOENT, errno);
}

}  // namespace
