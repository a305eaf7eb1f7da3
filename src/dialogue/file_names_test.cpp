/*
 * Exercises the name check, the listing requests and the status messages, comparing the shown text
 * rather than the status codes. Most of the checking rules are covered by one table that runs each
 * entry through CheckFileName and MapListingEntry. The listing tests work on a real temporary
 * directory and read what a scripted console recorded. One test measures time, to keep the
 * splitting of long paths linear.
 */
#include "dialogue/file_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/scripted_console.h"

namespace {

namespace fs = std::filesystem;

struct NameCase {
  // A std::string built with an explicit length can carry a zero byte, as the "a\0b" case does; a
  // plain literal would end there.
  std::string entry;
  std::string status;     // FILE_STATUS as shown, after CheckFileName and MapListingEntry
  std::string name_work;  // NAME_WORK after them
};

std::string Illegal(const std::string& c) {
  return "*** ILLEGAL '" + c + "' IN PATH/FILENAME ***";
}

// The texts are written out here rather than taken from the code under test, so a changed wording
// makes the tests fail.
const char* const kZeroLength = "*** ZERO LENGTH PATH/FILENAME ***";
const char* const kSpaceOrControl = "*** ILLEGAL SPACE OR CONTROL CHARACTER IN PATH/FILENAME ***";
const char* const kMisplacedPeriod = "*** ILLEGALLY PLACED '.' IN PATH/FILENAME ***";

TEST(CheckFileNameTest, EntriesAndWhatTheCheckMakesOfThem) {
  // The third column follows the status: capitals after OK, the trimmed entry in its typed case
  // after a refusal, and that entry with a pattern appended after WILDCARD.
  const std::vector<NameCase> cases = {
      // The worked examples.
      {"c:\\data\\survey.dat", "OK", "C:\\DATA\\SURVEY.DAT"},
      {"a:..\\setup", "OK", "A:..\\SETUP"},
      {"*.sps", "OK", "*.SPS"},
      {"1:setup", "*** ILLEGAL DRIVE NAME ***", "1:setup"},
      {"data:setup", "*** ILLEGALLY PLACED ':' ***", "data:setup"},
      {"longname9", "*** PATH/FILENAME TOO LONG ***", "longname9"},
      {"abcdefghi.tx", kMisplacedPeriod, "abcdefghi.tx"},
      {"name.text", "*** TOO LONG EXTENSION IN PATH/FILENAME ***", "name.text"},
      {"my file", kSpaceOrControl, "my file"},
      {"dir*\\x.sps", Illegal("*"), "dir*\\x.sps"},
      {"c:\\data\\", "WILDCARD", "c:\\data\\*.*"},
      {"", "WILDCARD", "*.*"},
      // Blanks around the entry; lengths at their limits.
      {"   setup.sps  ", "OK", "SETUP.SPS"},
      {"abcdefgh", "OK", "ABCDEFGH"},
      {"abcdefgh.txt", "OK", "ABCDEFGH.TXT"},
      {"abcdefgh.t", "OK", "ABCDEFGH.T"},   // the period in column 9
      {"abcdefghi.t", kMisplacedPeriod, "abcdefghi.t"},  // in column 10
      {"abcd.text", "*** TOO LONG EXTENSION IN PATH/FILENAME ***", "abcd.text"},
      {"abcdefghijklm", "*** TOO LONG PATH/FILENAME ***", "abcdefghijklm"},
      {"abcdefghi", "*** PATH/FILENAME TOO LONG ***", "abcdefghi"},
      {"name.", "OK", "NAME."},
      {".profile", kMisplacedPeriod, ".profile"},
      {"a.b.c", "*** TOO MANY PERIODS IN PATH/FILENAME ***", "a.b.c"},
      // Drive letters and colons.
      {"C:x", "OK", "C:X"},
      {"c:x", "OK", "C:X"},
      {"c:x:y", Illegal(":"), "c:x:y"},
      {":x", "*** ILLEGALLY PLACED ':' ***", ":x"},
      {"a:", "WILDCARD", "a:*.*"},
      // Directory components: "." and ".." stay, others are checked.
      {"\\dir\\.\\..\\x", "OK", "\\DIR\\.\\..\\X"},
      {"sub.d\\file.e", "OK", "SUB.D\\FILE.E"},
      {"toolongdir\\x", "*** PATH/FILENAME TOO LONG ***", "toolongdir\\x"},
      {"a?\\x", Illegal("?"), "a?\\x"},
      {"x?.s*", "OK", "X?.S*"},
      {"\\", "WILDCARD", "\\*.*"},
      {".", "WILDCARD", ".\\*.*"},
      {"..", "WILDCARD", "..\\*.*"},
      {"c:\\data\\..", "WILDCARD", "c:\\data\\..\\*.*"},
      // An empty directory component is refused before the last one is reached.
      {"dir\\\\x", kZeroLength, "dir\\\\x"},
      // The illegal characters, in the order they are tested.
      {"a+b=c", Illegal("+"), "a+b=c"},
      {"a=b[", Illegal("="), "a=b["},
      {"a[b", Illegal("["), "a[b"},
      {"a]b", Illegal("]"), "a]b"},
      {"a;b", Illegal(";"), "a;b"},
      {"a\"b", Illegal("\""), "a\"b"},
      {"a/b", Illegal("/"), "a/b"},
      {"a,b", Illegal(","), "a,b"},
      {"a|b", Illegal("|"), "a|b"},
      {"a<b", Illegal("<"), "a<b"},
      {"a>b*", Illegal(">"), "a>b*"},
      // The character scan: control characters, and codes above 122.
      {"ab\tcd", kSpaceOrControl, "ab\tcd"},
      {std::string("a\0b", 3), kSpaceOrControl, std::string("a\0b", 3)},
      {"~a{}", "OK", "~A{}"},
      {"\xe9t\xe9.d\xf6", "OK", "\xe9T\xe9.D\xf6"},
  };
  for (const NameCase& c : cases) {
    // A new state for each case keeps NAME_PART and NAME_LAST_CHECKED of one entry from affecting
    // the next.
    ConversionState s;
    s.dialogue.NAME_WORK = c.entry;
    CheckFileName(s.dialogue);
    MapListingEntry(s.dialogue);
    EXPECT_EQ(c.status, FileStatusText(s.dialogue)) << "entry [" << c.entry << "]";
    EXPECT_EQ(c.name_work, s.dialogue.NAME_WORK) << "entry [" << c.entry << "]";
  }
}

TEST(CheckFileNameTest, LastComponentAndPartialCapitals) {
  ConversionState s;
  s.dialogue.NAME_WORK = "c:\\data\\survey.dat";
  CheckFileName(s.dialogue);
  EXPECT_EQ("SURVEY.DAT", s.dialogue.NAME_PART);

  // The letters before a control character are capitalised in the part;
  // the entry itself keeps its case.
  s.dialogue.NAME_WORK = "ab\x01" "cd";
  CheckFileName(s.dialogue);
  EXPECT_EQ(kSpaceOrControl, FileStatusText(s.dialogue));
  // The literal is in two pieces because a hex escape takes in every hex digit that follows, and
  // 'c' and 'd' are hex digits.
  EXPECT_EQ("AB\x01" "cd", s.dialogue.NAME_PART);
  EXPECT_EQ("ab\x01" "cd", s.dialogue.NAME_WORK);
}

// Checks ".\" repeated `repeats` times and then "x"; returns the seconds
// taken, the fastest of three runs.
double SecondsToCheckDots(int repeats) {
  std::string dots;
  // "." components pass without a component check, so nearly all the measured work is the
  // splitting and joining of the path.
  for (int i = 0; i < repeats; ++i) dots += ".\\";
  // Larger than any real run, so the first measurement replaces it. Taking the fastest run
  // discards delays caused by other processes.
  double fastest = 1e9;
  for (int run = 0; run < 3; ++run) {
    ConversionState s;
    // Each run needs the entry set anew, since a successful check rewrites NAME_WORK. This happens
    // before the clock starts and is not measured.
    s.dialogue.NAME_WORK = dots + "x";
    auto start = std::chrono::steady_clock::now();
    CheckFileName(s.dialogue);
    fastest = std::min(fastest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    EXPECT_EQ("OK", FileStatusText(s.dialogue));
    // EXPECT_EQ would print both strings on a failure, and with 200,000 repeats each has 400,001
    // characters; the plain comparison keeps the report short.
    EXPECT_TRUE(s.dialogue.NAME_WORK == dots + "X") << "the name is kept whole";
  }
  return fastest;
}

TEST(CheckFileNameTest, VeryManyComponentsInLinearTime) {
  // Four times the components, four times the time (not sixteen); the
  // allowance covers a noisy machine and the clock's grain.
  double quarter = SecondsToCheckDots(50000);
  double whole = SecondsToCheckDots(200000);
  // The factor 8 lies between linear growth (4) and quadratic growth (16). With 0.002 s for the
  // quarter the limit is 0.021 s: linear time would need about 0.008 s, quadratic about 0.032 s.
  EXPECT_LT(whole, 8 * quarter + 0.005) << quarter << " s for 50,000 components";

  // A check that stops in a directory component names its fault and keeps
  // the entry as typed.
  ConversionState s;
  // "a" passes, "." and ".." are skipped, and "a b" stops the check at its blank. The capital "A"
  // had gone only into the local path, so NAME_WORK is unchanged.
  s.dialogue.NAME_WORK = "a\\.\\..\\a b\\x";
  CheckFileName(s.dialogue);
  EXPECT_EQ(kSpaceOrControl, FileStatusText(s.dialogue));
  EXPECT_EQ("a\\.\\..\\a b\\x", s.dialogue.NAME_WORK);
}

TEST(CheckNamePartTest, WildcardsOnlyWhereAllowed) {
  ConversionState s;
  s.dialogue.NAME_PART = "a*";
  CheckNamePart(s.dialogue, false);
  EXPECT_EQ(Illegal("*"), FileStatusText(s.dialogue));
  // Set again so that the second call does not depend on what the refused one left in the part.
  s.dialogue.NAME_PART = "a*";
  CheckNamePart(s.dialogue, true);
  EXPECT_EQ("OK", FileStatusText(s.dialogue));
  EXPECT_EQ("A*", s.dialogue.NAME_PART);
}

TEST(MapListingEntryTest, RefusedDriveKeepsItsMessage) {
  // A refused drive in the very first entry leaves NAME_PART empty; the
  // message is shown, no listing is made.
  ConversionState s;
  // The colon is in the right place but '1' is no letter, so the check returns before it touches
  // NAME_PART. Without NAME_LAST_CHECKED the empty part would be taken for a directory and "1:"
  // would become "1:*.*".
  s.dialogue.NAME_WORK = "1:";
  CheckFileName(s.dialogue);
  MapListingEntry(s.dialogue);
  EXPECT_EQ("*** ILLEGAL DRIVE NAME ***", FileStatusText(s.dialogue));
  EXPECT_EQ("1:", s.dialogue.NAME_WORK);
}

TEST(ReportOpenErrorTest, NamedAndGenericMessages) {
  // Plain numbers instead of the kDos constants, so a constant with a wrong value is caught. 75
  // and 57 have no message of their own and take the default branch, which shows the number.
  const std::vector<std::pair<int, std::string>> cases = {
      {53, "*** FILE NOT FOUND ***"},
      {64, "*** BAD FILE NAME ***"},
      {76, "*** PATH NOT FOUND ***"},
      {75, "*** ERROR NUMBER 75 ***"},
      {57, "*** ERROR NUMBER 57 ***"},
  };
  for (const auto& [number, message] : cases) {
    ConversionState s;
    ReportOpenError(s.dialogue, number);
    EXPECT_EQ(message, FileStatusText(s.dialogue)) << number;
  }
}

// Gives each listing test its own directory with two files and a subdirectory, and a state wired
// to a recording console. GoogleTest builds a new fixture for every test, so transcripts and
// statuses do not carry over between tests.
class ListDirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name is part of the path, so tests of this fixture running at the same time in
    // separate processes do not disturb each other's files.
    dir_ = fs::path(::testing::TempDir()) /
           ("list-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Clears what an interrupted earlier run may have left; remove_all accepts a path that does
    // not exist.
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "sub");
    // The temporary stream closes at the end of the statement, so the file is complete before
    // anything lists the directory.
    std::ofstream(dir_ / "survey.sps") << "RUN NAME       X\n";
    std::ofstream(dir_ / "notes") << "x";
    s_.console = &console_;
    s_.scratch_dir = dir_.string();
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs an entry through the check, the mapping and the listing.
  void Enter(const std::string& entry) {
    // The state and the console persist across calls within a test, so a second entry adds its
    // rows to the same transcript.
    s_.dialogue.NAME_WORK = entry;
    CheckFileName(s_.dialogue);
    MapListingEntry(s_.dialogue);
    ListDirectory(s_);
  }

  fs::path dir_;
  // Declared before s_, which holds a pointer to it: members are destroyed in reverse order, so
  // the console outlives the state.
  ScriptedConsole console_;
  ConversionState s_;
};

TEST_F(ListDirectoryTest, MatchingEntriesAreListed) {
  Enter("*.SPS");
  EXPECT_EQ("WILDCARD", FileStatusText(s_.dialogue));
  const std::string& screen = console_.Transcript();
  // The pattern is in capitals and the host file in small letters: matching ignores case, and the
  // row shows the host's spelling.
  EXPECT_NE(std::string::npos, screen.find("survey.sps")) << screen;
  EXPECT_EQ(std::string::npos, screen.find("notes")) << screen;
  EXPECT_NE(std::string::npos, screen.find(" Bytes free\n")) << screen;
}

TEST_F(ListDirectoryTest, EmptyEntryListsEverythingWithDirectoriesMarked) {
  // The empty entry is first refused as zero length, then mapped to "*.*", which also matches
  // "notes" although it has no period.
  Enter("");
  EXPECT_EQ("WILDCARD", FileStatusText(s_.dialogue));
  const std::string& screen = console_.Transcript();
  EXPECT_NE(std::string::npos, screen.find("notes")) << screen;
  EXPECT_NE(std::string::npos, screen.find("sub <DIR>")) << screen;
  EXPECT_NE(std::string::npos, screen.find("survey.sps")) << screen;
}

TEST_F(ListDirectoryTest, NoMatchOrNoDirectoryShowsNoFiles) {
  Enter("*.XYZ");
  EXPECT_EQ("WILDCARD", FileStatusText(s_.dialogue));
  Enter("nodir\\*.*");
  EXPECT_EQ("WILDCARD", FileStatusText(s_.dialogue));
  // Comparing the whole transcript also shows that a failed listing prints no other row, such as
  // the one with the free bytes. The pattern comes from NAME_WORK, hence the capitals in NODIR.
  EXPECT_EQ("No files *.XYZ\nNo files NODIR\\*.*\n", console_.Transcript());
}

TEST_F(ListDirectoryTest, ControlCharactersInNamesAreShownAsDots) {
  // One name for each kind of byte to be masked: an escape sequence, a line end, code 127, and
  // 0x9b from the control range 128 to 159.
  for (const char* name : {"\x1b[2Jwipe", "new\nrow", "del\x7f", "csi\x9b" "x"}) std::ofstream(dir_ / name) << "x";
  Enter("*.*");
  Enter("*.\x9b");  // passes the check, matches nothing
  const std::string& screen = console_.Transcript();
  // The last text covers the "No files" row, which repeats the typed pattern and goes through the
  // same masking: the byte after the period comes out as a second period.
  for (const char* shown : {".[2Jwipe", "new.row", "del.", "csi.x", "\nNo files *..\n"}) {
    EXPECT_NE(std::string::npos, screen.find(shown)) << shown << " in " << screen;
  }
  // Scans the whole transcript, so a control byte outside the expected texts is found too. The
  // line end is exempt because it closes each row.
  for (char c : screen) {
    unsigned char code = static_cast<unsigned char>(c);
    EXPECT_FALSE((code < 32 && c != '\n') || (code >= 127 && code <= 159)) << "code " << int(code) << " shown";
  }
}

TEST_F(ListDirectoryTest, NameWithoutWildcardIsNotListed) {
  // NAME_PART becomes "SURVEY.SPS", with no wildcard in it, so ListDirectory returns before it
  // changes the status or writes a row.
  Enter("survey.sps");
  EXPECT_EQ("OK", FileStatusText(s_.dialogue));
  EXPECT_EQ("", console_.Transcript());
}

TEST(ShowDirectoryHintTest, HintLine) {
  ScriptedConsole console;
  ConversionState s;
  // The hint needs nothing from the state but its console.
  s.console = &console;
  ShowDirectoryHint(s);
  EXPECT_EQ("=== Enter [drive:][path\\][wildcard] for directory or\n", console.Transcript());
}

}  // namespace
