// DO IF, ELSE IF, SELECT IF and REJECT IF: logical expressions.
#pragma once

#include "driver/conversion_state.h"
#include "driver/flow.h"

Flow StartCondition(ConversionState& s);
Flow ContinueCondition(ConversionState& s);
void CloseCondition(ConversionState& s);
