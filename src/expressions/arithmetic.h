// COMPUTE and IF: the assignment of an arithmetic expression to a variable,
// copied token by token into pieces of the output line.
#pragma once

#include "core/conversion_state.h"
#include "core/flow.h"

// First line of COMPUTE: the command word (on a line of its own in the
// Convenient style), a fresh assignment, then the line as a continuation.
Flow StartCompute(ConversionState& s);
// A line of COMPUTE from column 16.
Flow ContinueCompute(ConversionState& s);

// First line of IF: the command word and a fresh condition, then the line
// as a continuation.
Flow StartIf(ConversionState& s);
// A line of IF from column 16: the condition while it is open, then the
// assignment.
Flow ContinueIf(ConversionState& s);

// Converts the tokens of the assignment from SCAN_POS to the end of the
// line (PHASE counts them: 1 the target, 2 the equals sign, 3 the
// expression). The last operand is kept in OPERAND for the next token or
// the closing; an open string literal goes on at the next line. Gives up
// the line at its end and after a syntax error; does nothing once the
// command has an error.
Flow ConvertArithmetic(ConversionState& s);

// FinishCommand's closing of an assignment: the report of an assignment
// without expression or with an unfinished string, inside the half-built
// line; otherwise the last operand is placed.
void CloseArithmetic(ConversionState& s);
