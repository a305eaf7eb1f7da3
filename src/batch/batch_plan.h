// The first step of a batch: the setups it converts, named, listed or walked, and what becomes of each.
#pragma once

#include <string>
#include <vector>

#include "batch/options.h"
#include "batch/output_names.h"
#include "batch/setup_walk.h"

// The setups of a run in their order, and beside each its plan.
struct BatchPlan {
  std::vector<NamedSetup> setups;
  std::vector<OutputPlan> plans;
};

// Plans the run `options` ask for into `plan`: standard input alone for a
// filter; otherwise the operands, then the paths of the lists, walked.
// Tells each operand directory without a setup on standard error. A signal
// while a list is read ends the process by it. Returns the usage error
// that forbids the run (a list that cannot be read, an output directory
// within an operand, --output with other than one setup, a report or
// worklist that is a setup, an output or the other), or "".
std::string PlanBatch(const BatchOptions& options, BatchPlan& plan);
