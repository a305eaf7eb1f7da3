// COMPUTE and IF: assignments and the conditions of IF.
#pragma once

#include "driver/conversion_state.h"
#include "driver/flow.h"

Flow StartCompute(ConversionState& s);
Flow ContinueCompute(ConversionState& s);
Flow StartIf(ConversionState& s);
Flow ContinueIf(ConversionState& s);
void CloseArithmetic(ConversionState& s);
