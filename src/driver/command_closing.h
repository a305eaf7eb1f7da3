// The syntax-error protocol, the closing of commands and the end of input.
#pragma once

#include <string_view>

#include "driver/conversion_state.h"
#include "driver/flow.h"

// Counts an error for the command and the run and writes the error banner
// and its first message line (whatever OUT_LINE held is lost).
void CountSyntaxError(ConversionState& s, std::string_view message);
// Writes the NOT CONVERTED line and a copy of the line led by one blank,
// empties PENDING and closes file 3. The caller then gives up the line.
void AbandonCommand(ConversionState& s);
// The usual report of an error that ends the work on a line: the banner, the
// message line, AbandonCommand; LineDone.
Flow ReportSyntaxError(ConversionState& s, std::string_view message);
// Closes the construct named by PENDING and resets the per-command state.
void FinishCommand(ConversionState& s);
// After the last line: the last closing, the reports of lists never taken
// up, the closing of all files (a failure throws FatalError before the
// summary is shown), and the summary on the screen.
void FinishInput(ConversionState& s);
