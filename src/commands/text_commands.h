// The seven text commands: fixed SPSS-X lines and the specification copied.
#pragma once

#include "core/conversion_state.h"
#include "core/flow.h"

// RUN NAME: "title " followed by SPEC.
Flow StartRunName(ConversionState& s);
// TASK NAME: "subtitle " followed by SPEC.
Flow StartTaskName(ConversionState& s);
// COMMENT: "comment " followed by SPEC; a continuation line: eight blanks
// followed by its SPEC, so every text starts in the same column.
Flow StartComment(ConversionState& s);
Flow ContinueComment(ConversionState& s);
// N OF CASES: an advice line and the command repeated behind one blank.
Flow StartNOfCases(ConversionState& s);
// EDIT: an advice line only; the header already opens with an edit command.
Flow StartEdit(ConversionState& s);
// END REPEAT: "end repeat", and the specification as a comment when it has one.
Flow StartEndRepeat(ConversionState& s);
// NUMBERED: LINE_WIDTH becomes 72 for the rest of the run; "numbered".
Flow StartNumbered(ConversionState& s);
