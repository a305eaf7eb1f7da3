#include "values/value_lists.h"

#include "output/output_writer.h"

// Not converted yet: the line is copied unchanged.
Flow StartValueList(ConversionState& s) {
  EchoCurrentLine(s);
  return Flow::Go;
}

Flow ContinueValueList(ConversionState& s) {
  EchoCurrentLine(s);
  return Flow::Go;
}
