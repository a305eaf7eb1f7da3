// The batch's lists through the real binary: the worklist and the report
// behind a setup that blocks, their fields, their names, and their files.
#include "batch_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "test_files.h"

namespace {

using namespace batch_testing;

// A setup of `lines` continuation lines without a command: as many syntax
// errors, items of the worklist.
std::string ErrorLines(int lines) {
  std::string setup;
  // Fifteen blanks leave the command columns empty, which makes the line a continuation.
  for (int i = 0; i < lines; ++i) setup += "               X = 1\n";
  return setup;
}

// Few descriptors for the child, before the program.
void FewDescriptors() {
  // Soft and hard limit are both 64, well below the 120 setups that wait, so one descriptor kept
  // for each would run out.
  const rlimit limit = {64, 64};
  ::setrlimit(RLIMIT_NOFILE, &limit);
}

// Rows come out in the order of the setups, so while first.sps blocks, the rows of all the others
// have to be kept somewhere.
TEST_F(BatchTest, SetupsWaitingBehindOneThatBlocksHoldNeitherDescriptorsNorMemoryForTheirRows) {
  // Each waiting setup has rows past what one setup keeps in memory, and
  // all of them together more than the run keeps in memory.
  constexpr int kSetups = 120, kItems = 1100;
  // Opening a FIFO to read blocks until a writer opens it, which holds this setup for as long as
  // the test likes.
  ASSERT_EQ(0, ::mkfifo((dir_ / "first.sps").c_str(), 0644));
  const std::string errors = ErrorLines(kItems);
  // Numbers from 1000 all have four digits, so order by name is order by number, as the row check
  // below expects.
  for (int i = 0; i < kSetups; ++i) Make("tree/s" + std::to_string(1000 + i) + ".sps", errors);
  // With two jobs, one is stuck on the FIFO and the other converts the whole tree.
  const pid_t pid = StartWith({"-j", "2", "-O", "out", "--worklist=todo.csv", "first.sps", "tree"},
                              {.before = FewDescriptors});
  // Every setup behind the first is converted while it waits for a writer.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  auto all_there = [&] {
    for (int i = 0; i < kSetups; ++i) {
      if (!fs::exists(dir_ / ("out/S" + std::to_string(1000 + i) + ".SPX"))) return false;
    }
    return true;
  };
  while (!all_there() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  {
    // The stream closes at the end of this block, which gives the blocked job its end of file.
    std::ofstream fifo(dir_ / "first.sps", std::ios::binary);
    fifo << ErrorLines(1);
  }
  EXPECT_EQ(1, WaitAtMost(pid, 120)) << Err();
  EXPECT_EQ("", Err());
  EXPECT_TRUE(Leftovers().empty());
  const std::vector<std::vector<std::string>> rows = CsvRows(ReadAll(dir_ / "todo.csv"));
  // The header, one row for first.sps and 120 * 1100 rows for the tree make 132002.
  ASSERT_EQ(1u + 1 + kSetups * kItems, rows.size());
  EXPECT_EQ("first.sps", rows[1][0]) << "the setup that blocked comes first";
  for (int i = 0; i < kSetups; ++i) {
    for (int k = 0; k < kItems; ++k) {
      // Two rows come before the tree's, so setup 1 with k = 0 is at 2 + 1100 = 1102.
      const std::vector<std::string>& row = rows[2 + static_cast<std::size_t>(i) * kItems + k];
      const std::vector<std::string> want = {"tree/s" + std::to_string(1000 + i) + ".sps",
                                             "out/S" + std::to_string(1000 + i) + ".SPX",
                                             std::to_string(k + 1),
                                             std::to_string(4 + 3 * k),
                                             "syntax-error",
                                             "E03",
                                             "continuation line w/o command *** NOT HANDLED"};
      // The first difference ends the test, since one missing row would shift every later one and
      // report them all.
      if (row != want) {
        ADD_FAILURE() << "setup " << i << " row " << k << ": " << ::testing::PrintToString(row);
        return;
      }
    }
  }
}

// A field that begins with =, +, - or @ gets an apostrophe in front. One that begins with an
// apostrophe gets another, so the name '=q cannot be taken for an escaped =q. An equals sign
// further in, as in a=1, changes nothing.
TEST_F(BatchTest, NoFieldOfTheWorklistReadsAsAFormula) {
  Make("=HYPERLINK(\"http://x\",\"y\")/a.sps", kSurvey);
  Make("+1/a.sps", kSurvey);
  Make("@x/a.sps", kSurvey);
  Make("-/a.sps", kSurvey);
  Make("'=q/a.sps", kSurvey);
  Make("a=1/a.sps", kSurvey);
  // The -- ends the options, so that -/a.sps is taken as a name.
  ASSERT_EQ(0, Run({"--worklist=w.csv", "--", "=HYPERLINK(\"http://x\",\"y\")", "+1", "@x", "-/a.sps", "'=q", "a=1"}))
      << Err();
  const std::string worklist = ReadAll(dir_ / "w.csv");
  // The setup of each row, in order, once for each run of rows.
  std::vector<std::string> setups;
  for (const auto& row : CsvRows(worklist)) {
    // Only neighbouring rows are merged, so a setup whose rows were split by another's would
    // appear twice and fail the comparison.
    if (setups.empty() || setups.back() != row[0]) setups.push_back(row[0]);
  }
  EXPECT_EQ((std::vector<std::string>{"setup", "'=HYPERLINK(\"http://x\",\"y\")/a.sps", "'+1/a.sps", "'@x/a.sps",
                                      "'-/a.sps", "''=q/a.sps", "a=1/a.sps"}),
            setups);
  // CsvRows takes the quoting off, so this looks at the raw text, where inner quotes are doubled
  // and the apostrophe follows the opening quote.
  EXPECT_NE(std::string::npos, worklist.find("\r\n\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")/a.sps\",\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")/A.SPX\",2,"))
      << "the apostrophe inside the quotes";
}

