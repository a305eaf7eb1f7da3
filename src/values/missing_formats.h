// ASSIGN MISSING and PRINT FORMATS: recode, execute and missing-values lines; formats.
#pragma once

#include "driver/conversion_state.h"
#include "driver/flow.h"

Flow StartAssignMissing(ConversionState& s);
Flow StartPrintFormats(ConversionState& s);
Flow ContinueSpecList(ConversionState& s);
void ReportUnfinishedValue(ConversionState& s);
void CopyMissingValuesLines(ConversionState& s);
