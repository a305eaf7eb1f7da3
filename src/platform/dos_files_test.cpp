/*
 * Exercises the DOS name routines on real files, through a fixture that rebuilds a small tree for
 * each test and passes its path as the current directory, so the process never changes its own.
 * Names that differ only in letter case lie side by side there, which takes a host file system
 * that tells them apart. Wildcard matching and error number mapping are tested without the tree.
 */
#include "platform/dos_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A directory of its own for each test:
//   survey.sps  Survey.sps  ABC  abc  plain  Data/inner.txt
class DosFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(::testing::TempDir()) /
           ("dos-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // What an earlier run left behind would change the lookups and the listing counts.
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "Data");
    Put("survey.sps", "lower\n");
    Put("Survey.sps", "mixed\n");
    Put("ABC", "upper\n");
    Put("abc", "exact\n");
    Put("plain", "plain\n");
    Put("Data/inner.txt", "inner\n");
    cur_ = dir_.string();
  }
  void TearDown() override { fs::remove_all(dir_); }

  void Put(const std::string& name, const std::string& text) { std::ofstream(dir_ / name, std::ios::binary) << text; }
  std::string Get(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }
  // The first line of the file that `name` opens, or the error number.
  std::string FirstLine(const std::string& name) {
    LineReader in;
    int error = OpenDosFileForReading(cur_, name, in);
    if (error != 0) return "error " + std::to_string(error);
    std::string line;
    in.ReadLine(line, 80);
    return line;
  }

  fs::path dir_;
  std::string cur_;
};

TEST_F(DosFilesTest, OpensWithoutRegardToCase) {
  // An upper-case letter sorts before its lower-case form, so "Survey.sps" is taken before
  // "survey.sps", and "ABC" before "abc". The name of 300 letters fails in the exact lookup with
  // ENAMETOOLONG, which is returned before any directory is scanned.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"survey.sps", "lower"},      // exact
      {"SURVEY.SPS", "mixed"},      // first match in byte order: "Survey.sps"
      {"abc", "exact"},             // exact beats an earlier match in byte order
      {"Abc", "upper"},
      {"C:PLAIN", "plain"},         // every drive is the host's
      {"z:data\\INNER.TXT", "inner"},
      {"DATA\\..\\PLAIN", "plain"},
      {".\\DATA\\.\\INNER.TXT", "inner"},
      {"NOSUCH.SPS", "error 53"},
      {"DATA\\NOSUCH.SPS", "error 53"},
      {"NODIR\\INNER.TXT", "error 76"},
      {"PLAIN\\INNER.TXT", "error 76"},  // a file on the way
      {"DATA", "error 75"},              // a directory named as a file
      {std::string(300, 'A'), "error 64"},
  };
  for (const auto& [name, want] : cases) EXPECT_EQ(want, FirstLine(name)) << name;
}

