// Where each setup's output goes, worked out for all setups before the first write.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "batch/options.h"
#include "batch/setup_walk.h"

// The output name of a setup: the base name in capitals (ASCII letters), its
// last extension replaced by `suffix`, beside the setup, or, with
// `output_dir`, under it at the setup's place below its operand (a file
// operand directly in it). Host paths, of any length and case.
std::string OutputNameFor(const std::string& input, std::string_view below, const std::string& output_dir,
                          const std::string& suffix);

// What a setup's conversion is to do.
enum class PlanAction { Convert, Skip, Fail };

struct OutputPlan {
  std::string output;   // the output name ("-" standard output)
  PlanAction action = PlanAction::Convert;
  std::string failure;  // for Fail: the message naming the error; for Skip: why, unless the output exists
};

// One plan per setup, in their order. A setup that failed in the walk fails;
// two setups that lead to one output both fail, each naming the other; an
// output that is a setup, by any name or link, fails. Only a regular file
// exists as an output: it fails, is skipped or is overwritten as
// `options.existing` says; a character device is left to be written
// through; a link, a directory, a FIFO, a socket or a block device fails,
// named. Each output directory is looked at once.
std::vector<OutputPlan> PlanOutputs(const std::vector<NamedSetup>& setups, const BatchOptions& options);

// True when `path` ("" none) leads to the file or pipe that standard output
// is open on.
bool ReachesStandardOutput(const std::string& path);

// A file the run writes besides the outputs (the report, the worklist),
// named `path` by `option` ("--report"): a message when it is a setup or an
// output, or `other` (the other such file, "" none), by what the names
// reach: a file that exists by its inode (standard output, for an output
// "-", when it is a file or a pipe), one that does not yet by where the
// links at its name lead; "" when it is none of them.
std::string RunFileClash(const std::string& option, const std::string& path, const std::string& other,
                         const std::vector<NamedSetup>& setups, const std::vector<OutputPlan>& plans);

// A message when the directory of the review pages, `dir`, holds (or is) a
// setup, an output or one of `lists` (the report, the worklist, the SARIF
// log), which a page or the index could take the place of; "" otherwise.
std::string PagesDirectoryClash(const std::string& dir, const std::vector<NamedSetup>& setups,
                                const std::vector<OutputPlan>& plans, const std::vector<std::string>& lists);

// A message when the directory `output_dir` that `option` names (the
// outputs', the review pages') is a directory operand or lies inside one,
// by any name or link; "" otherwise.
std::string DirectoryClash(const std::string& option, const std::string& output_dir,
                           const std::vector<std::string>& operands);
