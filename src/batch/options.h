// The batch's command line: the options, their checks and the help text.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "batch/diagnostics.h"
#include "batch/handle_files.h"
#include "driver/conversion.h"

// What to do with an output that exists before the run.
enum class ExistingOutput { Refuse, Skip, Overwrite };

// What, besides a failure, makes the exit status 1: syntax errors; also
// warnings and action needed; any item at all; nothing.
enum class FailOn { SyntaxError, Action, Any, Never };

// How much the screen tells of each setup.
enum class Verbosity { Quiet, Normal, Verbose };

struct BatchOptions {
  ConversionAnswers answers;                 // -s, -b, -m: as the dialogue leaves them
  std::vector<std::string> extensions{"sps"};  // -e: compared without regard to case
  std::string suffix = "SPX";                // --suffix: the extension of an output
  std::string output_dir;                    // -O: mirror the trees under it ("" = beside each setup)
  std::string output;                        // -o: the one output ("-" standard output; "" none)
  ExistingOutput existing = ExistingOutput::Refuse;
  int jobs = 0;                              // -j: 0 until parsed, then at least 1
  std::string scratch_dir;                   // --scratch-dir ("" = TMPDIR, else /tmp)
  std::string report;                        // --report: the JSON run report ("" none)
  std::string worklist;                      // --worklist: the CSV worklist ("" none)
  bool fail_fast = false;
  bool check = false;                        // -n: every setup converted in memory, no output written
  FailOn fail_on = FailOn::SyntaxError;      // --fail-on
  Verbosity verbosity = Verbosity::Normal;
  bool help = false;
  bool version = false;
  bool filter = false;                       // the one operand "-": standard input to standard output
  std::vector<std::string> operands;
  bool follow = false;                       // -L: links to files met in a walk are followed
  std::vector<std::string> files_from;       // -T: lists of setup paths ("-" standard input)
  bool null_separated = false;               // -0: the lists' paths are separated by NUL
  std::vector<std::string> excludes;         // --exclude: shell patterns of what a walk leaves out
  DiagnosticsForm diagnostics = DiagnosticsForm::None;  // --diagnostics: a line per item instead of per setup
  std::string sarif;                         // --sarif: the SARIF log ("" none)
  std::string review;                        // --review: the directory of the review pages ("" none)
  bool finish = false;                       // --finish: the mechanical edits made in each output
  std::string handles_file;                  // --handles: the CSV of handles and their files ("" none)
  std::vector<std::pair<std::string, std::string>> handles;  // --handle NAME=FILE, in the order given
  std::string diff;                          // --diff: the unified diff of the edits ("" none)
  HandleFiles handle_files;                  // the two above together, read before the run
};

// The command line read, or the one line of a usage error (`error` not
// empty), which the caller prints above "Try 'korvanel --help'.".
struct ParsedCommandLine {
  BatchOptions options;
  std::string error;
};

// Reads argv[1..argc-1] with getopt_long (the short options, their long
// twins, "--" ending the options). `processors` is the default of -j.
ParsedCommandLine ParseCommandLine(int argc, char** argv, int processors);

// The text of --help: every option with its default.
std::string HelpText();
