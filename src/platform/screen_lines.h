// Lines for a screen that only shows: the batch's lines per setup, its summary and its progress bar.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

// How a screen shows text.
struct ScreenKind {
  bool terminal = false;  // escape sequences may be used
  bool colour = false;    // colour is used (a terminal only)
  bool utf8 = false;      // the terminal shows UTF-8 (a terminal only)
};

// Writes to standard output or standard error (or any stream, for tests).
// Every line is written as NameText has it, so that names read as they do
// in the report and the worklist, with no control character; on a terminal
// that does not show UTF-8 every byte above 127 is written as `\x` and two
// hex digits as well. Colour is used on a terminal unless NO_COLOR is set;
// elsewhere there are no escape sequences. Every write is flushed; a failed
// write is not reported (the lines only inform).
// Once a signal is pending (see InterruptionWatch) nothing waits for the
// screen: what it cannot take at once is left out, so that a reader that
// does not read never holds the run past the signal.
class ScreenLines {
 public:
  ScreenLines(std::FILE* file, ScreenKind kind) : file_(file), kind_(kind) {}
  // Over `file`, a terminal or not as its descriptor says, with colour on a
  // terminal when the environment has no NO_COLOR (set at all, even empty),
  // and UTF-8 on a terminal when the locale's character type (the first of
  // LC_ALL, LC_CTYPE and LANG that is set and not empty) names UTF-8
  // ("UTF-8" or "utf8", in any case).
  static ScreenLines ForStream(std::FILE* file);

  bool IsTerminal() const { return kind_.terminal; }
  // `text` and a line end, in `colour` (an SGR code such as "31") when
  // colour is on.
  void Line(std::string_view text, const char* colour = nullptr) const;
  // On a terminal: the current row redrawn as `text`, or emptied; elsewhere
  // nothing.
  void Row(std::string_view text) const;
  void ClearRow() const;

 private:
  std::string Shown(std::string_view text) const;
  // `bytes` out, and flushed.
  void Put(std::string_view bytes) const;

  std::FILE* file_;
  ScreenKind kind_;
};

// True when the locale's value `value` (of LC_ALL, LC_CTYPE or LANG) names
// the UTF-8 character set.
bool NamesUtf8(std::string_view value);

// SGR colour codes for Line.
inline constexpr const char* kRed = "31";
inline constexpr const char* kYellow = "33";
