#include "batch/run_lists.h"

#include <vector>

#include "platform/fatal_error.h"
#include "platform/interruption.h"

std::string RunLists::Open(const BatchOptions& options, JobSettings& settings) {
  try {
    // Opening a FIFO waits for its reader; a signal ends the wait, and the
    // run with it, before anything was begun.
    ThrowIfInterrupted();
    if (!options.report.empty()) report_.Open(options.report, options, settings.output_mode);
    if (!options.worklist.empty()) worklist_.Open(options.worklist, settings.output_mode);
    if (!options.sarif.empty()) sarif_.Open(options.sarif, settings.output_mode);
  } catch (const FatalError& e) {
    report_.Discard();
    worklist_.Discard();
    sarif_.Discard();
    return e.what();
  }
  with_report_ = report_.IsOpen();
  with_worklist_ = worklist_.IsOpen();
  with_sarif_ = sarif_.IsOpen();
  if (with_report_ || with_worklist_ || with_sarif_ || options.diagnostics != DiagnosticsForm::None) {
    std::vector<std::string> dirs = {settings.scratch_base};
    const std::string& beside = with_worklist_ ? options.worklist : with_report_ ? options.report : options.sarif;
    if (!beside.empty()) {
      const std::size_t slash = beside.rfind('/');
      dirs.push_back(slash == std::string::npos ? "." : slash == 0 ? "/" : beside.substr(0, slash));
    }
    spill_.Open(dirs);
    settings.spill = &spill_;
  }
  return {};
}

void RunLists::RenderEntry(const std::string& input, const std::string& output, SetupResult& r) {
  if (!with_report_) return;
  r.entry = SpilledText(&spill_);
  r.entry.Text() = SetupEntry(input, output, r);
  r.entry.Finish();
}

// A list whose write failed is given up, its failure told once.
template <typename List, typename Write>
void RunLists::WriteList(List& list, Write&& write) {
  if (!list.IsOpen()) return;
  try {
    write();
  } catch (const FatalError& e) {
    list.Discard();
    if (write_failure_.empty()) write_failure_ = e.what();
  }
}

void RunLists::Add(const SetupResult& r) {
  WriteList(worklist_, [&] { worklist_.Add(r.items); });
  WriteList(report_, [&] { report_.Add(r.entry); });
  WriteList(sarif_, [&] { sarif_.Add(r.sarif); });
}

void RunLists::Close(const BatchTotals& totals) {
  WriteList(worklist_, [&] { worklist_.Close(); });
  WriteList(report_, [&] { report_.Close(totals); });
  WriteList(sarif_, [&] { sarif_.Close(); });
}
