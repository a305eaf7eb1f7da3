/*
 * Puts together each line or row with its escape sequences, writes it to the stream and flushes,
 * guided by two flags fixed at construction: one for a terminal, one for colour.
 */
#include "platform/screen_lines.h"

#include <cstdlib>
#include <string>

#include <unistd.h>

#include "platform/console.h"

ScreenLines ScreenLines::ForStream(std::FILE* file) {
  const bool terminal = ::isatty(::fileno(file)) != 0;
  const char* no_colour = std::getenv("NO_COLOR");
  return ScreenLines(file, terminal, terminal && !(no_colour && *no_colour));
}

void ScreenLines::Line(std::string_view text, const char* colour) const {
  std::string line;
  // Added outside ScreenSafeText, which would turn this escape byte into a dot.
  if (colour_ && colour) line = std::string("\x1b[") + colour + "m";
  line += terminal_ ? ScreenSafeText(text) : std::string(text);
  if (colour_ && colour) line += "\x1b[0m";
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), file_);
  std::fflush(file_);
}

void ScreenLines::Row(std::string_view text) const {
  if (!terminal_) return;
  // The erase after the text removes what a longer earlier row left behind.
  const std::string row = "\r" + ScreenSafeText(text) + "\x1b[K";
  std::fwrite(row.data(), 1, row.size(), file_);
  std::fflush(file_);
}

void ScreenLines::ClearRow() const {
  if (!terminal_) return;
  std::fputs("\r\x1b[K", file_);
  std::fflush(file_);
}
