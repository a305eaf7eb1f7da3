#include "platform/screen_lines.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

// What `write` puts on a stream of the given kind.
template <typename Write>
std::string Written(bool terminal, bool colour, Write write) {
  std::FILE* f = std::tmpfile();
  write(ScreenLines(f, terminal, colour));
  std::string text(static_cast<std::size_t>(std::ftell(f)), '\0');
  std::rewind(f);
  text.resize(std::fread(text.data(), 1, text.size(), f));
  std::fclose(f);
  return text;
}

TEST(ScreenLines, ATerminalGetsColourAndSafeBytesAPipeTheBytesAsTheyAre) {
  auto line = [](const ScreenLines& s) { s.Line("a\x1b[2Jb.sps: failed", kRed); };
  EXPECT_EQ("\x1b[31ma.[2Jb.sps: failed\x1b[0m\n", Written(true, true, line));
  EXPECT_EQ("a.[2Jb.sps: failed\n", Written(true, false, line)) << "NO_COLOR";
  EXPECT_EQ("a\x1b[2Jb.sps: failed\n", Written(false, false, line));
  EXPECT_EQ("plain\n", Written(true, true, [](const ScreenLines& s) { s.Line("plain"); }));
}

TEST(ScreenLines, TheRowIsDrawnOnATerminalOnly) {
  auto rows = [](const ScreenLines& s) {
    s.Row("[##..] 2/4 setups");
    s.ClearRow();
  };
  EXPECT_EQ("\r[##..] 2/4 setups\x1b[K\r\x1b[K", Written(true, true, rows));
  EXPECT_EQ("", Written(false, false, rows));
}

// What ForStream's lines in red show on a terminal with NO_COLOR as given
// (nullptr: not set).
std::string ShownWithNoColour(const char* no_colour) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  EXPECT_GE(master, 0);
  EXPECT_EQ(0, ::grantpt(master));
  EXPECT_EQ(0, ::unlockpt(master));
  const int terminal = ::open(::ptsname(master), O_WRONLY | O_NOCTTY);
  std::FILE* f = ::fdopen(terminal, "w");
  const char* before = std::getenv("NO_COLOR");
  const std::string saved = before ? before : "";
  if (no_colour) {
    ::setenv("NO_COLOR", no_colour, 1);
  } else {
    ::unsetenv("NO_COLOR");
  }
  ScreenLines::ForStream(f).Line("failed", kRed);
  if (before) {
    ::setenv("NO_COLOR", saved.c_str(), 1);
  } else {
    ::unsetenv("NO_COLOR");
  }
  std::fclose(f);
  char shown[64];
  const ssize_t n = ::read(master, shown, sizeof shown);
  ::close(master);
  return std::string(shown, n > 0 ? static_cast<std::size_t>(n) : 0);
}

TEST(ScreenLines, NoColourOnATerminalWhenNoColorIsSetEvenEmpty) {
  EXPECT_EQ("\x1b[31mfailed\x1b[0m\r\n", ShownWithNoColour(nullptr));
  EXPECT_EQ("failed\r\n", ShownWithNoColour("1"));
  EXPECT_EQ("failed\r\n", ShownWithNoColour(""));
}

}  // namespace
