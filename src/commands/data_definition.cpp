#include "commands/data_definition.h"

#include "output/output_writer.h"

// Not converted yet: the line is copied unchanged.
Flow StartVariableList(ConversionState& s) {
  EchoCurrentLine(s);
  return Flow::Go;
}

Flow SaveSpecLine(ConversionState& s) {
  EchoCurrentLine(s);
  return Flow::Go;
}

Flow StartInputFormat(ConversionState& s) {
  EchoCurrentLine(s);
  return Flow::Go;
}

Flow ContinueInputFormat(ConversionState& s) {
  EchoCurrentLine(s);
  return Flow::Go;
}

Flow StartDataList(ConversionState& s) {
  EchoCurrentLine(s);
  return Flow::Go;
}

Flow ContinueDataList(ConversionState& s) {
  EchoCurrentLine(s);
  return Flow::Go;
}
