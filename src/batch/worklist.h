// The worklist: every syntax error and item of advice of a batch, as CSV rows a person works through.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/conversion_notes.h"
#include "platform/text_files.h"

// One item of a conversion.
struct WorkItem {
  NoteKind kind;
  std::int64_t input_line;   // the offending line; for advice the first line of its command
  std::int64_t output_line;  // the banner of an error, the first line of an item of advice
  std::string text;          // an error's message without blanks and asterisks around it; an item's first line
};

// Counts the items of one conversion by kind and, when asked to, keeps them.
class NoteTally : public ConversionNotes {
 public:
  explicit NoteTally(bool keep_items) : keep_items_(keep_items) {}

  void CommandBegins(std::int64_t line_no) override { command_line_ = line_no; }
  void Note(NoteKind kind, std::int64_t input_line, std::int64_t output_line, std::string_view text) override;

  std::int64_t Count(NoteKind kind) const { return counts_[static_cast<int>(kind)]; }
  std::vector<WorkItem>& Items() { return items_; }

 private:
  bool keep_items_;
  std::int64_t command_line_ = 0;
  std::int64_t counts_[4] = {};
  std::vector<WorkItem> items_;
};

// The kind's name in the worklist: "syntax-error", "warning", "action" or
// "information".
std::string_view WorkItemKindName(NoteKind kind);

// A field as RFC 4180 has it: quoted when it holds a comma, a quote, a CR or
// a LF, with each quote doubled.
std::string CsvField(std::string_view field);

// Writes the worklist file: the header line first, then rows as they come,
// each line ended by CR LF. Failures throw FatalError naming the file.
class WorklistWriter {
 public:
  // Creates `path` and writes the header line.
  void Open(const std::string& path);
  bool IsOpen() const { return file_.IsOpen(); }
  // The rows of one setup's items.
  void Add(std::string_view setup, const std::vector<WorkItem>& items);
  void Close() { file_.Close(); }

 private:
  LineWriter file_;
};
