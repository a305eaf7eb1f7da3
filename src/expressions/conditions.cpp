#include "expressions/conditions.h"

#include "output/output_writer.h"

// Not converted yet: the line is copied unchanged.
Flow StartCondition(ConversionState& s) {
  EchoCurrentLine(s);
  return Flow::Go;
}

Flow ContinueCondition(ConversionState& s) {
  EchoCurrentLine(s);
  return Flow::Go;
}

void CloseCondition(ConversionState&) {}
