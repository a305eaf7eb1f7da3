#include "expressions/arithmetic.h"

#include "output/output_writer.h"

// Not converted yet: the line is copied unchanged.
Flow StartCompute(ConversionState& s) {
  EchoCurrentLine(s);
  return Flow::Go;
}

Flow ContinueCompute(ConversionState& s) {
  EchoCurrentLine(s);
  return Flow::Go;
}

Flow StartIf(ConversionState& s) {
  EchoCurrentLine(s);
  return Flow::Go;
}

Flow ContinueIf(ConversionState& s) {
  EchoCurrentLine(s);
  return Flow::Go;
}

void CloseArithmetic(ConversionState&) {}
