#include "expressions/arithmetic.h"

#include <string_view>

#include "errors/syntax_errors.h"
#include "expressions/conditions.h"
#include "expressions/operands.h"
#include "output/output_writer.h"
#include "scanner/token_reader.h"

namespace {

using namespace std::string_view_literals;

// PHASE only has to tell the target, the equals sign and the expression
// apart; it stops counting there, so that no expression can overflow it.
constexpr int kTargetPhase = 1;
constexpr int kEqualsPhase = 2;
constexpr int kExpressionPhase = 3;

// A token of the expression itself, by its kind.
Flow ConvertExpressionToken(ConversionState& s) {
  switch (s.scan.LEN_VAR_NAME) {
    case kSpecialChar:
      NoteQuote(s);
      AddSpecialRun(s);
      return Flow::Go;
    case kReservedWord:
      if (s.scan.WORD_CLASS != WordClass::Function) {
        return ReportSyntaxError(s, " *** illegal reserved word specified in arithmetic expression ***");
      }
      FlushOperandThenAppend(s, s.scan.TOKEN);
      return Flow::Go;
    case kEqualSign:
      return ReportSyntaxError(s, " *** equal sign illegally specified in arithmetic expression ***");
    default:
      if (s.answers.WRAP_OPEN.empty() && s.answers.WRAP_CLOSE.empty()) {
        FlushOperandThenAppend(s, s.scan.TOKEN);
      } else {
        FlushOperand(s);
        s.out.PIECE.clear();
        AppendParts(s.out.PIECE, s.answers.WRAP_OPEN, s.scan.TOKEN, s.answers.WRAP_CLOSE);
        AppendPiece(s);
      }
      return Flow::Go;
  }
}

}  // namespace

Flow StartCompute(ConversionState& s) {
  SetText(s.out.OUT_LINE, "compute");
  FlushIfConvenient(s);
  s.scan.PHASE = kPhaseNameRequired;
  ClearOperands(s.expr);
  return ContinueCompute(s);
}

Flow ContinueCompute(ConversionState& s) {
  StartSpecification(s);
  return ConvertArithmetic(s);
}

Flow StartIf(ConversionState& s) {
  SetText(s.out.OUT_LINE, "if");
  ResetExpressionState(s);
  return ContinueIf(s);
}

Flow ContinueIf(ConversionState& s) {
  StartSpecification(s);
  if (ConditionIsOpen(s)) RETURN_IF_LINE_DONE(ConvertCondition(s));
  return ConvertArithmetic(s);
}

Flow ConvertArithmetic(ConversionState& s) {
  for (;;) {
    if (s.loop.CMD_ERRORS > 0) return Flow::Go;
    if (!s.expr.OPEN_QUOTE.empty()) {
      RETURN_IF_LINE_DONE(CopyQuotedText(s));
      continue;
    }
    ReleaseToken(s);
    RETURN_IF_LINE_DONE(NextToken(s));
    // While an assignment is read PENDING is empty or already names it.
    if (s.closing.PENDING == PendingTag::None) s.closing.PENDING = PendingTag::ArithmeticExpression;
    if (s.scan.PHASE < kExpressionPhase) ++s.scan.PHASE;
    if (s.scan.PHASE == kTargetPhase) {
      // NextToken has refused anything but a name or a reserved word.
      if (s.scan.LEN_VAR_NAME == kReservedWord) {
        return ReportSyntaxError(s, " *** reserved word used for variable name in arithmetic expression ***");
      }
      AppendPieceOf(s, s.scan.TOKEN);
    } else if (s.scan.PHASE == kEqualsPhase) {
      // The last character examined: a name that ends at "=" counts as it.
      if (s.scan.CHAR_CLASS != CharClass::EqualSign) {
        return ReportSyntaxError(s, " *** no equals sign after variable name specified in arithmetic expression ***");
      }
      AppendPieceOf(s, "=");
    } else {
      RETURN_IF_LINE_DONE(ConvertExpressionToken(s));
    }
  }
}

void CloseArithmetic(ConversionState& s) {
  if (s.scan.PHASE < kExpressionPhase) {
    ReportInsideHalfBuiltLine(s, " *** no complete arithmetic expression specified ***");
    WriteRightOperand(s);
  } else if (!s.expr.OPEN_QUOTE.empty()) {
    ReportInsideHalfBuiltLine(s, " *** unfinished string expression, no matching quote ***",
                              " (this may be due to an uneven number of specified quotes within an expression)");
    WriteRightOperand(s);
  } else {
    FlushOperand(s);
  }
}
