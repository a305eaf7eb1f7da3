// The token reader: names, reserved words, "=" and special characters of a
// specification field.
#pragma once

#include "core/conversion_state.h"
#include "core/flow.h"

// Delivers the next token of CUR_LINE from SCAN_POS on, in TOKEN with its
// kind in LEN_VAR_NAME: 1..8 a name (SCAN_POS on the character that ended
// it), -1 a special character (left at SCAN_POS for the caller to step
// over), -2 a reserved word (class in WORD_CLASS), -3 "=" (SCAN_POS after
// it). A name left in LEN_VAR_NAME is returned again without scanning.
// Gives up the line (LineDone) when no token is left, silently, and after
// reporting a special character or "=" where PHASE 0 requires a name, or a
// name of more than eight characters.
Flow NextToken(ConversionState& s);

// Sets CHAR_CLASS for the character of CUR_LINE at `column`.
void ClassifyChar(ConversionState& s, int column);
