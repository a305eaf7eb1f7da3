#include "expressions/operands.h"

#include "output/output_writer.h"

// Not converted yet: the line is copied unchanged.
void FlushOperand(ConversionState&) {}
