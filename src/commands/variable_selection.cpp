#include "commands/variable_selection.h"

#include "output/output_writer.h"

// Not converted yet: the line is copied unchanged.
Flow StartKeepVars(ConversionState& s) {
  EchoCurrentLine(s);
  return Flow::Go;
}

Flow StartDeleteVars(ConversionState& s) {
  EchoCurrentLine(s);
  return Flow::Go;
}

Flow StartReorderVars(ConversionState& s) {
  EchoCurrentLine(s);
  return Flow::Go;
}
