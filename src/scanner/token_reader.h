// The token reader: names, reserved words, "=" and special characters of a
// specification field.
#pragma once

#include "core/conversion_state.h"
#include "core/flow.h"

// Reads the current line (loop group) and leaves the next token in the scan
// group: TOKEN with its kind in LEN_VAR_NAME, a name's length (SCAN_POS on
// the character that ended it), kSpecialChar (left at SCAN_POS for the
// caller to step over), kReservedWord (class in WORD_CLASS) or kEqualSign
// (SCAN_POS after it); REPORT. and STOP. raise their flags in the closing
// group. A name left in LEN_VAR_NAME is returned again without scanning.
// Gives up the line (LineDone) when no token is left, silently, and after
// reporting a special character or "=" where PHASE is kPhaseNameRequired,
// or a name of more than kLongestName characters.
Flow NextToken(ConversionState& s);

// Sets CHAR_CLASS for the character of CUR_LINE at `column`.
void ClassifyChar(ConversionState& s, int column);
