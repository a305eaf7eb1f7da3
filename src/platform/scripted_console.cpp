/*
 * Keeps the screen as two texts: transcript_ holds the finished rows, each with its line end, and
 * row_text_ the row still being placed. NewLine moves the second into the first, so a row, and a
 * finished progress row too, shows in the transcript only after it.
 */
#include "platform/scripted_console.h"

#include <algorithm>

void ScriptedConsole::Write(std::string_view text) {
  row_text_.append(text);
}

void ScriptedConsole::NewLine() {
  transcript_ += row_text_;
  transcript_ += '\n';
  row_text_.clear();
  ++row_number_;
}

void ScriptedConsole::WriteAtColumn(int column, std::string_view text) {
  std::size_t at = static_cast<std::size_t>(column - 1);
  // Columns count from 1: "XY" at column 5 of "now" gives offset 4, so the row grows to 6
  // characters and reads "now XY".
  if (row_text_.size() < at + text.size()) row_text_.resize(at + text.size(), ' ');
  std::copy(text.begin(), text.end(), row_text_.begin() + static_cast<std::ptrdiff_t>(at));
}

void ScriptedConsole::WriteAt(int row, int column, std::string_view text) {
  if (row >= row_number_) {
    WriteAtColumn(column, text);
    return;
  }
  // Find the earlier row in the transcript and overwrite it in place.
  std::size_t begin = 0;
  for (int r = 1; r < row; ++r) begin = transcript_.find('\n', begin) + 1;
  std::size_t end = transcript_.find('\n', begin);
  std::size_t at = begin + static_cast<std::size_t>(column - 1);
  // Blanks go in before the line end, so later rows move back whole: "XY" at column 6 of "abc"
  // needs 7 characters and inserts 4.
  if (end < at + text.size()) {
    transcript_.insert(end, at + text.size() - end, ' ');
  }
  std::copy(text.begin(), text.end(), transcript_.begin() + static_cast<std::ptrdiff_t>(at));
}

bool ScriptedConsole::ReadLine(std::string& line) {
  if (lines_.empty()) return false;
  line = lines_.front();
  lines_.pop_front();
  Write(line);
  NewLine();
  return true;
}

// Takes a whole script line for one key and, unlike ReadLine, records no echo and stays on the
// row.
bool ScriptedConsole::ReadKey(std::string& key) {
  if (lines_.empty()) return false;
  std::string line = lines_.front();
  lines_.pop_front();
  key = line.empty() ? std::string(1, '\r') : line.substr(0, 1);
  return true;
}

void ScriptedConsole::ShowLineNumber(std::int64_t line_no) {
  row_.has_line = true;
  row_.line_no = line_no;
}

void ScriptedConsole::ShowCommandName(std::string_view name) {
  row_.has_name = true;
  row_.name.assign(name);
}

void ScriptedConsole::ShowLinesWritten(std::int64_t count) {
  row_.has_count = true;
  row_.count = count;
}

void ScriptedConsole::FinishProgressRow() {
  Write(row_.Render());
}
