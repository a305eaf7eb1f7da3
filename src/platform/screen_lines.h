// Lines for a screen that only shows: the batch's lines per setup, its summary and its progress bar.
#pragma once

#include <cstdio>
#include <string_view>

// Writes to standard output or standard error (or any stream, for tests).
// On a terminal, bytes from outside the program are shown as the console
// shows them (ScreenSafeText), and colour is used unless NO_COLOR is set;
// elsewhere lines go out byte for byte and without escape sequences. Every
// write is flushed; a failed write is not reported (the lines only inform).
// Once a signal is pending (see InterruptionWatch) nothing waits for the
// screen: what it cannot take at once is left out, so that a reader that
// does not read never holds the run past the signal.
class ScreenLines {
 public:
  ScreenLines(std::FILE* file, bool terminal, bool colour) : file_(file), terminal_(terminal), colour_(colour) {}
  // Over `file`, a terminal or not as its descriptor says, with colour on a
  // terminal when the environment has no NO_COLOR (set at all, even empty).
  static ScreenLines ForStream(std::FILE* file);

  bool IsTerminal() const { return terminal_; }
  // `text` and a line end, in `colour` (an SGR code such as "31") when
  // colour is on.
  void Line(std::string_view text, const char* colour = nullptr) const;
  // On a terminal: the current row redrawn as `text`, or emptied; elsewhere
  // nothing.
  void Row(std::string_view text) const;
  void ClearRow() const;

 private:
  // `bytes` out, and flushed.
  void Put(std::string_view bytes) const;

  std::FILE* file_;
  bool terminal_;
  bool colour_;
};

// SGR colour codes for Line.
inline constexpr const char* kRed = "31";
inline constexpr const char* kYellow = "33";
