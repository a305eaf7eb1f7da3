// The token reader: names, reserved words, "=" and special characters of a
// specification field.
#pragma once

#include "core/card_layout.h"
#include "core/conversion_state.h"
#include "core/flow.h"
#include "scanner/character_classes.h"

// Reads the current line (loop group) and leaves the next token in the scan
// group: TOKEN with its kind in LEN_VAR_NAME, a name's length (SCAN_POS on
// the character that ended it), kSpecialChar (left at SCAN_POS for the
// caller to step over), kReservedWord (class in WORD_CLASS) or kEqualSign
// (SCAN_POS after it); REPORT. and STOP. raise their flags in the closing
// group. A name left in LEN_VAR_NAME is returned again without scanning.
// SEP_SEEN is a blank when a separator came before the token or the scan
// began the specification field, else empty. Reads the scan and loop
// groups only.
// Gives up the line (LineDone) when no token is left, silently, and after
// reporting a special character or "=" where PHASE is kPhaseNameRequired,
// or a name of more than kLongestName characters.
Flow NextToken(ConversionState& s);

// A name is looked up in place, as one read of kTokenReadBlock bytes from
// where it begins, when that many bytes lie inside the room of CUR_LINE (its
// capacity); otherwise it is copied first, which is slower. Before the first
// line is read, ReserveLineRoom gives CUR_LINE kLineRoom bytes of room, so
// that on every line of up to kLineRoom - kTokenReadBlock characters every
// name takes the quick way.
inline constexpr std::size_t kTokenReadBlock = 16;
inline constexpr std::size_t kLineRoom = 128;
inline void ReserveLineRoom(LineLoopFields& loop) { loop.CUR_LINE.reserve(kLineRoom); }

// TOKEN is a view of the line it was read from: before CUR_LINE takes
// another line (or is changed in place), a token left there is copied to
// TOKEN_KEPT and TOKEN made a view of that.
inline void KeepTokenOverLine(ConversionState& s) {
  ScannerFields& scan = s.scan;
  if (!scan.TOKEN.empty() && scan.TOKEN.data() != scan.TOKEN_KEPT.data()) {
    scan.TOKEN_KEPT.assign(scan.TOKEN);
    scan.TOKEN = scan.TOKEN_KEPT;
  }
}

// Sets CHAR_CLASS for the character of CUR_LINE at `column`.
inline void ClassifyChar(ConversionState& s, int column) {
  s.scan.CHAR_CLASS = ClassOf(Look(s.loop.CUR_LINE[static_cast<std::size_t>(column - 1)]));
}

// The routines below are how the converters move the scan; only the scanner
// writes TOKEN, LEN_VAR_NAME, SEP_SEEN, WORD_CLASS, CHAR_CLASS and SCAN_POS
// (PHASE, which NextToken reads, is set by the converters). All are inline:
// they run for nearly every token.

// Releases the token: the next NextToken scans afresh rather than return a
// name left pending in LEN_VAR_NAME.
inline void ReleaseToken(ConversionState& s) { s.scan.LEN_VAR_NAME = kNoToken; }

// The next scan starts at the start of the specification field.
inline void StartSpecification(ConversionState& s) { s.scan.SCAN_POS = kSpecificationColumn; }

// The next scan starts at `column`.
inline void ScanFrom(ConversionState& s, int column) { s.scan.SCAN_POS = column; }

// Steps over the character at SCAN_POS, as a caller does after a token of
// kind kSpecialChar.
inline void StepOverChar(ConversionState& s) { ++s.scan.SCAN_POS; }

// The column after the run of glued characters (IsGluedChar) that begins
// at `column`, within LINE_LEN; `column` itself when none begins there.
inline int EndOfGluedRun(const ConversionState& s, int column) {
  const char* const line = s.loop.CUR_LINE.data();
  while (column <= s.loop.LINE_LEN && IsGluedChar(line[column - 1])) ++column;
  return column;
}

// The special characters from SCAN_POS up to column `to` (not included),
// at least one, each glued to the one before: the scan group is left as
// NextToken, called for each in turn and its caller stepping over it, would
// leave it after the last of them: TOKEN empty, kind kSpecialChar, SEP_SEEN
// empty, CHAR_CLASS the class of the last, SCAN_POS `to`.
inline void TakeGluedChars(ConversionState& s, int to) {
  ScannerFields& scan = s.scan;
  scan.TOKEN = {};
  scan.LEN_VAR_NAME = kSpecialChar;
  scan.SEP_SEEN = {};
  scan.SCAN_POS = to;
  ClassifyChar(s, to - 1);
}

// The "=" at SCAN_POS read as NextToken reads an equals sign where any token
// will do: TOKEN "=", kind kEqualSign, WORD_CLASS Relational, SEP_SEEN a
// blank, CHAR_CLASS EqualSign, SCAN_POS after it.
inline void TakeEqualSign(ConversionState& s) {
  ScannerFields& scan = s.scan;
  scan.TOKEN = "=";
  scan.LEN_VAR_NAME = kEqualSign;
  scan.WORD_CLASS = WordClass::Relational;
  scan.SEP_SEEN = " ";
  scan.CHAR_CLASS = CharClass::EqualSign;
  ++scan.SCAN_POS;
}
