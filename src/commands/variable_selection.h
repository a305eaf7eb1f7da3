// KEEP VARS, DELETE VARS and REORDER VARS: lists parked for the next SAVE FILE.
#pragma once

#include "core/conversion_state.h"
#include "core/flow.h"

// First lines of the three commands: a warning when a list of the same kind
// is already waiting (it is replaced), the command's scratch file created as
// file 3, PENDING ("KeepVars", "DropVars", "Reorder") and the flag set, an
// advice line, and the line saved. Continuation lines go to SaveSpecLine.
Flow StartKeepVars(ConversionState& s);
Flow StartDeleteVars(ConversionState& s);
Flow StartReorderVars(ConversionState& s);
