#include "errors/syntax_errors.h"

#include "output/output_writer.h"

namespace {

constexpr std::string_view kNotConverted =
    " *** rest of this command NOT CONVERTED, error scan continues........ ***";

}  // namespace

void CountSyntaxError(ConversionState& s) {
  ++s.CMD_ERRORS;
  ++s.ERRORS_TOTAL;
  WriteFixedLine(s, s.SYNTAX_BANNER);
}

void AbandonCommand(ConversionState& s) {
  WriteFixedLine(s, kNotConverted);
  s.OUT_LINE.assign(1, ' ');
  s.OUT_LINE += s.CUR_LINE;
  WriteOutLine(s);
  s.PENDING = {};
  s.scratch.Close();
}

Flow ReportSyntaxError(ConversionState& s, std::string_view message) {
  CountSyntaxError(s);
  WriteFixedLine(s, message);
  AbandonCommand(s);
  return Flow::LineDone;
}

void ReportInsideHalfBuiltLine(ConversionState& s, std::string_view message, std::string_view second) {
  s.PIECE.swap(s.OUT_LINE);
  CountSyntaxError(s);
  WriteFixedLine(s, message);
  if (!second.empty()) WriteFixedLine(s, second);
  s.OUT_LINE.assign(1, ' ');
  s.OUT_LINE += s.PIECE;
  s.PIECE.clear();
}
