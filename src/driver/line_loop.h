// The line loop: reads the setup, tells the kinds of line apart and
// dispatches each line to its command's converter.
#pragma once

#include "core/conversion_state.h"

// Reads file 1 to its end, line by line, converting as it goes; then runs
// the end of input (FinishInput).
void RunLineLoop(ConversionState& s);

// Handles one line already in CUR_LINE (cut to LINE_WIDTH, LINE_LEN set):
// inline data, blank line, faulty continuation, command or continuation.
void HandleLine(ConversionState& s);
