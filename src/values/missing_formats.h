// ASSIGN MISSING and PRINT FORMATS: variable lists each followed by one
// value in parentheses and a slash, converted into recode, execute and
// missing-values commands, or into a formats command.
#pragma once

#include <string>

#include "core/conversion_state.h"
#include "core/flow.h"

// First line of ASSIGN MISSING: the two advice lines, "Recode" in OUT_LINE,
// the MISVALS scratch file created as file 3 with "Missing Values" in
// AUX_LINE, PENDING "AssignMissingValues"; then ContinueSpecList.
Flow StartAssignMissing(ConversionState& s);
// First line of PRINT FORMATS: "formats" in OUT_LINE, PENDING
// "PrintFormats"; then ContinueSpecList.
Flow StartPrintFormats(ConversionState& s);
// Every line of both commands, from column 16: a variable list when
// LEN_VAR_NAME is 0; otherwise the rest of a value that lacked its ")"
// (joined to the part taken before by one blank) or the slash still due.
Flow ContinueSpecList(ConversionState& s);
// Reads the names of one variable list into OUT_LINE (and AUX_LINE for
// ASSIGN MISSING) up to its "(", then TakeValueSpec.
Flow ReadSpecListNames(ConversionState& s);
// Gathers the value up to its ")" into VALUE_SPEC and writes it, then looks
// for the slash that ends the list; either may be left for the next line.
Flow TakeValueSpec(ConversionState& s);
// Trims TEXT_ACC like a label; anything left is the slash error (LineDone).
// After a successful check TEXT_ACC is empty.
Flow CheckSlashGap(ConversionState& s);
// Writes the value of VALUE_SPEC as the command's piece (for ASSIGN MISSING
// also into AUX_LINE) and empties VALUE_SPEC; PENDING is the command's tag.
void WriteSpecItem(ConversionState& s);
// The "AssignMissingValues" closing, after the Execute line: the lines of
// the MISVALS scratch file (closed) into the output; the file is deleted.
void CopyMissingValuesLines(ConversionState& s);
// The "NoRightParenthesis" closing: the unfinished-value report inside the
// half-built line, which then gets "(" and the value as collected. For
// ASSIGN MISSING the scratch file is closed and deleted unwritten.
void ReportUnfinishedValue(ConversionState& s);

// The print format of a PRINT FORMATS value: "A8" for exactly "A", else "F",
// the width and "." before the value as written; the width is 8 while the
// number at the start of the value is at most 6, and that number plus 2
// above it.
std::string PrintFormatOf(const std::string& value);
