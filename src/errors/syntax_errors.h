// The syntax-error protocol: an SPSS-9 syntax error is counted and reported
// inside the output, above a copy of the offending line.
#pragma once

#include <initializer_list>
#include <string_view>

#include "core/conversion_state.h"
#include "core/flow.h"

// Counts an error for the command and the run (loop and closing groups),
// tells `s.notes` of it, and writes the error banner and its first message
// line through OUT_LINE (whatever OUT_LINE held is lost).
void CountSyntaxError(ConversionState& s, std::string_view message);
// Writes the NOT CONVERTED line and a copy of the line led by one blank,
// empties PENDING and closes file 3. The caller then gives up the line.
void AbandonCommand(ConversionState& s);
// The usual report of an error that ends the work on a line: the banner, the
// message line, AbandonCommand; LineDone.
Flow ReportSyntaxError(ConversionState& s, std::string_view message);
// ReportSyntaxError of a message line made of pieces, written one after the
// other.
Flow ReportSyntaxError(ConversionState& s, std::initializer_list<std::string_view> message);
// The report of an error found while a construct is closed, keeping the
// half-built output line: the banner, the message line(s), then OUT_LINE is
// the line built so far led by one blank, for the closing to go on with.
// PIECE is left empty.
void ReportInsideHalfBuiltLine(ConversionState& s, std::string_view message, std::string_view second = {});
