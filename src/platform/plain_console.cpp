#include "platform/console.h"

#include <cstdio>
#include <iostream>

#include "platform/fatal_error.h"

namespace {

// Standard input and output as a plain console: every answer is a line, the
// output reads as the screen would, the progress row is printed once at the
// end of the line loop. Writing at a column pads the current row with blanks.
class PlainConsole : public Console {
 public:
  void Write(std::string_view text) override {
    Put(text);
    column_ += static_cast<int>(text.size());
  }
  void NewLine() override {
    Put("\n");
    column_ = 1;
    std::fflush(stdout);
  }
  void WriteAtColumn(int column, std::string_view text) override {
    if (column > column_) Put(std::string(static_cast<std::size_t>(column - column_), ' '));
    else if (column < column_) {
      // A plain stream cannot move back: start a fresh row at that column.
      Put("\n");
      column_ = 1;
      if (column > 1) Put(std::string(static_cast<std::size_t>(column - 1), ' '));
    }
    column_ = column;
    Write(text);
  }
  bool ReadLine(std::string& line) override {
    std::fflush(stdout);
    if (!ReadInputLine(line)) return false;
    Write(line);  // the echo a terminal would show
    NewLine();
    return true;
  }
  bool ReadKey(std::string& key) override {
    std::fflush(stdout);
    std::string line;
    if (!ReadInputLine(line)) return false;
    key = line.empty() ? std::string(1, '\r') : line.substr(0, 1);
    return true;
  }
  void Beep() override { Put("\a"); }
  void Clear() override {}
  void SetColours(int, int) override {}

  void ShowLineNumber(std::int64_t line_no) override {
    row_.has_line = true;
    row_.line_no = line_no;
  }
  void ShowCommandName(std::string_view name) override {
    row_.has_name = true;
    row_.name.assign(name);
  }
  void ShowLinesWritten(std::int64_t count) override {
    row_.has_count = true;
    row_.count = count;
  }
  void FinishProgressRow() override { Write(row_.Render()); }

 private:
  void Put(std::string_view text) {
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size())
      throw FatalError("*** cannot write to the console ***");
  }
  static bool ReadInputLine(std::string& line) {
    line.clear();
    int c;
    bool any = false;
    while ((c = std::getchar()) != EOF) {
      any = true;
      if (c == '\n') break;
      line.push_back(static_cast<char>(c));
    }
    if (!any) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
  }

  int column_ = 1;
  ProgressRow row_;
};

}  // namespace

std::unique_ptr<Console> MakePlainConsole() {
  return std::make_unique<PlainConsole>();
}
