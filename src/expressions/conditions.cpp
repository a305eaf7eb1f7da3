#include "expressions/conditions.h"

#include "driver/command_closing.h"
#include "expressions/operands.h"
#include "output/output_writer.h"
#include "scanner/token_reader.h"

namespace {

using namespace std::string_view_literals;

constexpr std::string_view kLogicalExpression = "LogicalExpression";

// CONNECTOR between a relational operator and the next logical one; it is
// never written.
constexpr std::string_view kRelationMarker = "should be empty after print and next relational one";

bool IsIfCommand(const ConversionState& s) {
  return s.CMD_NO >= 1 && s.CMD_NO <= kCommandCount && s.COMMAND_TABLE[s.CMD_NO] == "IF"sv;
}

std::string_view CommandWord(const ConversionState& s) {
  const std::string_view name =
      s.CMD_NO >= 1 && s.CMD_NO <= kCommandCount ? std::string_view(s.COMMAND_TABLE[s.CMD_NO]) : "";
  if (name == "DO IF"sv) return "do if";
  if (name == "ELSE IF"sv) return "else if";
  if (name == "REJECT IF"sv) return "select if not";
  return "select if";
}

// The character at SCAN_POS: "(" and ")" are counted for the condition and
// for the operand being gathered; a quote opens a string literal.
void CountParenthesis(ConversionState& s) {
  const char c = s.CUR_LINE[static_cast<std::size_t>(s.SCAN_POS - 1)];
  if (c == '(') {
    ++s.LPAREN_AT;
    ++s.LPARENS;
  } else if (c == ')') {
    ++s.RPAREN_AT;
    ++s.RPARENS;
  }
  NoteQuote(s);
}

void SubstituteBlank(ConversionState& s) {
  if (s.OPERAND == "BLANK"sv || s.OPERAND == "-0"sv) s.OPERAND = s.BLANK_VALUE;
}

void WriteLeadParens(ConversionState& s) {
  AppendPieceOf(s, s.LEAD_PARENS);
  s.LEAD_PARENS.clear();
}

// LEFT_OPERAND and REL_OP stay: a relation that lacks them uses them again.
void WriteRelation(ConversionState& s) {
  WriteLeadParens(s);
  AppendPieceOf(s, s.LEFT_OPERAND);
  AppendPieceOf(s, s.REL_OP);
  WriteRightOperand(s);
}

Flow CheckRelation(ConversionState& s) {
  if (s.LEFT_OPERAND.empty() || s.REL_OP.empty()) {
    return ReportSyntaxError(s, " *** no or faulty relational expression specified ***");
  }
  if (s.OPERAND.empty()) return ReportSyntaxError(s, " *** no right operand specified ***");
  return Flow::Go;
}

// At the ")" that balances the condition.
Flow FinishCondition(ConversionState& s) {
  MoveOuterParentheses(s);
  RETURN_IF_LINE_DONE(CheckRelation(s));
  WriteRelation(s);
  FlushIfConvenient(s);
  s.PHASE = 0;
  s.LEFT_OPERAND.clear();
  s.REL_OP.clear();
  return Flow::Go;
}

Flow HandleRelationalOperator(ConversionState& s) {
  if (!s.CONNECTOR.empty()) {
    return ReportSyntaxError(s, " *** relational operator after another without intermediate logical operator ***");
  }
  s.CONNECTOR = kRelationMarker;
  s.REL_OP = s.TOKEN;
  MoveOuterParentheses(s);
  if (!s.OPERAND.empty()) {
    s.LEFT_OPERAND.swap(s.OPERAND);
    s.OPERAND.clear();
  } else if (s.LEFT_OPERAND.empty()) {
    return ReportSyntaxError(s, " *** no left operand specified ***");
  }
  return Flow::Go;
}

// AND or OR: the relation before it is complete and is written, then the
// operator, which ends the output line in the Convenient style.
Flow HandleLogicalOperator(ConversionState& s) {
  RETURN_IF_LINE_DONE(CheckRelation(s));
  s.CONNECTOR = s.TOKEN;
  MoveOuterParentheses(s);
  WriteRelation(s);
  PlacePieceOf(s, s.CONNECTOR);
  s.CONNECTOR.clear();
  return Flow::Go;
}

void HandleNot(ConversionState& s) {
  MoveOuterParentheses(s);
  WriteLeadParens(s);
  s.CONNECTOR.clear();
  AppendPieceOf(s, "NOT");
}

// A reserved word or the equals sign, by its class.
Flow HandleConditionWord(ConversionState& s) {
  const std::string_view word_class = s.WORD_CLASS;
  if (word_class == "Relational"sv) return HandleRelationalOperator(s);
  if (word_class == "Logical"sv) return HandleLogicalOperator(s);
  if (word_class == "NOT"sv) {
    HandleNot(s);
  } else if (s.TOKEN == "BLANK"sv) {
    s.OPERAND += s.BLANK_VALUE;
  } else {
    // Function names, TO, THRU, LO, HI and the rest pass into the operand.
    s.OPERAND += s.TOKEN;
  }
  return Flow::Go;
}

// A variable: wrapped by the missing-value treatment, and in the four
// condition commands always read through value().
void AppendConditionName(ConversionState& s) {
  const bool always_value = s.MISSING_MODE == "Missing"sv && !IsIfCommand(s);
  if (always_value) s.OPERAND += "value(";
  if (!s.WRAP_OPEN.empty()) s.OPERAND += s.WRAP_OPEN;
  s.OPERAND += s.TOKEN;
  if (!s.WRAP_CLOSE.empty()) s.OPERAND += s.WRAP_CLOSE;
  if (always_value) s.OPERAND += ')';
}

Flow CheckNothingAfterCondition(ConversionState& s) {
  if (s.SCAN_POS >= 1 && s.SCAN_POS <= s.LINE_LEN &&
      s.CUR_LINE.find_first_not_of(' ', static_cast<std::size_t>(s.SCAN_POS - 1)) != std::string::npos) {
    return ReportSyntaxError(s, " *** redundant specifications after logical expression ***");
  }
  return Flow::Go;
}

}  // namespace

