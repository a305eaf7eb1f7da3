#include "commands/inline_data.h"

#include "output/output_writer.h"

// Not converted yet: the line is copied unchanged.
Flow StartInputMedium(ConversionState& s) {
  EchoCurrentLine(s);
  return Flow::Go;
}

Flow StartFileName(ConversionState& s) {
  EchoCurrentLine(s);
  return Flow::Go;
}

Flow StartReadInputData(ConversionState& s) {
  EchoCurrentLine(s);
  return Flow::Go;
}

void CopyInlineDataLine(ConversionState& s) {
  EchoCurrentLine(s);
}
