#include "platform/terminal_console.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

using std::chrono::milliseconds;

// A pseudo-terminal: the program's side (slave) and the typist's (master).
struct Pty {
  Pty() {
    master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0) {
      slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    }
  }
  ~Pty() {
    if (slave >= 0) ::close(slave);
    if (master >= 0) ::close(master);
  }
  // What the terminal has shown so far.
  std::string Drain() const {
    std::string text;
    char buf[512];
    while (::poll(std::array<pollfd, 1>{{{master, POLLIN, 0}}}.data(), 1, 100) > 0) {
      ssize_t n = ::read(master, buf, sizeof buf);
      if (n <= 0) break;
      text.append(buf, static_cast<std::size_t>(n));
    }
    return text;
  }
  void Type(const std::string& keys) const { ASSERT_EQ(static_cast<ssize_t>(keys.size()), ::write(master, keys.data(), keys.size())); }
  tcflag_t LocalModes() const {
    termios t;
    ::tcgetattr(slave, &t);
    return t.c_lflag;
  }
  // Waits until the program has switched echo on or off.
  bool WaitForEcho(bool on) const {
    for (int i = 0; i < 400; ++i) {
      if (((LocalModes() & ECHO) != 0) == on) return true;
      std::this_thread::sleep_for(milliseconds(5));
    }
    return false;
  }

  int master = -1;
  int slave = -1;
};

std::string FileText(std::FILE* f) {
  std::string text;
  std::rewind(f);
  for (int c; (c = std::fgetc(f)) != EOF;) text.push_back(static_cast<char>(c));
  return text;
}

// waitpid with a deadline: a child that neither stops nor ends within ten
// seconds is killed, and -1 returned, so that a test fails instead of hanging.
pid_t WaitWithin(pid_t child, int* status, int options) {
  for (int i = 0; i < 2000; ++i) {
    pid_t got = ::waitpid(child, status, options | WNOHANG);
    if (got != 0) return got;
    std::this_thread::sleep_for(milliseconds(5));
  }
  ::kill(child, SIGKILL);
  ::waitpid(child, status, 0);
  return -1;
}

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(TerminalConsoleTest, ProgressRowRedrawnAtMostEvery50msAndAtTheEnd) {
  std::FILE* screen = std::tmpfile();
  ASSERT_NE(nullptr, screen);
  std::chrono::steady_clock::time_point now{};
  auto console = MakeTerminalConsole(-1, ::fileno(screen), [&] { return now; });
  // One second of conversion: 10000 lines, 0.1 ms each.
  for (int i = 1; i <= 10000; ++i) {
    console->ShowLineNumber(i);
    console->ShowCommandName(i % 2 ? "COMPUTE        " : "IF");
    console->ShowLinesWritten(i / 2);
    now += std::chrono::microseconds(100);
  }
  std::size_t drawn_while_running = 0;
  {
    console->ShowLineNumber(10001);  // within 50 ms of the latest drawing
    console->ShowCommandName("COMPUTE        ");
    console->FinishProgressRow();
    std::string text = FileText(screen);
    drawn_while_running = Count(text, "=== Processing line") - 1;
  }
  console.reset();
  std::string text = FileText(screen);
  std::fclose(screen);

  EXPECT_LE(drawn_while_running, 21u) << "more often than every 50 ms";
  EXPECT_GE(drawn_while_running, 15u) << "the row falls behind";
  EXPECT_EQ(text.find("=== Processing line"), text.find("\r=== Processing line 1\x1b[K") + 1)
      << "the first item is drawn at once";
  std::string last = "\r=== Processing line 10001 " + std::string(6, ' ') + "COMPUTE" + std::string(15, ' ') +
                     " 5000 lines written.\x1b[K";
  std::size_t last_at = text.find(last);
  EXPECT_NE(std::string::npos, last_at) << "the final values are drawn";
  EXPECT_EQ(std::string::npos, text.substr(0, last_at).find('\n')) << "the row is redrawn in place";
}

TEST(TerminalConsoleTest, KeysWithoutEchoLinesWithEchoModesGivenBack) {
  Pty pty;
  ASSERT_GE(pty.slave, 0);
  termios original;
  ASSERT_EQ(0, ::tcgetattr(pty.slave, &original));
  original.c_lflag &= static_cast<tcflag_t>(~ECHO);  // a user who had switched echo off
  ASSERT_EQ(0, ::tcsetattr(pty.slave, TCSANOW, &original));

  std::FILE* screen = std::tmpfile();
  auto console = MakeTerminalConsole(pty.slave, ::fileno(screen));
  EXPECT_NE(0u, pty.LocalModes() & ECHO) << "lines are read with echo";

  struct KeyCase {
    std::string typed, key;
  };
  for (const KeyCase& c : {KeyCase{"x", "x"}, KeyCase{"\r", "\r"}, KeyCase{"\x1b[A", "\x1b[A"}, KeyCase{"\x04", ""}}) {
    std::thread typist([&] {
      if (pty.WaitForEcho(false)) pty.Type(c.typed);
    });
    std::string key;
    bool got = console->ReadKey(key);
    typist.join();
    EXPECT_EQ(!c.key.empty(), got) << "typed [" << c.typed << "]";
    if (got) {
      EXPECT_EQ(c.key, key) << "typed [" << c.typed << "]";
    }
  }
  EXPECT_EQ("", pty.Drain()) << "keys are not echoed";

  pty.Type("survey.sps\n");
  std::string line;
  ASSERT_TRUE(console->ReadLine(line));
  EXPECT_EQ("survey.sps", line);
  EXPECT_NE(std::string::npos, pty.Drain().find("survey.sps")) << "a line is echoed";

  console->Restore();
  EXPECT_EQ(original.c_lflag, pty.LocalModes());
  std::string text = FileText(screen);
  std::fclose(screen);
  EXPECT_EQ("\x1b[0m\x1b[?25h", text.substr(text.size() - 10)) << "colours and cursor given back";
}

