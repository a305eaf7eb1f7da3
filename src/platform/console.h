// The console: what the dialogue and the progress row need of a screen and a keyboard.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

// What a conversion shows while it runs: the messages it writes and the
// progress row. The whole of what the engine needs of a screen, so that a
// conversion nobody watches (the batch) implements only this.
class ProgressDisplay {
 public:
  virtual ~ProgressDisplay() = default;

  // Writes text at the cursor, on the current row.
  virtual void Write(std::string_view text) = 0;
  // Ends the current row.
  virtual void NewLine() = 0;

  // The progress row: "=== Processing line" and the line number at column 1,
  // the command name at column 33, the count of lines written at column 55.
  // Implementations may draw it lazily but always end with its final values.
  virtual void ShowLineNumber(std::int64_t line_no) = 0;
  virtual void ShowCommandName(std::string_view name) = 0;
  virtual void ShowLinesWritten(std::int64_t count) = 0;
  // Draws the row with its final values; the cursor stays on it.
  virtual void FinishProgressRow() = 0;
};

// The dialogue's screen and keyboard, with the display a conversion writes
// on. One interface, two implementations: the terminal (VT100 sequences,
// keys without echo) and the plain console (lines in, text out, no escape
// sequences), plus a scripted one for tests. Column numbers are 1-based.
class Console : public ProgressDisplay {
 public:
  // Writes text from `column` of the current row on.
  virtual void WriteAtColumn(int column, std::string_view text) = 0;
  // The number of the current row, counted from 1 at the start of the run
  // (a line read with echo ends its row).
  virtual int CurrentRow() const = 0;
  // The column the cursor is at on the current row.
  virtual int CurrentColumn() const = 0;
  // Writes text from `column` of an earlier `row` on (or of the current one)
  // and leaves the cursor where it was.
  virtual void WriteAt(int row, int column, std::string_view text) = 0;
  // Reads one line with echo; the line end is not part of it. False when the
  // input has ended.
  virtual bool ReadLine(std::string& line) = 0;
  // Reads one key without echo: one character, two for function and cursor
  // keys; Enter yields code 13. False when the input has ended.
  virtual bool ReadKey(std::string& key) = 0;
  virtual void Beep() = 0;
  virtual void Clear() = 0;
  // Sets the text colours (PC colour numbers: 7 white, 1 blue).
  virtual void SetColours(int foreground, int background) = 0;

  // Gives the terminal back as it was found. Safe to call more than once.
  virtual void Restore() {}
};

// The number of characters of the command name that the progress row shows.
inline constexpr std::size_t kShownNameSize = 15;

// The progress row as text, for the items shown so far (empty ones are
// left out): the three items at columns 1, 33 and 55.
struct ProgressRow {
  bool has_line = false, has_name = false, has_count = false;
  std::int64_t line_no = 0;
  std::string name;
  std::int64_t count = 0;

  std::string Render() const;
};

// A number as the screen shows it: one blank (a minus sign when negative),
// the digits, one blank.
std::string ScreenNumber(std::int64_t n);

// Bytes from outside the program (setup lines, host file names, answers) as
// the screen shows them: control characters (codes below 32, 127, and 128
// to 159) as ".", so that none of them can act on the terminal or break a
// row. Every other byte is kept.
std::string ScreenSafeText(std::string_view text);

// The plain console over standard input and standard output, or over the
// two streams given (which it does not close).
std::unique_ptr<Console> MakePlainConsole();
std::unique_ptr<Console> MakePlainConsole(std::FILE* in, std::FILE* out);
