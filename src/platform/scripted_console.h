// A console for tests: answers come from a script, everything shown is recorded.
#pragma once

#include <deque>
#include <string>

#include "platform/console.h"

// Reads its lines and keys from `lines` (one key per line, as the plain
// console does: the first character, an empty line for Enter) and records
// the screen as text: rows end with "\n", a beep is "\a". The progress row
// goes into the transcript when it is finished.
class ScriptedConsole : public Console {
 public:
  ScriptedConsole() = default;
  explicit ScriptedConsole(std::deque<std::string> lines) : lines_(std::move(lines)) {}

  void AddLine(std::string line) { lines_.push_back(std::move(line)); }
  const std::string& Transcript() const { return transcript_; }
  const ProgressRow& Progress() const { return row_; }

  void Write(std::string_view text) override;
  void NewLine() override;
  void WriteAtColumn(int column, std::string_view text) override;
  int CurrentRow() const override { return row_number_; }
  int CurrentColumn() const override { return static_cast<int>(row_text_.size()) + 1; }
  void WriteAt(int row, int column, std::string_view text) override;
  bool ReadLine(std::string& line) override;
  bool ReadKey(std::string& key) override;
  void Beep() override { row_text_ += '\a'; }
  void Clear() override {}
  void SetColours(int, int) override {}
  void ShowLineNumber(std::int64_t line_no) override;
  void ShowCommandName(std::string_view name) override;
  void ShowLinesWritten(std::int64_t count) override;
  void FinishProgressRow() override;

 private:
  std::deque<std::string> lines_;
  std::string transcript_;
  std::string row_text_;  // the current row as placed so far
  int row_number_ = 1;  // the current row, counted from 1
  ProgressRow row_;
};
