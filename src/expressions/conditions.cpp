#include "expressions/conditions.h"

#include "core/vocabulary.h"
#include "errors/syntax_errors.h"
#include "expressions/operands.h"
#include "output/output_writer.h"
#include "platform/text_ops.h"
#include "scanner/token_reader.h"

namespace {

using namespace std::string_view_literals;

// CONNECTOR between a relational operator and the next logical one; it is
// never written.
constexpr std::string_view kRelationMarker = "should be empty after print and next relational one";

// The text of the table for a relational operator as read: one of the six
// relational words (GE to NE), or the equals sign.
std::string_view RelationalWord(std::string_view token) {
  if (token.size() == 2) {
    for (int i = kGeWord; i <= kNeWord; ++i) {
      if (token == kReservedWords[i]) return kReservedWords[i];
    }
  }
  return "=";
}

bool IsIfCommand(const ConversionState& s) { return s.loop.CMD_NO == kIf; }

std::string_view CommandWord(const ConversionState& s) {
  if (s.loop.CMD_NO == kDoIf) return "do if";
  if (s.loop.CMD_NO == kElseIf) return "else if";
  if (s.loop.CMD_NO == kRejectIf) return "select if not";
  return "select if";
}

// The character `c` at SCAN_POS: "(" and ")" are counted for the condition
// and for the operand being gathered; a quote opens a string literal (as
// NoteQuote notes it). True when the character ends a run of special
// characters: a quote, or the ")" that completes the condition.
bool CountParenthesis(ExpressionFields& e, char c) {
  if (c == '(') {
    ++e.LPAREN_AT;
    ++e.LPARENS;
    return false;
  }
  if (c == ')') {
    ++e.RPAREN_AT;
    ++e.RPARENS;
    return e.RPAREN_AT == e.LPAREN_AT;
  }
  if (IsQuote(c)) {
    e.OPEN_QUOTE.assign(1, c);
    return true;
  }
  return false;
}

// The condition has had its last ")".
bool ConditionIsComplete(const ExpressionFields& e) { return e.RPAREN_AT == e.LPAREN_AT && e.LPAREN_AT > 0; }

// The special character at SCAN_POS and those glued behind it, as NextToken
// would read them one by one: each is counted (CountParenthesis), joins
// OPERAND, and SCAN_POS moves past it. The run ends before a letter, a
// separator or "=", after a quote (it opens a literal), after the ")" that
// completes the condition (true is returned) and after a first character
// other than "(" (the condition then lacks its left parenthesis). The scan
// group is left as NextToken leaves it after the last character taken.
bool TakeSpecialChars(ConversionState& s) {
  const char* line = s.loop.CUR_LINE.data();
  const int from = s.scan.SCAN_POS;
  const int end = s.loop.LINE_LEN;
  ExpressionFields& e = s.expr;
  int pos = from;
  for (;;) {
    const bool ends_run = CountParenthesis(e, line[pos - 1]);
    ++pos;
    if (ends_run || pos > end || e.LPAREN_AT == 0 || !IsSpecialChar(line[pos - 1])) break;
  }
  if (pos - from == 1) {
    e.OPERAND.push_back(line[from - 1]);
    StepOverChar(s);
  } else {
    AppendText(e.OPERAND, std::string_view(line + from - 1, static_cast<std::size_t>(pos - from)));
    TakeGluedChars(s, pos);
  }
  // A quote never completes it: the condition was open before the run.
  return ConditionIsComplete(e);
}

[[gnu::noinline]] void PutBlankValue(ConversionState& s) { SetText(s.expr.OPERAND, s.answers.BLANK_VALUE); }

void SubstituteBlank(ConversionState& s) {
  if (s.expr.OPERAND == "BLANK"sv || s.expr.OPERAND == "-0"sv) PutBlankValue(s);
}

void WriteLeadParens(ConversionState& s) {
  if (s.expr.LEAD_PARENS.empty()) return;
  AppendPieceOf(s, s.expr.LEAD_PARENS);
  s.expr.LEAD_PARENS.clear();
}

// `n` copies of the parenthesis that `parens` holds a run of, added at the
// end of `to`: most moves are of one or two.
constexpr std::string_view kOpenParens = "((((((((((((((((";
constexpr std::string_view kCloseParens = "))))))))))))))))";
void AppendParens(std::string& to, std::size_t n, std::string_view parens) {
  if (n <= parens.size()) {
    AppendText(to, parens.substr(0, n));
  } else {
    to.append(n, parens[0]);
  }
}

// The surplus parentheses of MoveOuterParentheses, where LPARENS and
// RPARENS differ; out of line, so that the usual balanced case stays short.
[[gnu::noinline]] void MoveSurplusParentheses(ConversionState& s) {
  std::string& op = s.expr.OPERAND;
  // Counted from the ends and cut once, so that a long run costs no more
  // than one pass over it.
  std::size_t front = 0;
  std::size_t lead = 0;
  while (s.expr.RPARENS < s.expr.LPARENS) {
    if (front < op.size() && op[front] == ' ') ++front;
    if (front >= op.size() || op[front] != '(') break;
    ++front;
    ++lead;
    --s.expr.LPARENS;
  }
  if (front > 0) {
    const std::size_t left = op.size() - front;
    MoveBytes(op.data(), op.data() + front, left);
    op.erase(left);
  }
  if (lead > 0) AppendParens(s.expr.LEAD_PARENS, lead, kOpenParens);

  std::size_t back = op.size();
  std::size_t trail = 0;
  while (s.expr.RPARENS > s.expr.LPARENS) {
    if (back > 0 && op[back - 1] == ' ') --back;
    if (back == 0 || op[back - 1] != ')') break;
    --back;
    ++trail;
    --s.expr.RPARENS;
  }
  if (back < op.size()) op.erase(back);
  if (trail == 0) return;
  if (s.expr.TRAIL_PARENS.empty()) {
    AppendParens(s.expr.TRAIL_PARENS, trail, kCloseParens);
  } else {
    s.expr.TRAIL_PARENS.insert(0, trail, ')');
  }
}

// What WriteRightOperand leaves once the operand is written.
void ForgetRightOperand(ConversionState& s) {
  s.expr.OPERAND.clear();
  s.expr.TRAIL_PARENS.clear();
  s.expr.LPARENS = 0;
  s.expr.RPARENS = 0;
  s.closing.PENDING = PendingTag::None;
}

// LEFT_OPERAND and REL_OP stay: a relation that lacks them uses them again.
// Pieces given after the relation are appended behind it.
template <typename... After>
void WriteRelation(ConversionState& s, const After&... after) {
  ExpressionFields& e = s.expr;
  AppendPiecesOf(s, e.LEAD_PARENS, e.LEFT_OPERAND, e.REL_OP, e.OPERAND, e.TRAIL_PARENS, after...);
  e.LEAD_PARENS.clear();
  ForgetRightOperand(s);
}

Flow CheckRelation(ConversionState& s) {
  if (s.expr.LEFT_OPERAND.empty() || s.expr.REL_OP.empty()) {
    return ReportSyntaxError(s, " *** no or faulty relational expression specified ***");
  }
  if (s.expr.OPERAND.empty()) return ReportSyntaxError(s, " *** no right operand specified ***");
  return Flow::Go;
}

// At the ")" that balances the condition.
Flow FinishCondition(ConversionState& s) {
  MoveOuterParentheses(s);
  RETURN_IF_LINE_DONE(CheckRelation(s));
  WriteRelation(s);
  FlushIfConvenient(s);
  s.scan.PHASE = kPhaseNameRequired;
  s.expr.LEFT_OPERAND.clear();
  s.expr.REL_OP = {};
  return Flow::Go;
}

Flow HandleRelationalOperator(ConversionState& s) {
  if (!s.expr.CONNECTOR.empty()) {
    return ReportSyntaxError(s, " *** relational operator after another without intermediate logical operator ***");
  }
  s.expr.CONNECTOR = kRelationMarker;
  s.expr.REL_OP = RelationalWord(s.scan.TOKEN);
  MoveOuterParentheses(s);
  if (!s.expr.OPERAND.empty()) {
    // Copied rather than swapped: both keep the room they have grown.
    SetText(s.expr.LEFT_OPERAND, s.expr.OPERAND);
    s.expr.OPERAND.clear();
  } else if (s.expr.LEFT_OPERAND.empty()) {
    return ReportSyntaxError(s, " *** no left operand specified ***");
  }
  return Flow::Go;
}

// AND or OR: the relation before it is complete and is written, then the
// operator, which ends the output line in the Convenient style.
Flow HandleLogicalOperator(ConversionState& s) {
  RETURN_IF_LINE_DONE(CheckRelation(s));
  // The token is one of the two logical words; CONNECTOR holds the word of
  // the table.
  s.expr.CONNECTOR = s.scan.TOKEN == kReservedWords[kAndWord] ? kReservedWords[kAndWord] : kReservedWords[kOrWord];
  MoveOuterParentheses(s);
  if (IsConvenient(s)) {
    WriteRelation(s);
    PlacePieceOf(s, s.expr.CONNECTOR);
  } else {
    // In the Condensed style placing is packing: the word goes with the relation.
    WriteRelation(s, s.expr.CONNECTOR);
  }
  s.expr.CONNECTOR = {};
  return Flow::Go;
}

void HandleNot(ConversionState& s) {
  MoveOuterParentheses(s);
  WriteLeadParens(s);
  s.expr.CONNECTOR = {};
  AppendPieceOf(s, kReservedWords[kNotWord]);
}

// A reserved word or the equals sign (of class Relational), by its class.
Flow HandleConditionWord(ConversionState& s) {
  switch (s.scan.WORD_CLASS) {
    case WordClass::Relational:
      return HandleRelationalOperator(s);
    case WordClass::Logical:
      return HandleLogicalOperator(s);
    case WordClass::Not:
      HandleNot(s);
      return Flow::Go;
    case WordClass::None:
    case WordClass::Function:
    case WordClass::ItsOwn:
      break;
  }
  if (s.scan.TOKEN == "BLANK"sv) {
    AppendText(s.expr.OPERAND, s.answers.BLANK_VALUE);
  } else {
    // Function names, TO, THRU, LO, HI and the rest pass into the operand.
    AppendText(s.expr.OPERAND, s.scan.TOKEN);
  }
  return Flow::Go;
}

// A variable: wrapped by the missing-value treatment, and in the four
// condition commands always read through value().
void AppendConditionName(ConversionState& s) {
  const AnswerFields& d = s.answers;
  const bool always_value = d.MISSING_MODE == MissingMode::Missing && !IsIfCommand(s);
  if (d.WRAP_OPEN.empty() && d.WRAP_CLOSE.empty()) {
    if (always_value) {
      AppendParts(s.expr.OPERAND, "value("sv, s.scan.TOKEN, ")"sv);
    } else {
      AppendText(s.expr.OPERAND, s.scan.TOKEN);
    }
  } else if (always_value) {
    AppendParts(s.expr.OPERAND, "value("sv, d.WRAP_OPEN, s.scan.TOKEN, d.WRAP_CLOSE, ")"sv);
  } else {
    AppendParts(s.expr.OPERAND, d.WRAP_OPEN, s.scan.TOKEN, d.WRAP_CLOSE);
  }
}

Flow CheckNothingAfterCondition(ConversionState& s) {
  if (s.scan.SCAN_POS >= 1 && s.scan.SCAN_POS <= s.loop.LINE_LEN &&
      s.loop.CUR_LINE.find_first_not_of(' ', static_cast<std::size_t>(s.scan.SCAN_POS - 1)) != std::string::npos) {
    return ReportSyntaxError(s, " *** redundant specifications after logical expression ***");
  }
  return Flow::Go;
}

}  // namespace

