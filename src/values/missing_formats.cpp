#include "values/missing_formats.h"

#include "output/output_writer.h"

// Not converted yet: the line is copied unchanged.
Flow StartAssignMissing(ConversionState& s) {
  EchoCurrentLine(s);
  return Flow::Go;
}

Flow StartPrintFormats(ConversionState& s) {
  EchoCurrentLine(s);
  return Flow::Go;
}

Flow ContinueSpecList(ConversionState& s) {
  EchoCurrentLine(s);
  return Flow::Go;
}

void ReportUnfinishedValue(ConversionState&) {}

void CopyMissingValuesLines(ConversionState&) {}