// A umask for the child, before the program.
void Umask027() { ::umask(027); }

TEST_F(BatchTest, ListsAreWrittenUnderATemporaryNameAndAFailedStartOrWriteKeepsTheOldOnes) {
  Make("a.sps", kSurvey);
  const std::string kOld = "the last run's list\n";
  struct Case {
    std::vector<std::string> args;
    const char* kept;     // the list that must stay as it was
    const char* message;  // the first line on standard error
  };
  // In each case the list to be kept can be written, and something else the run needs at its start
  // cannot be made.
  const Case cases[] = {
      {{"--report=run.json", "--worklist=/nonexistent/w.csv", "a.sps"}, "run.json",
       "korvanel: cannot create worklist /nonexistent/w.csv: No such file or directory"},
      {{"--worklist=w.csv", "--report=nodir/run.json", "a.sps"}, "w.csv",
       "korvanel: cannot create report nodir/run.json: No such file or directory"},
      {{"--report=run.json", "--scratch-dir=nowhere", "a.sps"}, "run.json",
       "korvanel: cannot make scratch directories under nowhere: No such file or directory"},
  };
  for (const Case& c : cases) {
    Make("run.json", kOld);
    Make("w.csv", kOld);
    // The second argument labels the case, because the first is the same in two of them.
    EXPECT_EQ(2, Run(c.args)) << c.args[1];
    EXPECT_EQ(kOld, ReadAll(dir_ / c.kept)) << c.args[1];
    EXPECT_EQ(c.message, Lines(Err()).at(0)) << c.args[1];
    EXPECT_FALSE(fs::exists(dir_ / "A.SPX")) << c.args[1];
    EXPECT_TRUE(Leftovers().empty()) << c.args[1];
  }

  // A write that fails gives the list up: the old one stays.
  for (int i = 0; i < 400; ++i) Make("many/s" + std::to_string(1000 + i) + ".sps", kSurvey);
  Make("run.json", kOld);
  // An ignored signal stays ignored in the program, so passing the limit makes the write fail with
  // "File too large" instead of ending the process.
  auto small_files = [] {
    ::signal(SIGXFSZ, SIG_IGN);
    // This is 65536 bytes for each file: the report on 400 setups passes it, while their small
    // outputs do not.
    const rlimit limit = {1 << 16, 1 << 16};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  };
  EXPECT_EQ(2, WaitAtMost(StartWith({"-q", "-O", "out", "--report=run.json", "many"}, {.before = small_files}), 120));
  EXPECT_EQ(kOld, ReadAll(dir_ / "run.json"));
  EXPECT_EQ("korvanel: cannot write run.json: File too large", Lines(Err()).at(0));
  EXPECT_TRUE(Leftovers().empty());
  fs::remove_all(dir_ / "out");

  // A whole list replaces the old one and keeps its mode (a private report
  // stays private); a new one has the mode of a new file; a link keeps
  // leading to it.
  fs::permissions(dir_ / "run.json", fs::perms::owner_read | fs::perms::owner_write);
  fs::create_directory(dir_ / "lists");
  // The link's target does not exist yet, so the run has to create the file where the link leads.
  fs::create_symlink("lists/real.csv", dir_ / "link.csv");
  // The failed starts above left no A.SPX, so this run needs no --existing option.
  EXPECT_EQ(0, WaitAtMost(StartWith({"--report=run.json", "--worklist=link.csv", "a.sps"}, {.before = Umask027}), 60))
      << Err();
  EXPECT_EQ("converted", Report("run.json")["setups"][0]["status"]);
  struct stat st;
  ASSERT_EQ(0, ::stat((dir_ / "run.json").c_str(), &st));
  EXPECT_EQ(0600u, st.st_mode & 07777);
  ASSERT_EQ(0, ::stat((dir_ / "lists/real.csv").c_str(), &st));
  // A new file asks for 0666, and the umask 027 leaves 0640. The report above keeps its 0600,
  // which the umask has no part in.
  EXPECT_EQ(0640u, st.st_mode & 07777);
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.csv"));
  EXPECT_EQ("setup", CsvRows(ReadAll(dir_ / "lists/real.csv")).at(0).at(0));
  EXPECT_TRUE(Leftovers().empty());
}

