// The second step of a batch: each planned setup converted, failed or skipped on the jobs, and handed over in order to the screen and the lists.
#pragma once

#include "batch/batch_plan.h"
#include "batch/batch_screen.h"
#include "batch/options.h"
#include "batch/run_lists.h"
#include "batch/setup_conversion.h"
#include "batch/setup_result.h"

// Runs the setups of `plan` on the options' jobs, each as its plan says,
// until a signal is pending or, with --fail-fast, a setup has failed; the
// setups not reached are handed over not run. Each is handed over in the
// order of the plan: its line shown on `screen`, its rows and entry
// written to `lists`, then let go, so that a batch of any size holds only
// its names. Returns the totals of every setup.
BatchTotals RunSetups(const BatchPlan& plan, const BatchOptions& options, const JobSettings& settings,
                      RunLists& lists, BatchScreen& screen);
