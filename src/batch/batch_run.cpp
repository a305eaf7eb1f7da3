#include "batch/batch_run.h"

#include <atomic>
#include <memory>
#include <vector>

#include "batch/job_pool.h"
#include "platform/fatal_error.h"
#include "platform/interruption.h"

namespace {

// One run's setups between their conversion and their hand-over. A result
// lives from the end of its conversion until it is handed over.
class SetupRun {
 public:
  SetupRun(const BatchPlan& plan, const BatchOptions& options, const JobSettings& settings, RunLists& lists,
           BatchScreen& screen)
      : plan_(plan), options_(options), settings_(settings), lists_(lists), screen_(screen),
        items_{.codes = lists.WithReport(),
               .worklist = lists.WithWorklist(),
               .diagnostics = options.diagnostics,
               .sarif = lists.WithSarif(),
               .page = lists.Review() != nullptr,
               .origins = lists.Review() != nullptr},
        results_(plan.setups.size()) {}

  // On a job's thread.
  void Work(std::size_t i) {
    results_[i] = std::make_unique<SetupResult>();
    SetupResult& r = *results_[i];
    const OutputPlan& p = plan_.plans[i];
    switch (p.action) {
      case PlanAction::Fail:
        r.status = SetupStatus::Failed;
        r.message = p.failure;
        break;
      case PlanAction::Skip:
        Skip(i, r);
        break;
      case PlanAction::Convert:
        r = options_.check ? CheckSetup(plan_.setups[i].input, p.output, options_, settings_,
                                        items_, screen_.LinesRead())
                           : ConvertSetup(plan_.setups[i].input, p.output, options_, settings_,
                                          items_, screen_.LinesRead());
        break;
    }
    if (r.status == SetupStatus::Failed) failed_ = true;
    if (const ReviewPages* review = lists_.Review(); review != nullptr && r.kept_output.fd() >= 0) {
      try {
        r.page = review->WriteSetup(i, plan_.setups[i].input, p.output, r);
      } catch (const Interrupted&) {
        // The run ends; the setup has no page.
      } catch (const FatalError& e) {
        r.page_failure = e.what();
      }
      r.kept_output = KeptOutput();
    }
    r.items.Finish();
    r.diagnostics.Finish();
    r.sarif.Finish();
    r.diff.Finish();
    lists_.RenderEntry(plan_.setups[i].input, p.output, r);
  }

  // A setup whose output exists is converted in memory all the same when a
  // list is written, so that its items are in the lists; it stays skipped.
  // A setup passed over for a reason of its own is not read.
  void Skip(std::size_t i, SetupResult& r) {
    const OutputPlan& p = plan_.plans[i];
    if (p.failure.empty() && ListsWanted()) {
      r = CheckSetup(plan_.setups[i].input, p.output, options_, settings_, items_,
                     screen_.LinesRead());
      if (r.status != SetupStatus::Checked) return;
      // Its output is the one on disk, not this conversion's: no page, and
      // no entry in the diff, which patch applies to the outputs written.
      r.kept_output = KeptOutput();
      r.diff = SpilledText(settings_.spill);
    }
    r.status = SetupStatus::Skipped;
    r.message = p.failure;
  }

  // True when some list names the items of each setup.
  bool ListsWanted() const { return items_.Any(); }

  bool Stop() const { return PendingInterruption() != 0 || (options_.fail_fast && failed_); }

  // On the calling thread, in the order of the setups.
  void Done(std::size_t i, bool started) {
    const std::string& input = plan_.setups[i].input;
    const std::string& output = plan_.plans[i].output;
    if (!started) {
      results_[i] = std::make_unique<SetupResult>();
      if (lists_.WithReport()) results_[i]->entry.Text() = SetupEntry(input, output, *results_[i]);
    }
    const SetupResult& r = *results_[i];
    ++done_;
    totals_.Add(r);
    screen_.ShowSetup(input, output, r);
    lists_.Add(r);
    lists_.AddReview(i, input, output, r);
    results_[i].reset();
  }

  void Tick() { screen_.Tick(done_); }
  const BatchTotals& Totals() const { return totals_; }

 private:
  const BatchPlan& plan_;
  const BatchOptions& options_;
  const JobSettings& settings_;
  RunLists& lists_;
  BatchScreen& screen_;
  const ItemLists items_;  // what each conversion makes of its items
  std::vector<std::unique_ptr<SetupResult>> results_;
  std::atomic<bool> failed_{false};
  BatchTotals totals_;
  std::size_t done_ = 0;
};

}  // namespace

BatchTotals RunSetups(const BatchPlan& plan, const BatchOptions& options, const JobSettings& settings,
                      RunLists& lists, BatchScreen& screen) {
  SetupRun run(plan, options, settings, lists, screen);
  screen.StartProgress();
  RunJobs(
      plan.setups.size(), options.jobs, [&](std::size_t i) { run.Work(i); }, [&] { return run.Stop(); },
      [&](std::size_t i, bool started) { run.Done(i, started); }, [&] { run.Tick(); });
  screen.ClearProgress();
  return run.Totals();
}
