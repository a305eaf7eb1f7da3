// Operands of expressions and value lists: operator runs, numbers and quoted literals.
#pragma once

#include "driver/conversion_state.h"
#include "driver/flow.h"

void FlushOperand(ConversionState& s);
