#include "batch/run_report.h"

#include <cerrno>

#include <nlohmann/json.hpp>

#include "platform/fatal_error.h"

using nlohmann::json;

std::string ReportText(const std::string& text) {
  try {
    (void)json(text).dump();
    return text;
  } catch (const json::type_error&) {
    std::string latin1;
    for (unsigned char c : text) {
      if (c < 0x80) {
        latin1 += static_cast<char>(c);
      } else {
        latin1 += static_cast<char>(0xC0 | (c >> 6));
        latin1 += static_cast<char>(0x80 | (c & 0x3F));
      }
    }
    return latin1;
  }
}

std::string SetupEntry(const std::string& input, const std::string& output, const SetupResult& r) {
  json entry = json::object();
  entry["input"] = ReportText(input);
  entry["output"] = ReportText(output);
  entry["status"] = StatusName(r.status);
  entry["lines_read"] = r.counts.lines_read;
  entry["lines_written"] = r.counts.lines_written;
  entry["syntax_errors"] = r.counts.syntax_errors;
  entry["warnings"] = r.warnings;
  entry["action_needed"] = r.action_needed;
  entry["information"] = r.information;
  if (r.status == SetupStatus::Failed || (r.status == SetupStatus::Skipped && !r.message.empty())) {
    entry["message"] = ReportText(r.message);
  }
  return entry.dump();
}

void RunReportWriter::Open(const std::string& path, const BatchOptions& options) {
  if (!file_.Open(path)) throw FatalError(FileFailureMessage("cannot create report", path, errno));
  const ConversionAnswers& a = options.answers;
  json settings = {{"style", a.output_style}, {"blanks", ReportText(NormaliseBlanksAnswer(a.blanks_as))},
                   {"missing", a.missing_mode}};
  file_.Write("{\"program\": " + json(kProgramIdentity).dump() + ",\n \"settings\": " + settings.dump() +
              ",\n \"setups\": [");
  first_ = true;
}

void RunReportWriter::Add(const std::string& input, const std::string& output, const SetupResult& result) {
  file_.Write(first_ ? "\n  " : ",\n  ");
  first_ = false;
  file_.Write(SetupEntry(input, output, result));
}

void RunReportWriter::Close(const BatchTotals& t) {
  json totals = {{"setups", t.setups},
                 {"converted", t.converted},
                 {"failed", t.failed},
                 {"skipped", t.skipped},
                 {"not_run", t.not_run},
                 {"with_syntax_errors", t.with_syntax_errors},
                 {"with_action_needed", t.with_action_needed},
                 {"lines_read", t.lines_read},
                 {"lines_written", t.lines_written}};
  file_.Write("\n ],\n \"totals\": " + totals.dump() + "\n}\n");
  file_.Close();
}
