// VARIABLE LIST, INPUT FORMAT and DATA LIST: the data list of the converted setup.
#pragma once

#include "core/conversion_state.h"
#include "core/flow.h"

// First line of VARIABLE LIST: warns when a list is already waiting, creates
// the VARLIST scratch file as file 3, sets PENDING "VariableList" and
// VARLIST_SAVED, writes the advice lines and saves the line.
Flow StartVariableList(ConversionState& s);
// Writes one blank followed by SPEC as one line of file 3, which must be open
// for writing; also the continuation converter of KEEP VARS, DELETE VARS and
// REORDER VARS.
Flow SaveSpecLine(ConversionState& s);

// First line of INPUT FORMAT: without a waiting VARIABLE LIST an error;
// otherwise the advice lines, the list taken up (VARLIST open for reading as
// file 3) and the format word sought as by ContinueInputFormat.
Flow StartInputFormat(ConversionState& s);
// Until the format word is found: reads it (FIXED or a special character,
// FREEFIELD; BINARY and any other word are refused and the list given up),
// then writes the data list header, the saved list and the rest of the line.
// After that every continuation line is copied.
Flow ContinueInputFormat(ConversionState& s);

// First line of DATA LIST: the file handle advice, then as ContinueDataList.
Flow StartDataList(ConversionState& s);
// Goes on where PHASE stands: the format word (FIXED), the "(" records ")"
// group and the "/" are sought, then the header is written and the rest of
// the specification copied; after the header every line is copied.
Flow ContinueDataList(ConversionState& s);
