// Operands of expressions and value lists: runs of operator characters,
// digits, periods and parentheses gathered into one piece, and string
// literals copied whole.
#pragma once

#include "core/conversion_state.h"
#include "core/flow.h"

// Notes a quote at SCAN_POS: when the character of CUR_LINE there is an
// apostrophe or a double quote, OPEN_QUOTE becomes that character; any
// other character leaves OPEN_QUOTE as it is. SCAN_POS does not move.
// Both are on the path of every operator character and digit: they are
// inline, the rare branch of AddSpecialChar out of line.
inline void NoteQuote(ConversionState& s) {
  const char c = s.loop.CUR_LINE[static_cast<std::size_t>(s.scan.SCAN_POS - 1)];
  if (c == '\'' || c == '"') s.expr.OPEN_QUOTE.assign(1, c);
}

// Takes the special character of CUR_LINE at SCAN_POS (which must lie on the
// line, as after a token of kind kSpecialChar) into OPERAND and moves
// SCAN_POS past it. The character joins the run gathered so far when it is
// glued to it (SEP_SEEN empty) and OPEN_QUOTE is empty; otherwise
// FlushOperand places the run first and the character begins a new operand.
// Called after NoteQuote, so that an opening quote always begins an operand
// of its own.
void StartOperandWith(ConversionState& s, char c);
inline void AddSpecialChar(ConversionState& s) {
  const char c = s.loop.CUR_LINE[static_cast<std::size_t>(s.scan.SCAN_POS - 1)];
  if (s.scan.SEP_SEEN.empty() && s.expr.OPEN_QUOTE.empty()) {
    s.expr.OPERAND += c;
  } else {
    StartOperandWith(s, c);
  }
  ++s.scan.SCAN_POS;
}

// Places the gathered operand: TrimOperand, then, when OPERAND is not empty,
// it becomes PIECE for AppendPiece (which may write a full line) and OPERAND
// is emptied. An operand of blanks only is dropped without a piece.
void FlushOperand(ConversionState& s);

// Removes the leading and trailing blanks of OPERAND.
void TrimOperand(ConversionState& s);

// Copies the body of the string literal whose opening quote is already in
// OPERAND, from SCAN_POS on, up to and including the quote that closes it;
// a doubled quote inside the literal is copied and does not close it. Then
// OPEN_QUOTE is emptied, SCAN_POS stands after the closing quote and the
// result is Go. When the line ends first, the rest of the line (trailing
// blanks included) is appended, SCAN_POS becomes LINE_LEN + 1, OPEN_QUOTE
// stays set and the line is given up (LineDone): the literal goes on,
// directly joined, at column 16 of the next line.
Flow CopyQuotedText(ConversionState& s);
