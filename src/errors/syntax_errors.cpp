/*
 * Counts a syntax error, passes its text to the notes and writes the report into the converted
 * output. The reports keep one order: counters, note, banner, message; giving up a command adds
 * the not-converted line and a copy of the input line, then drops the pending state. The report
 * inside a half-built line saves that line instead and leaves PENDING to its caller.
 */
#include "errors/syntax_errors.h"

#include <string>

#include "output/output_writer.h"

namespace {

// The banner written before every report.
constexpr std::string_view kSyntaxBanner = "%$#@!&? *** KORVANEL *** SPSS-9 syntax error in line below ***";
constexpr std::string_view kNotConverted =
    " *** rest of this command NOT CONVERTED, error scan continues........ ***";

}  // namespace

namespace {

void CountError(ConversionState& s) {
  // Above zero, this count makes ConvertArithmetic return before it reads another token.
  ++s.loop.CMD_ERRORS;
  ++s.closing.ERRORS_TOTAL;
}

void CountAndNote(ConversionState& s, std::string_view message) {
  CountError(s);
  NoteSyntaxError(s, {message});
}

void CountAndWriteBanner(ConversionState& s, std::string_view message) {
  CountAndNote(s, message);
  WriteFixedLine(s, kSyntaxBanner);
}

// What AbandonCommand leaves behind its lines.
void ForgetCommand(ConversionState& s) {
  s.closing.PENDING = PendingTag::None;
  s.scratch.Close();
}

// CountSyntaxError of a message made of pieces, joined only for `s.notes`.
void CountSyntaxError(ConversionState& s, std::initializer_list<std::string_view> message) {
  std::string joined;
  if (s.notes) {
    for (std::string_view piece : message) joined += piece;
  }
  // Without notes the joined text is empty; the output line is still complete, being written from
  // the pieces.
  CountAndWriteBanner(s, joined);
  WriteJoinedLine(s, message);
}

}  // namespace

void CountSyntaxError(ConversionState& s, std::string_view message) {
  CountAndNote(s, message);
  WriteFixedLines(s, {kSyntaxBanner, message});
}

void AbandonCommand(ConversionState& s) {
  WriteFixedLine(s, kNotConverted);
  WriteJoinedLine(s, {" ", s.loop.CUR_LINE});
  ForgetCommand(s);
}

Flow ReportSyntaxError(ConversionState& s, std::string_view message) {
  // CountSyntaxError and AbandonCommand, their fixed lines in one call.
  CountAndNote(s, message);
  WriteFixedLines(s, {kSyntaxBanner, message, kNotConverted});
  WriteJoinedLine(s, {" ", s.loop.CUR_LINE});
  ForgetCommand(s);
  return Flow::LineDone;
}

Flow ReportSyntaxError(ConversionState& s, std::initializer_list<std::string_view> message) {
  CountSyntaxError(s, message);
  AbandonCommand(s);
  return Flow::LineDone;
}

void ReportInsideHalfBuiltLine(ConversionState& s, std::string_view message, std::string_view second) {
  // Reports are written through OUT_LINE, so the half-built line waits in PIECE; what PIECE held
  // before is lost.
  s.out.PIECE.swap(s.out.OUT_LINE);
  CountError(s);
  if (second.empty()) {
    NoteSyntaxError(s, {message});
    WriteFixedLines(s, {kSyntaxBanner, message});
  } else {
    NoteSyntaxError(s, {message, second});
    WriteFixedLines(s, {kSyntaxBanner, message, second});
  }
  // A saved "compute X" comes back as " compute X", ready for the closing to append to.
  s.out.OUT_LINE.assign(1, ' ');
  s.out.OUT_LINE += s.out.PIECE;
  s.out.PIECE.clear();
}
