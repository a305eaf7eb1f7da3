// GET FILE, SAVE FILE and SAVE ARCHIVE: file handle advice, get and save lines.
#pragma once

#include "driver/conversion_state.h"
#include "driver/flow.h"

Flow StartGetFile(ConversionState& s);
Flow StartSaveFile(ConversionState& s);
Flow ContinueSaveFile(ConversionState& s);
void FinishGetFile(ConversionState& s);
void FinishSaveFile(ConversionState& s);