// The error number of opening `name` for reading, as a user without
// privileges gets it (root may search any directory).
int ErrorAsUnprivilegedUser(const std::string& cur, const std::string& name) {
  LineReader in;
  if (::geteuid() != 0) return OpenDosFileForReading(cur, name, in);
  pid_t child = ::fork();
  if (child == 0) {
    constexpr uid_t kNobody = 65534;
    // The group goes first: once the user is changed, the process may no longer change its group.
    // This happens in a child because the parent needs its rights for the tests that follow.
    if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(255);
    ::_exit(OpenDosFileForReading(cur, name, in));
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // An exit status carries eight bits, enough for the DOS numbers; 255 means the rights could not
  // be dropped.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(DosFilesTest, DirectoryOnTheWayThatCannotBeUsed) {
  std::string deep;
  // Each "." adds two bytes to the host path and is not looked up, so the 6000 bytes are first
  // refused by the stat that ends the walk.
  for (int i = 0; i < 3000; ++i) deep += ".\\";
  EXPECT_EQ("error 64", FirstLine(deep + "PLAIN")) << "a path too long for the host";
  fs::create_directory(dir_ / "locked");
  fs::permissions(dir_ / "locked", fs::perms::none);
  // The added "." makes that closing stat search the locked directory and fail with EACCES; a stat
  // of the directory's own name would succeed.
  EXPECT_EQ(70, ErrorAsUnprivilegedUser(cur_, "LOCKED\\.\\PLAIN")) << "a directory not to be searched";
  // Without its rights back, TearDown could not look into the directory to remove it, unless run
  // as root.
  fs::permissions(dir_ / "locked", fs::perms::owner_all);
}

TEST_F(DosFilesTest, VeryManyComponentsInLinearTime) {
  // Opens and lists behind ".\" repeated; returns the seconds taken, the
  // fastest of three runs.
  auto seconds = [&](int repeats) {
    std::string dots;
    for (int i = 0; i < repeats; ++i) dots += ".\\";
    double fastest = 1e9;
    for (int run = 0; run < 3; ++run) {
      std::vector<std::string> rows;
      auto start = std::chrono::steady_clock::now();
      EXPECT_EQ("error 64", FirstLine(dots + "PLAIN")) << "a path too long for the host";
      EXPECT_FALSE(ListDosDirectory(cur_, dots + "*.*", rows));
      // The fastest run is the one least disturbed by other work on the machine.
      fastest = std::min(fastest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return fastest;
  };
  // Four times the components, four times the time (not sixteen).
  double quarter = seconds(50000);
  double whole = seconds(200000);
  // The bound lies between the factor 4 of linear growth and the 16 of quadratic growth; the 5 ms
  // absorb noise when both times are tiny.
  EXPECT_LT(whole, 8 * quarter + 0.005) << quarter << " s for 50,000 components";
}

TEST_F(DosFilesTest, NameFromTheRoot) {
  std::string dos = (dir_ / "Data" / "inner.txt").string();
  for (char& c : dos) {
    if (c == '/') c = '\\';
  }
  EXPECT_EQ("inner", FirstLine("C:" + dos));
  // The current directory plays no part in a name from the root.
  LineReader in;
  EXPECT_EQ(0, OpenDosFileForReading("/nonexistent-current", dos, in));
}

TEST_F(DosFilesTest, CreatesNewFilesAsNamedAndOverwritesFoundOnes) {
  LineWriter out;
  ASSERT_EQ(0, CreateDosFile(cur_, "NEW.SPX", out));
  out.WriteLine("x");
  out.Close();
  EXPECT_EQ("x\r\n", Get(dir_ / "NEW.SPX"));

  ASSERT_EQ(0, CreateDosFile(cur_, "DATA\\INNER.TXT", out));
  out.WriteLine("y");
  out.Close();
  EXPECT_EQ("y\r\n", Get(dir_ / "Data" / "inner.txt"));
  // The found file keeps its own spelling, and no second one appears beside it in the spelling
  // asked for.
  EXPECT_FALSE(fs::exists(dir_ / "Data" / "INNER.TXT"));

  EXPECT_EQ(76, CreateDosFile(cur_, "NODIR\\NEW.SPX", out));
  // The lookup accepts a directory here, so the 75 comes from the writer's failed open, by way of
  // errno.
  EXPECT_EQ(75, CreateDosFile(cur_, "DATA", out));
}

TEST_F(DosFilesTest, SameFileByAnotherPathOrALink) {
  fs::create_symlink(dir_ / "plain", dir_ / "link");
  fs::create_hard_link(dir_ / "plain", dir_ / "hard");
  EXPECT_TRUE(IsSameDosFile(cur_, "PLAIN", "DATA\\..\\PLAIN"));
  EXPECT_TRUE(IsSameDosFile(cur_, "PLAIN", "LINK"));
  EXPECT_TRUE(IsSameDosFile(cur_, "HARD", "PLAIN"));
  EXPECT_FALSE(IsSameDosFile(cur_, "PLAIN", "ABC"));
  EXPECT_FALSE(IsSameDosFile(cur_, "PLAIN", "NEW.SPX"));  // one of them does not exist
}

TEST(MatchesDosPatternTest, WildcardsWithoutRegardToCase) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  };
  // "S?RVEY.*" matches "Survey" only by the second attempt, which cuts off ".*" for a name without
  // a period; "*." has no such rule. "*B" against "*ab" needs the pattern's star tested before
  // plain equality: taken as a literal, it would use up the name's star and leave "B" facing "a"
  // with nothing to go back to.
  const std::vector<Case> cases = {
      {"*.*", "survey.sps", true},  {"*.*", "plain", true},     {"*.SPS", "survey.sps", true},
      {"*.SPS", "survey.spx", false}, {"S?RVEY.*", "Survey.x", true}, {"S?RVEY.*", "Survey", true},
      {"?", "ab", false},           {"A*B", "aXXb", true},      {"A*B", "aXXc", false},
      {"*", ".hidden", true},       {"*.", "plain", false},     {"*X*", "abxcd", true},
      // Wildcards in a host name are plain characters.
      {"*.*", "*x", true},          {"*.*", "a*.b", true},      {"*", "a*b", true},
      {"A*", "a*", true},           {"*B", "*ab", true},        {"?", "*", true},
      {"*A", "*b", false},          {"X?", "x*", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.match, MatchesDosPattern(c.pattern, c.name)) << c.pattern << " against " << c.name;
  }
}

TEST_F(DosFilesTest, ListsMatchesInColumnsThenTheFreeBytes) {
  std::vector<std::string> rows;
  ASSERT_TRUE(ListDosDirectory(cur_, "*.*", rows));
  ASSERT_EQ(3u, rows.size());  // 6 entries, four a row, and the free bytes
  // Cells are 18 wide, so "ABC" gets 15 blanks and "Data <DIR>" 8, while the last cell of a row
  // loses its padding. Byte order puts the capitals first.
  EXPECT_EQ(std::string("ABC") + std::string(15, ' ') + "Data <DIR>" + std::string(8, ' ') + "Survey.sps" +
                std::string(8, ' ') + "abc",
            rows[0]);
  EXPECT_EQ("plain" + std::string(13, ' ') + "survey.sps", rows[1]);
  EXPECT_NE(std::string::npos, rows[2].find(" Bytes free")) << rows[2];
  EXPECT_EQ(' ', rows[2][0]);

  // The listing appends to the rows it is given, so the old ones would stay in front.
  rows.clear();
  ASSERT_TRUE(ListDosDirectory(cur_, "C:DATA\\*.TXT", rows));
  EXPECT_EQ("inner.txt", rows[0]);
}

TEST_F(DosFilesTest, ListingWithoutMatches) {
  std::vector<std::string> rows;
  // Three different causes give the same false: no entry matches, the directory is missing, and a
  // plain file stands where a directory is needed.
  EXPECT_FALSE(ListDosDirectory(cur_, "*.XYZ", rows));
  EXPECT_FALSE(ListDosDirectory(cur_, "NODIR\\*.*", rows));
  EXPECT_FALSE(ListDosDirectory(cur_, "PLAIN\\*.*", rows));
}

TEST(DosErrorNumberTest, HostErrorsAsDosNumbers) {
  // ENOENT is 53 here; the 76 for a missing directory on the way is chosen by the walk, which
  // knows which component failed.
  EXPECT_EQ(53, DosErrorNumber(ENOENT));
  EXPECT_EQ(76, DosErrorNumber(ENOTDIR));
  EXPECT_EQ(64, DosErrorNumber(ENAMETOOLONG));
  EXPECT_EQ(70, DosErrorNumber(EACCES));
  EXPECT_EQ(75, DosErrorNumber(EISDIR));
  EXPECT_EQ(61, DosErrorNumber(ENOSPC));
  // EIO has no case of its own and stands for the default.
  EXPECT_EQ(57, DosErrorNumber(EIO));
}

}  // namespace