TEST_F(BatchTest, AReportThatIsAFifoOrTheStandardOutputIsWrittenThrough) {
  Make("a.sps", kSurvey);
  ASSERT_EQ(0, ::mkfifo((dir_ / "r.fifo").c_str(), 0644));
  std::string got;
  // Each end of a FIFO waits for the other to open, so the reading needs a thread of its own while
  // this one waits for the program.
  std::thread reader([&] { got = ReadAll(dir_ / "r.fifo"); });
  const int status = WaitAtMost(Start({"--report=r.fifo", "a.sps"}), 60);
  // The join comes before got is used, as the thread writes to it until then.
  reader.join();
  EXPECT_EQ(0, status) << Err();
  EXPECT_EQ("converted", json::parse(got)["setups"][0]["status"]);
  struct stat st;
  // lstat looks at the name itself: a report renamed into place would have left a regular file
  // here.
  ASSERT_EQ(0, ::lstat((dir_ / "r.fifo").c_str(), &st));
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_TRUE(Leftovers().empty());

  // Standard output in a regular file: the report is all it holds, the
  // screen's lines going to standard error instead.
  Make("b.sps", kSurvey);
  // A.SPX is there from the first run, so without overwrite a.sps would fail.
  ASSERT_EQ(0, Run({"-v", "--existing=overwrite", "--report=/dev/stdout", "a.sps", "b.sps"})) << Err();
  EXPECT_EQ(2u, json::parse(Out())["setups"].size()) << Out();
  EXPECT_TRUE(Err().starts_with("a.sps -> A.SPX: ")) << Err();
  EXPECT_TRUE(fs::is_symlink("/dev/stdout"));
  EXPECT_TRUE(Leftovers().empty());
}