Flow StartCondition(ConversionState& s) {
  SetText(s.out.OUT_LINE, CommandWord(s));
  ResetExpressionState(s);
  return ContinueCondition(s);
}

Flow ContinueCondition(ConversionState& s) {
  StartSpecification(s);
  if (ConditionIsOpen(s)) RETURN_IF_LINE_DONE(ConvertCondition(s));
  return CheckNothingAfterCondition(s);
}

void ResetExpressionState(ConversionState& s) {
  FlushIfConvenient(s);
  s.scan.PHASE = kPhaseAnyToken;
  s.expr.LPAREN_AT = 0;
  s.expr.RPAREN_AT = 0;
  s.expr.LPARENS = 0;
  s.expr.RPARENS = 0;
  s.expr.CONNECTOR = {};
  ClearOperands(s.expr);
}

Flow ConvertCondition(ConversionState& s) {
  for (;;) {
    if (!s.expr.OPEN_QUOTE.empty()) {
      RETURN_IF_LINE_DONE(CopyQuotedText(s));
      continue;
    }
    ReleaseToken(s);
    RETURN_IF_LINE_DONE(NextToken(s));
    // While a condition is read PENDING is empty or already names it.
    if (s.closing.PENDING == PendingTag::None) s.closing.PENDING = PendingTag::LogicalExpression;
    if (s.scan.LEN_VAR_NAME == kSpecialChar && TakeSpecialChars(s)) return FinishCondition(s);
    // Only the first token can meet this: a condition begins with "(".
    if (s.expr.LPAREN_AT == 0) return ReportSyntaxError(s, " *** no obliged left parenthesis specified ***");
    if (s.scan.LEN_VAR_NAME == kReservedWord || s.scan.LEN_VAR_NAME == kEqualSign) {
      RETURN_IF_LINE_DONE(HandleConditionWord(s));
    } else if (s.scan.LEN_VAR_NAME > 0) {
      AppendConditionName(s);
    }
  }
}

void WriteRightOperand(ConversionState& s) {
  AppendPiecesOf(s, s.expr.OPERAND, s.expr.TRAIL_PARENS);
  ForgetRightOperand(s);
}

void MoveOuterParentheses(ConversionState& s) {
  if (s.expr.LPARENS != s.expr.RPARENS) MoveSurplusParentheses(s);
  SubstituteBlank(s);
}

void CloseCondition(ConversionState& s) {
  ReportInsideHalfBuiltLine(s, " *** unfinished logical (string) expression, no matching parenthesis (quote) ***");
  WriteRelation(s);
}
