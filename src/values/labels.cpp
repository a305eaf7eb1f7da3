#include "values/labels.h"

#include "output/output_writer.h"

// Not converted yet: the line is copied unchanged.
Flow StartVarLabels(ConversionState& s) {
  EchoCurrentLine(s);
  return Flow::Go;
}

Flow ContinueVarLabels(ConversionState& s) {
  EchoCurrentLine(s);
  return Flow::Go;
}

Flow StartValueLabels(ConversionState& s) {
  EchoCurrentLine(s);
  return Flow::Go;
}

Flow ContinueValueLabels(ConversionState& s) {
  EchoCurrentLine(s);
  return Flow::Go;
}

void WriteVarLabel(ConversionState&) {}

void WriteValueLabel(ConversionState&) {}
