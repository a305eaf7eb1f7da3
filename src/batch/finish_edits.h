// The finish step of one setup: the mechanical edits its advice asks for, made on the converted text, with the items they answer.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "batch/handle_files.h"
#include "batch/item_catalogue.h"
#include "batch/work_item.h"

// An item of the conversion, held until the finish step has answered it
// or not.
struct HeldItem {
  WorkKind kind = WorkKind::Information;
  const CatalogueEntry* entry = nullptr;  // null: none
  std::int64_t input_line = 0;
  std::int64_t output_line = 0;  // its first line in the converted text; 0 none
  std::int64_t lines = 0;        // the output lines its text fills (advice), from output_line on
  std::string text;              // as the lists write it, before the name rule
};

// Where the conversion of one command began in the output: what is
// written from `first_output_line` up to the next command's first line
// belongs to it. `command` is its entry in the command table.
struct CommandSpan {
  std::int64_t input_line = 0;
  int command = 0;
  std::int64_t first_output_line = 0;
};

// An edit the finish step made: the code it answers or its own (F...),
// the setup's line of the command it was made in (0 the header), where it
// stands in the finished text (0 where it only deleted lines) and what it
// did.
struct AppliedEdit {
  const CatalogueEntry* entry = nullptr;
  std::int64_t input_line = 0;
  std::int64_t output_line = 0;
  std::string text;
};

// The edits planned over one converted text. The text is read, never
// kept beyond the views into it: it must outlive this.
class SetupFinish {
 public:
  // Plans every edit over `text` (the whole converted output, lines ended
  // by CR LF) from `commands` (in the order of the output) and `items`
  // (those the conversion told, in any order); `syntax_errors`: the setup
  // has some. An item an edit answers is marked in Answered().
  SetupFinish(std::string_view text, std::span<const CommandSpan> commands, std::span<const HeldItem> items,
              const HandleFiles& handles, bool syntax_errors);

  // True when some edit was made.
  bool Changed() const { return !applied_.empty(); }
  // The finished text, in pieces handed to `write` in order.
  template <typename Write>
  void WriteFinished(Write&& write) const;
  // The line that converted line `line` became in the finished text; 0
  // where it was deleted.
  std::int64_t FinishedLine(std::int64_t line) const;
  // Lines of the converted and of the finished text.
  std::int64_t ConvertedLines() const { return static_cast<std::int64_t>(ends_.size()); }
  std::int64_t FinishedLines() const;
  // For each item given, whether an edit answered it.
  const std::vector<bool>& Answered() const { return answered_; }
  // The edits made, in the order of the converted lines they were made at.
  const std::vector<AppliedEdit>& Applied() const { return applied_; }
  // Adds the unified diff from the converted to the finished text to `out`
  // (nothing when no edit was made): the file `name` on both file lines,
  // written so that patch reads it back, and three lines of context.
  void AppendDiff(std::string& out, std::string_view name) const;

 private:
  // What becomes of one converted line: deleted, replaced, or lines put
  // before it (the key one past the last line: after the end).
  struct LineEdit {
    bool deleted = false;
    bool replaced = false;
    std::string replacement;          // without its line end
    std::vector<std::string> before;  // each without its line end
  };
  struct Shift {
    std::int64_t line;  // a line with an edit
    std::int64_t at;    // the finished line of this one, past what goes before it
    std::int64_t after; // what is added to the lines after it, up to the next edit
  };

  std::size_t LineStart(std::int64_t line) const;
  std::string_view Line(std::int64_t line) const;     // with its line end
  std::string_view Current(std::int64_t line) const;  // without it, as edited so far
  bool Deleted(std::int64_t line) const;
  void Replace(std::int64_t line, std::string text);
  void Delete(std::int64_t line);
  // Moves the lines `from` (those not deleted) before line `to`.
  void Move(std::span<const std::int64_t> from, std::int64_t to);
  int SpanOf(std::int64_t line) const;        // -1 the header
  std::int64_t SpanEnd(int span) const;       // one past its last line
  int CommandOf(std::int64_t line) const;     // 0 the header
  bool Clean(int span) const;                 // no syntax error in it
  std::size_t Width(std::int64_t line) const;
  const HeldItem* ItemAt(std::int64_t line, std::string_view code) const;
  void Answer(const HeldItem* item);
  void Apply(std::string_view code, std::int64_t line, std::string text);

  void RemoveHeader(bool syntax_errors);
  void MakeDataInline();
  void NameHandles(const HandleFiles& handles);
  void AnswerSaveConflicts(const HandleFiles& handles);
  void MoveDataLists();
  void MoveAssignMissing();
  void MendExpressions();
  void QuoteTitles();
  void Settle();
  // What the edits before `line` add to the lines from it on.
  std::int64_t ShiftBefore(std::int64_t line) const;

  std::string_view text_;
  std::vector<std::size_t> ends_;  // the end of each line, its line end included
  std::span<const CommandSpan> commands_;
  std::span<const HeldItem> items_;
  std::vector<std::size_t> by_line_;  // the items in the output, by line
  std::vector<bool> answered_;
  std::vector<bool> faulty_;           // the spans with a syntax error
  std::int64_t numbered_from_ = 0;     // the first line cut at 72 columns; 0 none
  std::map<std::int64_t, LineEdit> edits_;
  // A moved line -> the line it went before, and its place among those put there.
  std::map<std::int64_t, std::pair<std::int64_t, std::int64_t>> moved_;
  std::vector<std::int64_t> reads_;  // the lines that read data: DATA LIST and GET FILE
  std::map<std::int64_t, std::int64_t> inline_reads_;  // begin data line -> its DATA LIST line
  std::map<std::int64_t, std::int64_t> moved_data_lists_;  // DATA LIST line -> the line it stands before now
  std::vector<std::pair<std::int64_t, AppliedEdit>> planned_;  // by the converted line it stands at
  std::vector<AppliedEdit> applied_;
  std::vector<Shift> shifts_;
};

template <typename Write>
void SetupFinish::WriteFinished(Write&& write) const {
  // The converted text in runs between the edited lines.
  const std::int64_t lines = ConvertedLines();
  std::size_t from = 0;
  for (const auto& [line, e] : edits_) {
    const std::size_t start = line <= lines ? LineStart(line) : text_.size();
    if (start > from) write(text_.substr(from, start - from));
    from = start;
    for (const std::string& b : e.before) {
      write(std::string_view(b));
      write(std::string_view("\r\n"));
    }
    if (line > lines) break;
    if (e.replaced && !e.deleted) {
      write(std::string_view(e.replacement));
      write(std::string_view("\r\n"));
    }
    if (e.deleted || e.replaced) from = ends_[static_cast<std::size_t>(line - 1)];
  }
  if (from < text_.size()) write(text_.substr(from));
}
