/*
 * Checks the exact bytes that ScreenLines sends. Most tests pass a hand-made ScreenKind and a
 * temporary file to Written, so a terminal's output can be examined without a terminal. ForStream
 * asks the descriptor and the environment itself, so its colour choice is tested on a
 * pseudo-terminal, with NO_COLOR changed for the call and put back afterwards.
 */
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
std::string Written(ScreenKind kind, Write write) {
  std::FILE* f = std::tmpfile();
  write(ScreenLines(f, kind));
  // The position after the writes is the length of the output, so it has to be taken before the
  // rewind.
  std::string text(static_cast<std::size_t>(std::ftell(f)), '\0');
  std::rewind(f);
  text.resize(std::fread(text.data(), 1, text.size(), f));
  std::fclose(f);
  return text;
}

constexpr ScreenKind kPipe = {};
constexpr ScreenKind kColourUtf8 = {.terminal = true, .colour = true, .utf8 = true};
constexpr ScreenKind kUtf8 = {.terminal = true, .colour = false, .utf8 = true};
constexpr ScreenKind kAscii = {.terminal = true, .colour = false, .utf8 = false};

TEST(ScreenLines, NamesAreShownAsTheListsWriteThemAndAsTheTerminalCanShowThem) {
  struct Case {
    std::string text;
    std::string pipe, utf8_terminal, other_terminal;
  };
  // Each case holds the text, then what a pipe, a UTF-8 terminal and any other terminal receive.
  // Only the last differs for the euro sign, whose three bytes become \xE2\x82\xAC there; control
  // characters are escaped on all three.
  const Case cases[] = {
      {"plain.sps: failed", "plain.sps: failed", "plain.sps: failed", "plain.sps: failed"},
      {"\xe2\x82\xac" "uro-\xe6\x97\xa5\xe6\x9c\xac.sps", "\xe2\x82\xac" "uro-\xe6\x97\xa5\xe6\x9c\xac.sps",
       "\xe2\x82\xac" "uro-\xe6\x97\xa5\xe6\x9c\xac.sps", "\\xE2\\x82\\xACuro-\\xE6\\x97\\xA5\\xE6\\x9C\\xAC.sps"},
      {"a\x1b[2Jb\nc.sps", "a\\x1B[2Jb\\x0Ac.sps", "a\\x1B[2Jb\\x0Ac.sps", "a\\x1B[2Jb\\x0Ac.sps"},
      {"\xc2\x9b" "2J \xff \\", "\\xC2\\x9B2J \\xFF \\\\", "\\xC2\\x9B2J \\xFF \\\\", "\\xC2\\x9B2J \\xFF \\\\"},
  };
  for (const Case& c : cases) {
    auto line = [&](const ScreenLines& s) { s.Line(c.text); };
    EXPECT_EQ(c.pipe + "\n", Written(kPipe, line)) << c.text;
    EXPECT_EQ(c.utf8_terminal + "\n", Written(kUtf8, line)) << c.text;
    EXPECT_EQ(c.other_terminal + "\n", Written(kAscii, line)) << c.text;
  }
  EXPECT_EQ("\x1b[31ma.sps: failed\x1b[0m\n", Written(kColourUtf8, [](const ScreenLines& s) { s.Line("a.sps: failed", kRed); }));
  EXPECT_EQ("a.sps: failed\n", Written(kUtf8, [](const ScreenLines& s) { s.Line("a.sps: failed", kRed); })) << "NO_COLOR";
  EXPECT_EQ("plain\n", Written(kColourUtf8, [](const ScreenLines& s) { s.Line("plain"); }));
}

TEST(ScreenLines, TheLocaleNamesUtf8InAnyCase) {
  for (const char* value : {"en_US.UTF-8", "C.utf8", "de_DE.utf-8@euro", "UTF-8"}) EXPECT_TRUE(NamesUtf8(value)) << value;
  // "utf" is shorter than both names looked for, so no comparison is made at all.
  for (const char* value : {"C", "POSIX", "en_US.ISO-8859-1", "en_US", "utf"}) EXPECT_FALSE(NamesUtf8(value)) << value;
}

TEST(ScreenLines, TheRowIsDrawnOnATerminalOnly) {
  auto rows = [](const ScreenLines& s) {
    s.Row("[##..] 2/4 setups");
    s.ClearRow();
  };
  // Row starts with a carriage return and ends by erasing to the end of the row, so a shorter text
  // leaves nothing of a longer one; ClearRow is the same without text.
  EXPECT_EQ("\r[##..] 2/4 setups\x1b[K\r\x1b[K", Written(kColourUtf8, rows));
  EXPECT_EQ("", Written(kPipe, rows));
}

// What ForStream's lines in red show on a terminal with NO_COLOR as given
// (nullptr: not set).
std::string ShownWithNoColour(const char* no_colour) {
  // ForStream allows colour only where isatty says yes, which a temporary file cannot give.
  // O_NOCTTY keeps the pseudo-terminal from becoming the controlling terminal of the test.
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  EXPECT_GE(master, 0);
  EXPECT_EQ(0, ::grantpt(master));
  EXPECT_EQ(0, ::unlockpt(master));
  const int terminal = ::open(::ptsname(master), O_WRONLY | O_NOCTTY);
  std::FILE* f = ::fdopen(terminal, "w");
  const char* before = std::getenv("NO_COLOR");
  // Copied before the environment changes, as the pointer from getenv may not outlive setenv or
  // unsetenv.
  const std::string saved = before ? before : "";
  if (no_colour) {
    ::setenv("NO_COLOR", no_colour, 1);
  } else {
    ::unsetenv("NO_COLOR");
  }
  // ForStream reads NO_COLOR during this call, so the call must stand between the change and the
  // restoring.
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
  // A failed read returns -1 and is turned into an empty string, which then fails the comparison
  // in the test.
  return std::string(shown, n > 0 ? static_cast<std::size_t>(n) : 0);
}

TEST(ScreenLines, NoColourOnATerminalWhenNoColorIsSetEvenEmpty) {
  // The line ends in \r\n although Line writes only \n: the terminal's output processing adds the
  // carriage return.
  EXPECT_EQ("\x1b[31mfailed\x1b[0m\r\n", ShownWithNoColour(nullptr));
  EXPECT_EQ("failed\r\n", ShownWithNoColour("1"));
  EXPECT_EQ("failed\r\n", ShownWithNoColour(""));
}

}  // namespace
