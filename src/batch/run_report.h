// The JSON run report of a batch: the settings, the totals and one entry per setup.
#pragma once

#include <string>
#include <vector>

#include "batch/options.h"
#include "batch/setup_result.h"

// `text` as JSON can hold it: unchanged when it is valid UTF-8, otherwise
// each byte read as a Latin-1 character.
std::string ReportText(const std::string& text);

// The report's entry of one setup: "input", "output", "status",
// "lines_read", "lines_written", "syntax_errors", "warnings",
// "action_needed", "information", and "message" for a failure.
std::string SetupEntry(const std::string& input, const std::string& output, const SetupResult& result);

// Writes the report to `path`: an object of "program", "settings",
// "setups" and "totals", the entries in the order of the setups, each
// written as its setup is done, so that a batch of any size holds none of
// them. A failure throws FatalError naming the file.
class RunReportWriter {
 public:
  void Open(const std::string& path, const BatchOptions& options);
  bool IsOpen() const { return file_.IsOpen(); }
  void Add(const std::string& input, const std::string& output, const SetupResult& result);
  void Close(const BatchTotals& totals);

 private:
  LineWriter file_;
  bool first_ = true;
};
