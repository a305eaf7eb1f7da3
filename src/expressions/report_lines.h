// The lines written after a command that mentions REPORT. or STOP.
#pragma once

#include <string_view>

#include "core/conversion_state.h"

// For the variable `name` (REPORT. or STOP.): a temporary selection of the
// cases where it is not zero, their numbered listing and the advice to drop
// it from a saved file. Called by FinishCommand only.
void WriteReportLines(ConversionState& s, std::string_view name);
