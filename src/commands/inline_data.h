// INPUT MEDIUM, FILE NAME, READ INPUT DATA and the inline data that follow it.
#pragma once

#include "driver/conversion_state.h"
#include "driver/flow.h"

Flow StartInputMedium(ConversionState& s);
Flow StartFileName(ConversionState& s);
Flow StartReadInputData(ConversionState& s);
void CopyInlineDataLine(ConversionState& s);
