// Conditions: DO IF, ELSE IF, SELECT IF and REJECT IF, and the condition
// that opens an IF, converted relation by relation.
#pragma once

#include <string_view>

#include "core/conversion_state.h"
#include "core/flow.h"

// First line of DO IF, ELSE IF, SELECT IF and REJECT IF: the command word
// ("do if", "else if", "select if", "select if not"), a fresh condition,
// then the line as a continuation line.
Flow StartCondition(ConversionState& s);

// A line of one of the four commands from column 16: the condition while it
// is open, then nothing but blanks may follow it (else a syntax error).
Flow ContinueCondition(ConversionState& s);

// The common start of the five condition commands (IF included): the command
// word in OUT_LINE is written at once in the Convenient style; PHASE becomes
// kPhaseAnyToken (special characters are tokens); the expr group is emptied.
void ResetExpressionState(ConversionState& s);

// The condition is open until a ")" has balanced every "(" read, at least
// one: RPAREN_AT below LPAREN_AT, or LPAREN_AT 0.
inline bool ConditionIsOpen(const ConversionState& s) {
  return s.expr.RPAREN_AT < s.expr.LPAREN_AT || s.expr.LPAREN_AT == 0;
}

// Reads the condition from SCAN_POS on. Returns Go only when the condition
// was completed on this line, by the ")" that balances every "(" read: the
// last relation is then written, PHASE is 0 and SCAN_POS stands after that
// ")". At the end of the line inside the condition, or after reporting a
// syntax error, it gives up the line (LineDone), the condition's state kept
// for the next line.
Flow ConvertCondition(ConversionState& s);

// Appends OPERAND (untrimmed) and then TRAIL_PARENS as pieces, empties
// both, sets LPARENS and RPARENS to 0 and empties PENDING.
void WriteRightOperand(ConversionState& s);

// Moves the surplus parentheses of OPERAND out: while fewer ")" than "("
// were gathered, a leading "(" goes to the end of LEAD_PARENS; while more,
// a trailing ")" goes to the front of TRAIL_PARENS. One blank at that end
// is dropped before each test, and moving stops at the first other
// character. Then an OPERAND of exactly "BLANK" or "-0" becomes BLANK_VALUE.
void MoveOuterParentheses(ConversionState& s);

// FinishCommand's closing of a condition left unfinished: the report inside
// the half-built line, then the relation gathered so far, as it stands.
void CloseCondition(ConversionState& s);
