#include "commands/file_commands.h"

#include "output/output_writer.h"

// Not converted yet: the line is copied unchanged.
Flow StartGetFile(ConversionState& s) {
  EchoCurrentLine(s);
  return Flow::Go;
}

Flow StartSaveFile(ConversionState& s) {
  EchoCurrentLine(s);
  return Flow::Go;
}

Flow ContinueSaveFile(ConversionState& s) {
  EchoCurrentLine(s);
  return Flow::Go;
}

void FinishGetFile(ConversionState&) {}

void FinishSaveFile(ConversionState&) {}
