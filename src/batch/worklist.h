// The worklist: every syntax error and item of advice of a batch, as CSV rows a person works through.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "batch/list_file.h"
#include "batch/list_spill.h"
#include "core/conversion_notes.h"

// Counts the items of one conversion by kind and, when asked to, renders
// them as the worklist's rows of `setup`, in a text that spills to
// `spill` as it grows, so that a setup of any number of items is kept in
// bounded memory (without a spill, the rows stay in memory).
class NoteTally : public ConversionNotes {
 public:
  explicit NoteTally(bool keep_items, std::string_view setup = {}, ListSpill* spill = nullptr);

  void CommandBegins(std::int64_t line_no) override { command_line_ = line_no; }
  void Note(NoteKind kind, std::int64_t input_line, std::int64_t output_line, std::string_view text) override;

  std::int64_t Count(NoteKind kind) const { return counts_[static_cast<int>(kind)]; }
  // The rows rendered so far, each ended by CR LF.
  SpilledText& Items() { return rows_; }

 private:
  bool keep_items_;
  std::string setup_field_;  // the first field of every row, and its comma
  std::int64_t command_line_ = 0;
  std::int64_t counts_[4] = {};
  SpilledText rows_;
};

// The kind's name in the worklist: "syntax-error", "warning", "action" or
// "information".
std::string_view WorkItemKindName(NoteKind kind);

// Adds `field` to `out` as CSV: quoted as RFC 4180 has it when it holds a
// comma, a quote, a CR or a LF, each quote doubled; and, lest a spreadsheet
// take it for a formula, with an apostrophe before it (inside the quotes)
// when it begins with "=", "+", "-", "@", a tab or a CR, after any
// apostrophes it begins with; the field "-" alone is kept. A reader
// removes one apostrophe from a field that begins with apostrophes and then
// one of those characters: no two fields are written alike.
void AppendCsvField(std::string& out, std::string_view field);
std::string CsvField(std::string_view field);

// Writes the worklist file: the header line first, then each setup's rows
// as they come, under a temporary name until Close (ListFile). Failures
// throw FatalError naming the file.
class WorklistWriter {
 public:
  // Creates the file for `path`, of `mode`, and writes the header line.
  void Open(const std::string& path, mode_t mode);
  bool IsOpen() const { return file_.IsOpen(); }
  // The rows of one setup, as NoteTally rendered them.
  void Add(const SpilledText& rows) { rows.WriteTo(file_.Writer()); }
  // The worklist is whole: it is put at its name.
  void Close() { file_.Commit(); }
  // The worklist is given up: its name keeps what it held.
  void Discard() noexcept { file_.Discard(); }

 private:
  ListFile file_;
};
