// RECODE, COUNT and MISSING VALUES: variable lists and value specifications
// copied item by item, with BLANK replaced and the order of the parts
// checked.
#pragma once

#include "core/conversion_state.h"
#include "core/flow.h"

// First line of the three commands: "recode", "count" or "missing values"
// in OUT_LINE, PHASE 0, no operand and no open quote; then
// ContinueValueList.
Flow StartValueList(ConversionState& s);
// Every continuation line: ConvertValueList from column 16. PHASE, OPERAND
// and OPEN_QUOTE carry over from the line before.
Flow ContinueValueList(ConversionState& s);
// Converts the rest of the line from SCAN_POS. PHASE is 0 before the first
// name, 1 in a variable list, 2 in or after a value specification. The item
// in hand stays in OPERAND at the end of the line, PENDING
// "RecodeCountMissingValues", for the next line or the closing to place.
// A CONVERT sets DEFERRED_NOTE. Gives up the line when no token is left and
// after a syntax error.
Flow ConvertValueList(ConversionState& s);