// A child process that sets the colours on the pty and waits there for a
// key without echo; it ends with status 0 when the key is "x".
pid_t StartKeyQuestion(const Pty& pty) {
  pid_t child = ::fork();
  if (child != 0) return child;
  // A group of its own, whose parent (this test) sits in another group of
  // the session: a stop signal is never discarded as one sent to an
  // orphaned group would be, however the tests were started.
  ::setpgid(0, 0);
  const rlimit no_core = {0, 0};  // SIGQUIT would leave a core file
  ::setrlimit(RLIMIT_CORE, &no_core);
  auto console = MakeTerminalConsole(pty.slave, pty.slave);
  console->SetColours(7, 1);
  std::string key;
  bool got = console->ReadKey(key);
  console->Restore();
  std::_Exit(got && key == "x" ? 0 : 1);
}

TEST(TerminalConsoleTest, SignalsGiveTheTerminalBackAndEndWithTheirStatus) {
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    Pty pty;
    ASSERT_GE(pty.slave, 0);
    tcflag_t original = pty.LocalModes();
    pid_t child = StartKeyQuestion(pty);
    ASSERT_GE(child, 0);
    bool waiting = pty.WaitForEcho(false);
    ::kill(child, signal_number);
    int status = 0;
    ASSERT_EQ(child, WaitWithin(child, &status, 0));
    EXPECT_TRUE(waiting) << "the program never waited for a key";
    ASSERT_TRUE(WIFSIGNALED(status)) << "signal " << signal_number;
    EXPECT_EQ(signal_number, WTERMSIG(status));
    EXPECT_EQ(original, pty.LocalModes()) << "signal " << signal_number;
    std::string shown = pty.Drain();
    EXPECT_NE(std::string::npos, shown.find("\x1b[37;44m")) << shown;
    EXPECT_NE(std::string::npos, shown.find("\x1b[0m", shown.find("\x1b[37;44m"))) << shown;
  }
}

// Ctrl-Z at a key: the shell gets the terminal as it was, and the program,
// when continued, waits for the key without echo again.
TEST(TerminalConsoleTest, StopGivesTheTerminalBackAndContinueTakesItAgain) {
  Pty pty;
  ASSERT_GE(pty.slave, 0);
  tcflag_t original = pty.LocalModes();
  pid_t child = StartKeyQuestion(pty);
  ASSERT_GE(child, 0);
  ASSERT_TRUE(pty.WaitForEcho(false)) << "the program never waited for a key";
  pty.Drain();
  ::kill(child, SIGTSTP);
  int status = 0;
  ASSERT_EQ(child, WaitWithin(child, &status, WUNTRACED)) << "the program never stopped";
  ASSERT_TRUE(WIFSTOPPED(status));
  EXPECT_EQ(original, pty.LocalModes()) << "the terminal of a stopped program";
  EXPECT_NE(std::string::npos, pty.Drain().find("\x1b[0m")) << "colours given back";

  ::kill(child, SIGCONT);
  EXPECT_TRUE(pty.WaitForEcho(false)) << "keys are echoed after the program was continued";
  EXPECT_NE(std::string::npos, pty.Drain().find("\x1b[37;44m")) << "colours set again";
  pty.Type("x");
  ASSERT_EQ(child, WaitWithin(child, &status, 0));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(0, WEXITSTATUS(status)) << "the key after the stop";
  EXPECT_EQ(original, pty.LocalModes());
}

// The blanks answer echoed behind the 73 columns of its prompt may wrap;
// "sysmis" still goes into column 74 of the prompt's row.
TEST(TerminalConsoleTest, TextBehindAWrappedAnswerGoesToThePromptsRow) {
  struct Case {
    unsigned short width;  // of the screen; 0: a screen that does not tell
    std::size_t blanks;
    int rows_up;
  };
  for (const Case& c : {Case{0, 0, 1}, Case{0, 7, 1}, Case{0, 8, 2}, Case{0, 100, 3}, Case{80, 8, 2},
                        Case{100, 20, 1}, Case{100, 28, 2}}) {
    Pty pty;
    ASSERT_GE(pty.slave, 0);
    winsize size = {};
    size.ws_row = 24;
    size.ws_col = c.width;
    ASSERT_EQ(0, ::ioctl(pty.slave, TIOCSWINSZ, &size));
    std::FILE* screen = std::tmpfile();
    auto console = MakeTerminalConsole(pty.slave, c.width == 0 ? ::fileno(screen) : pty.slave);
    console->Write(std::string(73, 'p'));
    int prompt_row = console->CurrentRow();
    pty.Type(std::string(c.blanks, ' ') + "\n");
    std::string line;
    ASSERT_TRUE(console->ReadLine(line));
    console->WriteAt(prompt_row, 74, "sysmis");
    console->Restore();
    std::string shown = c.width == 0 ? FileText(screen) : pty.Drain();
    std::fclose(screen);
    EXPECT_NE(std::string::npos, shown.find("\x1b[" + std::to_string(c.rows_up) + "A\x1b[74Gsysmis"))
        << c.blanks << " blanks on a screen " << c.width << " wide";
  }
}

}  // namespace