Flow StartCondition(ConversionState& s) {
  s.OUT_LINE = CommandWord(s);
  ResetExpressionState(s);
  return ContinueCondition(s);
}

Flow ContinueCondition(ConversionState& s) {
  s.SCAN_POS = 16;
  if (ConditionIsOpen(s)) RETURN_IF_LINE_DONE(ConvertCondition(s));
  return CheckNothingAfterCondition(s);
}

void ResetExpressionState(ConversionState& s) {
  FlushIfConvenient(s);
  s.PHASE = -1;
  s.LPAREN_AT = 0;
  s.RPAREN_AT = 0;
  s.LPARENS = 0;
  s.RPARENS = 0;
  s.LEFT_OPERAND.clear();
  s.REL_OP.clear();
  s.OPERAND.clear();
  s.LEAD_PARENS.clear();
  s.TRAIL_PARENS.clear();
  s.CONNECTOR.clear();
  s.OPEN_QUOTE.clear();
}

Flow ConvertCondition(ConversionState& s) {
  for (;;) {
    if (!s.OPEN_QUOTE.empty()) {
      RETURN_IF_LINE_DONE(CopyQuotedText(s));
      continue;
    }
    s.LEN_VAR_NAME = 0;
    RETURN_IF_LINE_DONE(NextToken(s));
    // While a condition is read PENDING is empty or already names it.
    if (s.PENDING.empty()) s.PENDING = kLogicalExpression;
    if (s.LEN_VAR_NAME == -1) {
      CountParenthesis(s);
      s.OPERAND += s.CUR_LINE[static_cast<std::size_t>(s.SCAN_POS - 1)];
      ++s.SCAN_POS;
      if (s.RPAREN_AT == s.LPAREN_AT && s.LPAREN_AT > 0) return FinishCondition(s);
    }
    // Only the first token can meet this: a condition begins with "(".
    if (s.LPAREN_AT == 0) return ReportSyntaxError(s, " *** no obliged left parenthesis specified ***");
    if (s.LEN_VAR_NAME == -2 || s.LEN_VAR_NAME == -3) {
      RETURN_IF_LINE_DONE(HandleConditionWord(s));
    } else if (s.LEN_VAR_NAME > 0) {
      AppendConditionName(s);
    }
  }
}

void WriteRightOperand(ConversionState& s) {
  AppendPieceOf(s, s.OPERAND);
  s.OPERAND.clear();
  AppendPieceOf(s, s.TRAIL_PARENS);
  s.TRAIL_PARENS.clear();
  s.LPARENS = 0;
  s.RPARENS = 0;
  s.PENDING = {};
}

void MoveOuterParentheses(ConversionState& s) {
  std::string& op = s.OPERAND;
  // Counted from the ends and cut once, so that a long run costs no more
  // than one pass over it.
  std::size_t front = 0;
  std::size_t lead = 0;
  while (s.RPARENS < s.LPARENS) {
    if (front < op.size() && op[front] == ' ') ++front;
    if (front >= op.size() || op[front] != '(') break;
    ++front;
    ++lead;
    --s.LPARENS;
  }
  if (front > 0) op.erase(0, front);
  if (lead > 0) s.LEAD_PARENS.append(lead, '(');

  std::size_t back = op.size();
  std::size_t trail = 0;
  while (s.RPARENS > s.LPARENS) {
    if (back > 0 && op[back - 1] == ' ') --back;
    if (back == 0 || op[back - 1] != ')') break;
    --back;
    ++trail;
    --s.RPARENS;
  }
  if (back < op.size()) op.erase(back);
  if (trail > 0) s.TRAIL_PARENS.insert(0, trail, ')');
  SubstituteBlank(s);
}

void CloseCondition(ConversionState& s) {
  ReportInsideHalfBuiltLine(s, " *** unfinished logical (string) expression, no matching parenthesis (quote) ***");
  WriteRelation(s);
}

void ReportInsideHalfBuiltLine(ConversionState& s, std::string_view message, std::string_view second) {
  s.PIECE.swap(s.OUT_LINE);
  CountSyntaxError(s, message);
  if (!second.empty()) WriteFixedLine(s, second);
  s.OUT_LINE.assign(1, ' ');
  s.OUT_LINE += s.PIECE;
  s.PIECE.clear();
}
