/*
 * Runs a batch's optional lists together: Open starts those asked for, Add and AddReview hand them
 * one setup's results, and Close ends them with the totals. After Open, writes to the lists go
 * through WriteList, so a list that fails is discarded while the others go on. The index rows and
 * counts gather in index_ in memory and are written at Close. When a report is wanted, RenderEntry
 * must come before Add for the same setup, since Add passes on the entry it left in the result.
 */
#include "batch/run_lists.h"

#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "batch/item_catalogue.h"
#include "platform/fatal_error.h"
#include "platform/name_text.h"
#include "platform/interruption.h"

std::string RunLists::Open(const BatchOptions& options, JobSettings& settings) {
  try {
    // Opening a FIFO waits for its reader; a signal ends the wait, and the
    // run with it, before anything was begun.
    ThrowIfInterrupted();
    if (!options.report.empty()) report_.Open(options.report, options, settings.output_mode);
    if (!options.worklist.empty()) worklist_.Open(options.worklist, settings.output_mode);
    if (!options.sarif.empty()) sarif_.Open(options.sarif, settings.output_mode);
    if (!options.review.empty()) review_.Open(options.review, settings.output_mode);
    if (!options.diff.empty()) diff_.Open(options.diff, "diff", settings.output_mode);
  } catch (const FatalError& e) {
    // Any of the opens may have thrown, so all five are discarded, including those never reached
    // or not asked for.
    diff_.Discard();
    report_.Discard();
    worklist_.Discard();
    sarif_.Discard();
    review_.Discard();
    return e.what();
  }
  finish_ = options.finish;
  // The flags keep what was asked for, even after a list is given up. AddReview needs that to tell
  // a review given up from one never wanted.
  with_review_ = review_.IsOpen();
  if (with_review_) {
    index_.program = kProgramIdentity;
    const ConversionAnswers& a = options.answers;
    index_.settings = {{"style", std::string(OutputStyleText(a.output_style))},
                       {"blanks", NameText(NormaliseBlanksAnswer(a.blanks_as))},
                       {"missing", std::string(MissingModeText(a.missing_mode))}};
    index_.setups_by_code.assign(Catalogue().size(), 0);
  }
  with_report_ = report_.IsOpen();
  with_worklist_ = worklist_.IsOpen();
  with_sarif_ = sarif_.IsOpen();
  if (with_report_ || with_worklist_ || with_sarif_ || options.diagnostics != DiagnosticsForm::None) {
    std::vector<std::string> dirs = {settings.scratch_base};
    const std::string& beside = with_worklist_ ? options.worklist : with_report_ ? options.report : options.sarif;
    if (!beside.empty()) {
      const std::size_t slash = beside.rfind('/');
      // "out/list" gives "out", "list" gives "." and "/list" gives "/", where a plain substr would
      // give an empty name.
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
  r.entry.Text() = SetupEntry(input, output, r, finish_);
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
    // Keeps the first message; later failures still discard their own list.
    if (write_failure_.empty()) write_failure_ = e.what();
  }
}

void RunLists::Add(const SetupResult& r) {
  WriteList(worklist_, [&] { worklist_.Add(r.items); });
  WriteList(report_, [&] { report_.Add(r.entry); });
  WriteList(sarif_, [&] { sarif_.Add(r.sarif); });
  WriteList(diff_, [&] { r.diff.WriteTo(diff_.Writer()); });
}

void RunLists::AddReview(std::size_t i, const std::string& input, const std::string& output, const SetupResult& r) {
  if (!with_review_) return;
  // A page whose review was given up is not left behind.
  if (!review_.IsOpen()) {
    if (!r.page.temporary.empty()) ::unlink(r.page.temporary.c_str());
    return;
  }
  IndexRow row;
  row.setup = NameText(input);
  if (output != "-") row.output = NameText(output);
  if (!r.page.temporary.empty()) row.page = ReviewPages::PageName(i);
  row.status = r.status;
  row.lines_read = r.counts.lines_read;
  row.lines_written = r.counts.lines_written;
  r.CopyItemsByKind(row.by_kind);
  if (r.status == SetupStatus::Failed || r.status == SetupStatus::Skipped) row.message = NameText(r.message);
  index_.setups.push_back(std::move(row));
  // Counts setups and not items: 5 items of one code add 1 here.
  for (std::size_t c = 0; c < r.by_code.size() && c < index_.setups_by_code.size(); ++c) {
    if (r.by_code[c] > 0) ++index_.setups_by_code[c];
  }
  for (const auto& [name, count] : r.copied_names) {
    auto& [copies, setups] = index_.copied[name];
    copies += count;
    ++setups;
  }
  WriteList(review_, [&] {
    // A failure met while the page was made is thrown here so that it takes the same way as a
    // failed write: the review is discarded and the message kept.
    if (!r.page_failure.empty()) throw FatalError(r.page_failure);
    review_.Add(i, r.page, r.Items() > 0);
  });
}

void RunLists::Close(const BatchTotals& totals) {
  WriteList(worklist_, [&] { worklist_.Close(); });
  WriteList(report_, [&] { report_.Close(totals); });
  WriteList(sarif_, [&] { sarif_.Close(); });
  WriteList(diff_, [&] { diff_.Commit(); });
  // The totals must be in the index before the review's Close, which writes it.
  index_.totals = totals;
  WriteList(review_, [&] { review_.Close(index_); });
}
