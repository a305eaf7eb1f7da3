// RECODE, COUNT and MISSING VALUES: value lists.
#pragma once

#include "driver/conversion_state.h"
#include "driver/flow.h"

Flow StartValueList(ConversionState& s);
Flow ContinueValueList(ConversionState& s);
