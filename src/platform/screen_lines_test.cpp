/*
 * Captures what ScreenLines writes to a temporary file and compares it byte for byte, with the
 * terminal and colour flags passed in directly so that no real terminal or environment setting
 * matters.
 */
#include "platform/screen_lines.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// What `write` puts on a stream of the given kind.
template <typename Write>
std::string Written(bool terminal, bool colour, Write write) {
  std::FILE* f = std::tmpfile();
  write(ScreenLines(f, terminal, colour));
  // The file started empty, so the position after writing is the number of bytes to read back; it
  // has to be taken before the rewind.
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
  // ClearRow repeats the return and the erase, with no line end in between.
  EXPECT_EQ("\r[##..] 2/4 setups\x1b[K\r\x1b[K", Written(true, true, rows));
  EXPECT_EQ("", Written(false, false, rows));
}

}  // namespace
