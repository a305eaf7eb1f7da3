// The batch: converts the setups named on the command line without a dialogue.
#pragma once

// Runs the batch for the command line `argv` (operands or options given)
// and returns the exit status: 0 every setup converted (or checked) without
// syntax errors, 1 every setup converted and some with syntax errors (or
// with what --fail-on names instead), 2 a setup failed or a usage error. A
// signal ends the process by that signal, after the report and the summary.
int RunBatch(int argc, char** argv);
