// VAR LABELS and VALUE LABELS: labels quoted for the converted setup.
#pragma once

#include "driver/conversion_state.h"
#include "driver/flow.h"

Flow StartVarLabels(ConversionState& s);
Flow ContinueVarLabels(ConversionState& s);
Flow StartValueLabels(ConversionState& s);
Flow ContinueValueLabels(ConversionState& s);
void WriteVarLabel(ConversionState& s);
void WriteValueLabel(ConversionState& s);
