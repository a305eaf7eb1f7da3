#include "expressions/arithmetic.h"

#include <string_view>

#include "errors/syntax_errors.h"
#include "expressions/conditions.h"
#include "expressions/operands.h"
#include "output/output_writer.h"
#include "scanner/token_reader.h"

namespace {

using namespace std::string_view_literals;

constexpr std::string_view kArithmeticExpression = "ArithmeticExpression";

// PHASE only has to tell the target, the equals sign and the expression
// apart; it stops counting there, so that no expression can overflow it.
constexpr int kExpressionPhase = 3;

// A token of the expression itself, by its kind.
Flow ConvertExpressionToken(ConversionState& s) {
  switch (s.LEN_VAR_NAME) {
    case -1:
      NoteQuote(s);
      AddSpecialChar(s);
      return Flow::Go;
    case -2:
      if (s.WORD_CLASS != "Function"sv) {
        return ReportSyntaxError(s, " *** illegal reserved word specified in arithmetic expression ***");
      }
      FlushOperand(s);
      AppendPieceOf(s, s.TOKEN);
      return Flow::Go;
    case -3:
      return ReportSyntaxError(s, " *** equal sign illegally specified in arithmetic expression ***");
    default:
      FlushOperand(s);
      s.PIECE = s.WRAP_OPEN;
      s.PIECE += s.TOKEN;
      s.PIECE += s.WRAP_CLOSE;
      AppendPiece(s);
      return Flow::Go;
  }
}

}  // namespace

Flow StartCompute(ConversionState& s) {
  s.OUT_LINE = "compute";
  FlushIfConvenient(s);
  s.PHASE = 0;
  s.LEFT_OPERAND.clear();
  s.REL_OP.clear();
  s.OPERAND.clear();
  s.LEAD_PARENS.clear();
  s.TRAIL_PARENS.clear();
  s.OPEN_QUOTE.clear();
  return ContinueCompute(s);
}

Flow ContinueCompute(ConversionState& s) {
  s.SCAN_POS = 16;
  return ConvertArithmetic(s);
}

Flow StartIf(ConversionState& s) {
  s.OUT_LINE = "if";
  ResetExpressionState(s);
  return ContinueIf(s);
}

Flow ContinueIf(ConversionState& s) {
  s.SCAN_POS = 16;
  if (ConditionIsOpen(s)) RETURN_IF_LINE_DONE(ConvertCondition(s));
  return ConvertArithmetic(s);
}

Flow ConvertArithmetic(ConversionState& s) {
  for (;;) {
    if (s.CMD_ERRORS > 0) return Flow::Go;
    if (!s.OPEN_QUOTE.empty()) {
      RETURN_IF_LINE_DONE(CopyQuotedText(s));
      continue;
    }
    s.LEN_VAR_NAME = 0;
    RETURN_IF_LINE_DONE(NextToken(s));
    // While an assignment is read PENDING is empty or already names it.
    if (s.PENDING.empty()) s.PENDING = kArithmeticExpression;
    if (s.PHASE < kExpressionPhase) ++s.PHASE;
    if (s.PHASE == 1) {
      // NextToken has refused anything but a name or a reserved word.
      if (s.LEN_VAR_NAME == -2) {
        return ReportSyntaxError(s, " *** reserved word used for variable name in arithmetic expression ***");
      }
      AppendPieceOf(s, s.TOKEN);
    } else if (s.PHASE == 2) {
      // The last character examined: a name that ends at "=" counts as it.
      if (s.CHAR_CLASS != CharClass::EqualSign) {
        return ReportSyntaxError(s, " *** no equals sign after variable name specified in arithmetic expression ***");
      }
      AppendPieceOf(s, "=");
    } else {
      RETURN_IF_LINE_DONE(ConvertExpressionToken(s));
    }
  }
}

void CloseArithmetic(ConversionState& s) {
  if (s.PHASE < kExpressionPhase) {
    ReportInsideHalfBuiltLine(s, " *** no complete arithmetic expression specified ***");
    WriteRightOperand(s);
  } else if (!s.OPEN_QUOTE.empty()) {
    ReportInsideHalfBuiltLine(s, " *** unfinished string expression, no matching quote ***",
                              " (this may be due to an uneven number of specified quotes within an expression)");
    WriteRightOperand(s);
  } else {
    FlushOperand(s);
  }
}
