// INPUT MEDIUM, FILE NAME, READ INPUT DATA and the inline data that follow it.
#pragma once

#include "core/conversion_state.h"
#include "core/flow.h"

// INPUT MEDIUM: two advice lines; its first token becomes INPUT_MEDIUM, as
// written, and is repeated behind the command name on a third line.
Flow StartInputMedium(ConversionState& s);
// FILE NAME: two advice lines; its first token becomes HANDLE_NAME and the
// rest of the line (or, when there is none, a note of the name) a file label.
Flow StartFileName(ConversionState& s);
// READ INPUT DATA: with INPUT_MEDIUM "CARD" a begin data line, CMD_NO
// staying on the command so that the lines after it are inline data;
// otherwise an advice line and CMD_NO 0.
Flow StartReadInputData(ConversionState& s);
// One line of inline data: copied unchanged, or, when it ends the data (END
// INPUT DATA, or EOF within its first five characters), replaced by
// "end data" with CMD_NO set to 0.
void CopyInlineDataLine(ConversionState& s);
