/*
 * Turns the simplest commands into SPSS-X lines, with SPEC copied behind a fixed word where the
 * text is kept. The handlers write through the output writer and return Flow::Go, so none of them
 * gives up its line.
 */
#include "commands/text_commands.h"

#include <algorithm>

#include "core/card_layout.h"
#include "output/output_writer.h"

namespace {

// OUT_LINE = the word and SPEC, written.
Flow WriteWithSpec(ConversionState& s, std::string_view word) {
  WriteJoinedLine(s, {word, s.loop.SPEC});
  return Flow::Go;
}

}  // namespace

Flow StartRunName(ConversionState& s) {
  return WriteWithSpec(s, "title ");
}

Flow StartTaskName(ConversionState& s) {
  return WriteWithSpec(s, "subtitle ");
}

Flow StartComment(ConversionState& s) {
  return WriteWithSpec(s, "comment ");
}

Flow ContinueComment(ConversionState& s) {
  return WriteWithSpec(s, "        ");
}

Flow StartNOfCases(ConversionState& s) {
  WriteAdviceLine(s, "comment KORVANEL ::: N OF CASES command works differently in SPSSX, check use!");
  return WriteWithSpec(s, " N OF CASES    ");
}

Flow StartEdit(ConversionState& s) {
  WriteAdviceLine(s, "comment KORVANEL ::: EDIT removed, already always specified for syntax checking");
  return Flow::Go;
}

Flow StartEndRepeat(ConversionState& s) {
  WriteFixedLine(s, "end repeat");
  TakeSpecification(s);
  // A field of blanks counts as no text, and so does an empty one, for which any_of is false.
  bool has_text = std::any_of(s.loop.SPEC.begin(), s.loop.SPEC.end(), [](char c) { return c != ' '; });
  if (has_text) return WriteWithSpec(s, "comment ");
  return Flow::Go;
}

Flow StartNumbered(ConversionState& s) {
  // From column 16 to column 72 a specification has 57 characters left instead of 65.
  s.loop.LINE_WIDTH = 72;
  WriteFixedLine(s, "numbered");
  return Flow::Go;
}
