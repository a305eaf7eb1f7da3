#include <algorithm>
#include <cstdio>

#include "platform/console.h"
#include "platform/fatal_error.h"
#include "platform/text_ops.h"

namespace {

// An answer is cut after this many bytes, the rest of its line read and
// dropped, so that any input is read in bounded memory. A file name that
// passes the check is far shorter; so is any sensible blanks value.
constexpr std::size_t kAnswerKeep = 4096;

// Two streams as a plain console: every answer is a line, the output reads as
// the screen would, the progress row is printed once at the end of the line
// loop. Writing at a column pads the current row with blanks.
//
// The echo of a line read is held back until the next output, so that text
// placed behind an answer on its row (the blanks question does so) still
// lands on that row, as it would on a screen.
class PlainConsole : public Console {
 public:
  PlainConsole(std::FILE* in, std::FILE* out) : in_(in), out_(out) {}
  ~PlainConsole() override { Restore(); }

  void Write(std::string_view text) override {
    ReleaseEcho();
    Put(text);
    column_ += static_cast<int>(text.size());
  }
  void NewLine() override {
    ReleaseEcho();
    Put("\n");
    column_ = 1;
    ++row_;
    Flush();
  }
  void WriteAtColumn(int column, std::string_view text) override {
    ReleaseEcho();
    if (column > column_) {
      Put(std::string(static_cast<std::size_t>(column - column_), ' '));
    } else if (column < column_) {
      // A stream cannot move back: start a fresh row at that column.
      Put("\n");
      ++row_;
      if (column > 1) Put(std::string(static_cast<std::size_t>(column - 1), ' '));
    }
    column_ = column;
    Write(text);
  }
  int CurrentRow() const override { return row_; }
  int CurrentColumn() const override { return column_; }
  void WriteAt(int row, int column, std::string_view text) override {
    if (!echo_held_ || row != row_ - 1) {
      WriteAtColumn(column, text);
      return;
    }
    std::size_t at = static_cast<std::size_t>(std::max(0, column - echo_column_));
    if (held_echo_.size() < at + text.size()) held_echo_.resize(at + text.size(), ' ');
    std::copy(text.begin(), text.end(), held_echo_.begin() + static_cast<std::ptrdiff_t>(at));
  }
  bool ReadLine(std::string& line) override {
    ReleaseEcho();
    Flush();
    if (!ReadInputLine(line, kAnswerKeep)) return false;
    held_echo_ = ScreenSafeText(line);  // the echo a terminal would show
    echo_column_ = column_;
    echo_held_ = true;
    column_ = 1;
    ++row_;
    return true;
  }
  bool ReadKey(std::string& key) override {
    ReleaseEcho();
    Flush();
    std::string line;
    if (!ReadInputLine(line, 1)) return false;
    key = line.empty() ? std::string(1, '\r') : line;
    return true;
  }
  void Beep() override {
    ReleaseEcho();
    Put("\a");
  }
  void Clear() override {}
  void SetColours(int, int) override {}

  void ShowLineNumber(std::int64_t line_no) override {
    row_items_.has_line = true;
    row_items_.line_no = line_no;
  }
  // Every command line shows its name: only the 15 bytes the row shows are
  // kept, in a fixed room, and put on the row when it is printed.
  void ShowCommandName(std::string_view name) override {
    row_items_.has_name = true;
    name_size_ = name.size() < sizeof name_ ? name.size() : sizeof name_;
    MoveBytes(name_, name.data(), name_size_);
  }
  void ShowLinesWritten(std::int64_t count) override {
    row_items_.has_count = true;
    row_items_.count = count;
  }
  void FinishProgressRow() override {
    row_items_.name.assign(name_, name_size_);
    Write(row_items_.Render());
  }

  void Restore() override {
    if (echo_held_) {
      echo_held_ = false;
      held_echo_ += '\n';
      std::fwrite(held_echo_.data(), 1, held_echo_.size(), out_);
    }
    std::fflush(out_);
  }

 private:
  void ReleaseEcho() {
    if (!echo_held_) return;
    echo_held_ = false;
    Put(held_echo_);
    Put("\n");
  }
  void Put(std::string_view text) {
    if (std::fwrite(text.data(), 1, text.size(), out_) != text.size())
      throw FatalError("cannot write to the console");
  }
  void Flush() {
    if (std::fflush(out_) != 0) throw FatalError("cannot write to the console");
  }
  // Reads one line and keeps its first `keep` bytes; a CR right before the
  // LF is removed.
  bool ReadInputLine(std::string& line, std::size_t keep) {
    line.clear();
    int c;
    bool any = false;
    bool cut = false;
    while ((c = std::getc(in_)) != EOF) {
      any = true;
      if (c == '\n') break;
      if (line.size() < keep) {
        line.push_back(static_cast<char>(c));
      } else {
        cut = true;
      }
    }
    if (!any) return false;
    if (!cut && !line.empty() && line.back() == '\r') line.pop_back();
    return true;
  }

  std::FILE* in_;
  std::FILE* out_;
  int column_ = 1;
  int row_ = 1;
  bool echo_held_ = false;
  std::string held_echo_;
  int echo_column_ = 1;  // where the held echo starts on its row
  ProgressRow row_items_;
  char name_[kShownNameSize] = {};
  std::size_t name_size_ = 0;
};

}  // namespace

std::unique_ptr<Console> MakePlainConsole() {
  return MakePlainConsole(stdin, stdout);
}

std::unique_ptr<Console> MakePlainConsole(std::FILE* in, std::FILE* out) {
  return std::make_unique<PlainConsole>(in, out);
}
