/*
 * Writes three commands and an advice line; temporary comes first, so that the selection lasts
 * only until the listing has run.
 */
#include "expressions/report_lines.h"

#include <string>

#include "output/output_writer.h"

void WriteReportLines(ConversionState& s, std::string_view variable) {
  const std::string name(variable);
  WriteFixedLine(s, "temporary");
  WriteFixedLine(s, "select if " + name + " ne 0");
  WriteFixedLine(s, "list variables=" + name + " / numbered");
  WriteAdviceLine(s, "comment KORVANEL ::: include " + name + " in /DROP=list with eventual SAVE :::");
}
