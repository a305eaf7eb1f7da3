// VARIABLE LIST, INPUT FORMAT and DATA LIST: the data list of the converted setup.
#pragma once

#include "driver/conversion_state.h"
#include "driver/flow.h"

Flow StartVariableList(ConversionState& s);
Flow SaveSpecLine(ConversionState& s);
Flow StartInputFormat(ConversionState& s);
Flow ContinueInputFormat(ConversionState& s);
Flow StartDataList(ConversionState& s);
Flow ContinueDataList(ConversionState& s);
