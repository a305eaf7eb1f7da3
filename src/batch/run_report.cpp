/*
 * Builds a batch's JSON report and streams it to a file piece by piece. SetupEntry turns one
 * setup's result into the text of an object, which reaches the writer as SpilledText and is copied
 * in behind a separator. The calls must run Open, Add for each entry, then Close, because Open
 * leaves the "setups" array open and Close ends it and adds the totals.
 */
#include "batch/run_report.h"

#include <nlohmann/json.hpp>

#include "batch/item_catalogue.h"
#include "platform/name_text.h"

using nlohmann::json;

namespace {

// An object from each code with items to their count.
json ItemsByCode(const std::vector<std::int64_t>& by_code) {
  // Starts as an object, since a default json value would be written as null when no code has
  // items.
  json counts = json::object();
  const std::span<const CatalogueEntry> catalogue = Catalogue();
  // A count's place in by_code is its code's place in the catalogue: {0, 3} gives only the second
  // entry's code, with 3.
  for (std::size_t i = 0; i < by_code.size() && i < catalogue.size(); ++i) {
    if (by_code[i] > 0) counts[std::string(catalogue[i].code)] = by_code[i];
  }
  return counts;
}

}  // namespace

std::string SetupEntry(const std::string& input, const std::string& output, const SetupResult& r, bool finish) {
  json entry = json::object();
  entry["input"] = NameText(input);
  entry["output"] = NameText(output);
  entry["status"] = StatusName(r.status);
  entry["lines_read"] = r.counts.lines_read;
  entry["lines_written"] = r.counts.lines_written;
  entry["syntax_errors"] = r.counts.syntax_errors;
  entry["warnings"] = r.warnings;
  entry["action_needed"] = r.action_needed;
  entry["information"] = r.information;
  entry["copied"] = r.copied;
  entry["items_by_code"] = ItemsByCode(r.by_code);
  if (finish) {
    entry["edits"] = r.edits;
    entry["edits_by_code"] = ItemsByCode(r.edits_by_code);
  }
  if (r.status == SetupStatus::Failed || (r.status == SetupStatus::Skipped && !r.message.empty())) {
    entry["message"] = NameText(r.message);
  }
  // dump throws on text that is not valid UTF-8, which is why the names and the message go through
  // NameText above.
  return entry.dump();
}

void RunReportWriter::Open(const std::string& path, const BatchOptions& options, mode_t mode) {
  file_.Open(path, "report", mode);
  const ConversionAnswers& a = options.answers;
  json settings = {{"style", OutputStyleText(a.output_style)}, {"blanks", NameText(NormaliseBlanksAnswer(a.blanks_as))},
                   {"missing", MissingModeText(a.missing_mode)}};
  // Kept for Close, which receives only the totals but must add the edit counts exactly when the
  // settings say "finish".
  finish_ = options.finish;
  if (finish_) settings["finish"] = true;
  file_.Writer().Write("{\"format\": " + std::to_string(kReportFormat) + ",\n \"program\": " +
                       json(kProgramIdentity).dump() + ",\n \"settings\": " + settings.dump() +
                       ",\n \"setups\": [");
  first_ = true;
}

void RunReportWriter::Add(const SpilledText& entry) {
  // The comma goes before each entry but the first, so Close never has a trailing one to take
  // back.
  file_.Writer().Write(first_ ? "\n  " : ",\n  ");
  first_ = false;
  entry.WriteTo(file_.Writer());
}

void RunReportWriter::Close(const BatchTotals& t) {
  json totals = {{"setups", t.setups},
                 {"converted", t.converted},
                 {"checked", t.checked},
                 {"failed", t.failed},
                 {"skipped", t.skipped},
                 {"not_run", t.not_run},
                 {"with_syntax_errors", t.with_syntax_errors},
                 {"with_action_needed", t.with_action_needed},
                 {"lines_read", t.lines_read},
                 {"lines_written", t.lines_written},
                 {"syntax_errors", t.syntax_errors},
                 {"warnings", t.warnings},
                 {"action_needed", t.action_needed},
                 {"information", t.information},
                 {"copied", t.copied},
                 {"items_by_code", ItemsByCode(t.by_code)}};
  if (finish_) {
    totals["edits"] = t.edits;
    totals["edits_by_code"] = ItemsByCode(t.edits_by_code);
  }
  file_.Writer().Write("\n ],\n \"totals\": " + totals.dump() + "\n}\n");
  file_.Commit();
}
