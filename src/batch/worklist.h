// The worklist: every item of a batch, as CSV rows a person works through.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "batch/list_file.h"
#include "batch/list_spill.h"
#include "batch/diagnostics.h"
#include "batch/finish_edits.h"
#include "batch/item_catalogue.h"
#include "batch/origin_map.h"
#include "batch/work_item.h"
#include "core/conversion_notes.h"

// What is made of each item besides its count by kind.
struct ItemLists {
  bool codes = false;     // its count by code (the report)
  bool worklist = false;  // the worklist's row
  DiagnosticsForm diagnostics = DiagnosticsForm::None;
  bool sarif = false;     // the SARIF result
  bool page = false;      // the review page's item, and the copied commands by name
  bool origins = false;   // not an item's: where each output line came from (the review pages)
  // Not a list: the items are held for the finish step, which answers some
  // and moves others, and only then counted and rendered (Release).
  bool finish = false;

  bool Any() const { return codes || worklist || diagnostics != DiagnosticsForm::None || sarif || page; }
};

// Tells the items of one conversion: counts them by kind and, as `lists`
// asks, by code, and renders them as the worklist's rows, the diagnostic
// lines and the SARIF results of `setup` and `output`, each in a text that
// spills to `spill` as it grows, so that a setup of any number of items is
// kept in bounded memory (without a spill, the texts stay in memory). Besides what the program writes, it makes the items the
// program knows of and does not write: commands copied unchanged, text past
// a card's columns, and at Finish an input that is hardly a setup. As
// `lists` asks, it keeps where each output line came from.
class NoteTally : public ConversionNotes {
 public:
  explicit NoteTally(const ItemLists& lists, std::string_view setup = {}, std::string_view output = {},
                     ListSpill* spill = nullptr);

  const std::array<bool, 256>& MarkedBytes() const override;
  void LineRead(std::int64_t line_no, std::string_view line, const LineCut* cut, bool marked) override;
  void CommandBegins(std::int64_t line_no, int command, std::int64_t first_output_line, std::int64_t output_line,
                     std::string_view line) override;
  void KeptList(ScratchName list, std::int64_t first_output_line, std::int64_t end_output_line) override;
  void Closing(bool closing) override { closing_ = closing; }
  void Note(NoteKind kind, std::int64_t input_line, std::int64_t output_line,
            std::initializer_list<std::string_view> lines) override;
  // The conversion read `lines_read` lines, wrote `lines_written` and is
  // over: the items of the setup as a whole.
  void Finish(std::int64_t lines_read, std::int64_t lines_written);

  std::int64_t Count(WorkKind kind) const { return counts_[static_cast<int>(kind)]; }
  // The items of each catalogue entry, in the catalogue's order.
  const std::vector<std::int64_t>& ByCode() const { return by_code_; }
  // With `lists.finish`: the items held so far, neither counted nor
  // rendered, and where each command's lines begin.
  const std::vector<HeldItem>& Held() const { return held_; }
  const std::vector<CommandSpan>& Commands() const { return commands_; }
  // With `lists.finish`, after Finish: counts and renders the held items
  // that `finish` left (all of them when null), each at the line it moved
  // to, and the edits it made as rows of kind applied in the worklist,
  // after the setup's items; counts the edits by code.
  void Release(const SetupFinish* finish);
  // The edits of each catalogue entry, in the catalogue's order.
  const std::vector<std::int64_t>& EditsByCode() const { return edits_by_code_; }
  std::int64_t Edits() const { return edits_; }
  // The rows rendered so far, each ended by CR LF.
  SpilledText& Items() { return rows_; }
  // The diagnostic lines rendered so far, each ended by LF.
  SpilledText& Diagnostics() { return diagnostics_; }
  // The SARIF results rendered so far, joined by ",\n".
  SpilledText& Sarif() { return sarif_; }
  // The review page's items, the first kPageItems of them, and how many
  // more there were.
  static constexpr std::size_t kPageItems = 10000;
  std::vector<PageItem>& PageItems() { return page_items_; }
  std::int64_t PageItemsLeftOut() const { return page_items_left_out_; }
  // The commands copied unchanged, by name (as the lists write it).
  std::map<std::string, std::int64_t>& CopiedNames() { return copied_names_; }
  // Where each output line came from, when `lists` asks (else empty): the
  // header, and what lines before the first command wrote, from none
  // (input line 0); every other line from the command whose conversion
  // wrote it, the lines written as it is closed included, and inline data
  // from its READ INPUT DATA; the lines of a list kept for later from the
  // command that writes them, kept from the one that saved the list; the
  // errors for lists never taken up, written after the last command is
  // closed, from the last command. The ranges' input lines never
  // decrease; after Finish no range begins past the output's end.
  OriginMap& Origins() { return origins_; }

 private:
  // Counts `item` and renders it; its text is made safe here.
  void Add(WorkKind kind, const CatalogueEntry* entry, std::int64_t input_line, std::int64_t output_line,
           std::string_view text);

  ItemLists lists_;
  bool keep_items_;          // some list renders the items
  bool releasing_ = false;   // Release is rendering the held items
  std::int64_t item_lines_ = 1;  // the output lines of the item being told
  std::vector<HeldItem> held_;
  std::vector<CommandSpan> commands_;
  std::vector<std::int64_t> edits_by_code_;
  std::int64_t edits_ = 0;
  std::string setup_;        // the setup's name and its output's, as the lists write them
  std::string output_;
  std::string setup_bytes_;  // ... and as they are, for URIs
  std::string output_bytes_;
  std::string setup_field_;  // the first two fields of every row, each with its comma
  std::int64_t command_line_ = 0;
  // The commands that last saved a VARIABLE LIST, KEEP, DELETE and REORDER
  // VARS list.
  std::int64_t list_lines_[4] = {};
  bool closing_ = false;
  std::int64_t control_lines_ = 0;       // lines that hold bytes no card holds
  std::int64_t first_control_line_ = 0;
  std::int64_t counts_[kWorkKindCount] = {};
  std::vector<std::int64_t> by_code_;
  std::string text_;  // the text of the item being rendered
  std::string safe_;  // ... as the lists write it
  SpilledText rows_;
  SpilledText diagnostics_;
  SpilledText sarif_;
  std::int64_t results_ = 0;  // the items rendered
  std::vector<PageItem> page_items_;
  std::int64_t page_items_left_out_ = 0;
  std::map<std::string, std::int64_t> copied_names_;
  OriginMap origins_;
};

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
