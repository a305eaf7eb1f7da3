// KEEP VARS, DELETE VARS and REORDER VARS: lists parked for the next SAVE FILE.
#pragma once

#include "driver/conversion_state.h"
#include "driver/flow.h"

Flow StartKeepVars(ConversionState& s);
Flow StartDeleteVars(ConversionState& s);
Flow StartReorderVars(ConversionState& s);
