// The closing of commands and the end of input.
#pragma once

#include "core/conversion_state.h"

// Closes the construct named by PENDING and resets the per-command state.
void FinishCommand(ConversionState& s);
// After the last line: the last closing, the reports of lists never taken
// up, the closing of all files (a failure throws FatalError before the
// summary is shown), and the summary on the screen.
void FinishInput(ConversionState& s);