TEST_F(BatchTest, AnInterruptedRunStillRenamesItsReportIntoPlace) {
  Make("a.sps", kSurvey);
  ASSERT_EQ(0, ::mkfifo((dir_ / "b.sps").c_str(), 0644));
  Make("c.sps", kSurvey);
  Make("run.json", "the last run's report\n");
  // One job takes the setups in order: a.sps is converted, b.sps blocks as a FIFO without a
  // writer, and c.sps is not reached.
  const pid_t pid = Start({"-j", "1", "--report=run.json", "a.sps", "b.sps", "c.sps"});
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // A.SPX appearing shows that a.sps is done, so the signal comes while the run still has work
  // left.
  while (!fs::exists(dir_ / "A.SPX") && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ("the last run's report\n", ReadAll(dir_ / "run.json")) << "nothing reaches the name before the end";
  ::kill(pid, SIGTERM);
  // A run ended by a signal gives 128 plus its number, 143 for SIGTERM.
  EXPECT_EQ(128 + SIGTERM, WaitAtMost(pid, 60)) << Err();
  const json report = Report("run.json");
  ASSERT_EQ(3u, report["setups"].size());
  EXPECT_EQ("converted", report["setups"][0]["status"]);
  // b.sps was interrupted before it had an output, so it counts as not run, like c.sps.
  EXPECT_EQ("not-run", report["setups"][1]["status"]);
  EXPECT_EQ("not-run", report["setups"][2]["status"]);
  EXPECT_TRUE(Leftovers().empty());
}

TEST_F(BatchTest, NamesReadTheSameInTheReportTheWorklistAndOnTheScreenAndStayDistinct) {
  // The byte 0xFF, the character U+00FF, the text \xFF, a line feed.
  const std::vector<std::pair<std::string, std::string>> names = {
      {"d/\xff.sps", "d/\\xFF.sps"},
      {"d/\xc3\xbf.sps", "d/\xc3\xbf.sps"},
      {"d/\\xFF.sps", "d/\\\\xFF.sps"},
      {"d/a\nb.sps", "d/a\\x0Ab.sps"},
  };
  for (const auto& [name, text] : names) Make(name, kSurvey);
  ASSERT_EQ(0, Run({"-v", "-j", "1", "--report=r.json", "--worklist=w.csv", "d"})) << Err();
  const json report = Report("r.json");
  const std::vector<std::vector<std::string>> rows = CsvRows(ReadAll(dir_ / "w.csv"));
  const std::vector<std::string> screen = Lines(Out());
  std::set<std::string> seen;
  for (const auto& [name, text] : names) {
    bool in_report = false, in_worklist = false, on_screen = false;
    for (const json& s : report["setups"]) in_report |= s["input"] == text;
    for (const auto& row : rows) in_worklist |= row[0] == text;
    for (const std::string& line : screen) on_screen |= line.starts_with(text + " -> ");
    EXPECT_TRUE(in_report) << text;
    EXPECT_TRUE(in_worklist) << text;
    EXPECT_TRUE(on_screen) << text << "\n" << Out();
    seen.insert(text);
  }
  EXPECT_EQ(names.size(), seen.size());
  // Four setups and one more line make five; a raw line feed in a name would make six.
  EXPECT_EQ(names.size() + 1, screen.size()) << "no name breaks a line:\n" << Out();
}

// The locale for the child, before the program: UTF-8, or not.
void Utf8Locale() {
  ::unsetenv("LC_ALL");
  ::unsetenv("LC_CTYPE");
  ::setenv("LANG", "C.UTF-8", 1);
}
// LC_ALL and LC_CTYPE take precedence over LANG, so both are unset for LANG to count, here as in
// Utf8Locale.
void PlainLocale() {
  ::unsetenv("LC_ALL");
  ::unsetenv("LC_CTYPE");
  ::setenv("LANG", "C", 1);
}

TEST_F(BatchTest, ATerminalShowsValidUtf8AsItIsWhenTheLocaleSaysUtf8) {
  // The name has three characters of three bytes each, which become nine escapes in the plain
  // locale.
  static const char kName[] = "\xe2\x82\xac" "uro-\xe6\x97\xa5\xe6\x9c\xac.sps";
  Make(kName, kSurvey);
  auto shown = [&](void (*locale)()) {
    // The program's output goes to a pseudo-terminal, read from the master side. O_NOCTTY keeps it
    // from becoming the test's controlling terminal.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(master, 0);
    EXPECT_EQ(0, ::grantpt(master));
    EXPECT_EQ(0, ::unlockpt(master));
    const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    // The lambda runs twice on the same setup, so the second run has to overwrite the first one's
    // output.
    const pid_t pid = StartWith({"-v", "--existing=overwrite", kName}, {.output_fd = terminal, .before = locale});
    ::close(terminal);
    std::string text;
    char buffer[4096];
    // With the test's own copy of the terminal closed, read fails or returns 0 once the program
    // has ended, and either ends the loop. Reading before waiting keeps the program from blocking
    // on a full terminal.
    for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
    ::close(master);
    EXPECT_EQ(0, WaitAtMost(pid, 60)) << Err();
    return Lines(text).at(0);
  };
  const std::string utf8 = shown(Utf8Locale);
  EXPECT_TRUE(utf8.starts_with(std::string(kName) + " -> ")) << utf8;
  const std::string plain = shown(PlainLocale);
  EXPECT_TRUE(plain.starts_with("\\xE2\\x82\\xACuro-\\xE6\\x97\\xA5\\xE6\\x9C\\xAC.sps -> ")) << plain;
}

}  // namespace
