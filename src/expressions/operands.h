// Operands of expressions and value lists: runs of operator characters,
// digits, periods and parentheses gathered into one piece, and string
// literals copied whole.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/conversion_state.h"
#include "core/flow.h"
#include "output/output_writer.h"
#include "platform/text_ops.h"
#include "scanner/token_reader.h"

// `parts` added at the end of `to` in one move: the length is known before
// a byte is copied, so `to` grows at most once. No part may lie in `to`.
template <typename... Parts>
inline void AppendParts(std::string& to, const Parts&... parts) {
  const std::size_t old = to.size();
  const std::size_t n = (std::string_view(parts).size() + ...);
  // The count the operation returns is its own: where the text grows, the
  // library may hand it more than was asked for.
  to.resize_and_overwrite(old + n, [&](char* p, std::size_t) {
    char* at = p + old;
    ((CopyBytes(at, std::string_view(parts).data(), std::string_view(parts).size()),
      at += std::string_view(parts).size()),
     ...);
    return old + n;
  });
}

// Notes a quote at SCAN_POS: when the character of CUR_LINE there is an
// apostrophe or a double quote, OPEN_QUOTE becomes that character; any
// other character leaves OPEN_QUOTE as it is. SCAN_POS does not move.
// Both are on the path of every operator character and digit: they are
// inline, the rare branch of AddSpecialChar out of line.
inline void NoteQuote(ConversionState& s) {
  const char c = s.loop.CUR_LINE[static_cast<std::size_t>(s.scan.SCAN_POS - 1)];
  if (c == '\'' || c == '"') s.expr.OPEN_QUOTE.assign(1, c);
}

// Lets go of the operands, the relational operator, the parentheses held
// and an open quote: a new expression starts.
inline void ClearOperands(ExpressionFields& expr) {
  expr.LEFT_OPERAND.clear();
  expr.REL_OP = {};
  expr.OPERAND.clear();
  expr.LEAD_PARENS.clear();
  expr.TRAIL_PARENS.clear();
  expr.OPEN_QUOTE.clear();
}

// OPERAND ends with a string literal just completed (its closing quote).
inline bool EndsWithLiteral(const ExpressionFields& expr) {
  return !expr.OPERAND.empty() && IsQuote(expr.OPERAND.back());
}

// Takes the special character of CUR_LINE at SCAN_POS (which must lie on the
// line, as after a token of kind kSpecialChar) into OPERAND and moves
// SCAN_POS past it. The character joins the run gathered so far when it is
// glued to it (SEP_SEEN empty, and the run does not end with a completed
// string literal) and OPEN_QUOTE is empty; otherwise FlushOperand places
// the run first and the character begins a new operand. Called after
// NoteQuote, so that an opening quote always begins an operand of its own.
void StartOperandWith(ConversionState& s, char c);
inline void AddSpecialChar(ConversionState& s) {
  const char c = s.loop.CUR_LINE[static_cast<std::size_t>(s.scan.SCAN_POS - 1)];
  if (s.scan.SEP_SEEN.empty() && s.expr.OPEN_QUOTE.empty() && !EndsWithLiteral(s.expr)) {
    s.expr.OPERAND += c;
  } else {
    StartOperandWith(s, c);
  }
  StepOverChar(s);
}

// AddSpecialChar for the special character at SCAN_POS, and then for each
// special character glued behind it up to the next quote, as NextToken and
// AddSpecialChar would take them one by one: they join the run, SCAN_POS
// moves past them, and the scan group is left as NextToken leaves it after
// the last of them (SEP_SEEN empty, CHAR_CLASS its class). Called after
// NoteQuote, as AddSpecialChar is, where NextToken has just read the first
// one and PHASE is not kPhaseNameRequired. A quote ends the run: it opens a
// literal and goes through NoteQuote first.
void AddGluedSpecialChars(ConversionState& s);
inline void AddSpecialRun(ConversionState& s) {
  AddSpecialChar(s);
  const int pos = s.scan.SCAN_POS;
  if (pos <= s.loop.LINE_LEN && s.expr.OPEN_QUOTE.empty() &&
      IsGluedChar(s.loop.CUR_LINE[static_cast<std::size_t>(pos - 1)])) {
    AddGluedSpecialChars(s);
  }
}

// Places the gathered operand: TrimOperand, then, when OPERAND is not empty,
// it is appended as a piece (AppendPieceOf, which may write a full line) and
// OPERAND is emptied. An operand of blanks only is dropped without a piece.
// Most tokens find nothing gathered: that test is inline, the placing
// (PlaceOperand, for an OPERAND that is not empty) out of line.
void PlaceOperand(ConversionState& s);
inline void FlushOperand(ConversionState& s) {
  if (!s.expr.OPERAND.empty()) PlaceOperand(s);
}

// FlushOperand, then AppendPieceOf(piece): an operand with no blank at
// either end goes onto the line together with the piece.
inline void FlushOperandThenAppend(ConversionState& s, std::string_view piece) {
  const std::string& op = s.expr.OPERAND;
  if (op.empty()) {
    AppendPieceOf(s, piece);
  } else if (op.front() != ' ' && op.back() != ' ') {
    AppendPiecesOf(s, op, piece);
    s.expr.OPERAND.clear();
  } else {
    PlaceOperand(s);
    AppendPieceOf(s, piece);
  }
}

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
