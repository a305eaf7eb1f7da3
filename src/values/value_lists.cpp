#include "values/value_lists.h"

#include "core/vocabulary.h"
#include "errors/syntax_errors.h"
#include "expressions/operands.h"
#include "output/output_writer.h"
#include "platform/text_ops.h"
#include "scanner/line_text.h"
#include "scanner/token_reader.h"
#include "values/joined_text.h"

using namespace std::string_view_literals;

namespace {

std::string_view FirstOutputText(int command) {
  if (command == kRecode) return "recode";
  if (command == kCount) return "count";
  return "missing values";
}

Flow ReportIllegalCharacter(ConversionState& s) {
  return ReportSyntaxError(s, JoinedText{" *** illegal character '", CharacterAt(s, s.scan.SCAN_POS),
                                         "' after initial variable name(s), '(' expected ***"});
}

// PHASE: no name read yet (a name is required), in a variable list, in a
// value specification.
constexpr int kInVariableList = 1;
constexpr int kInValues = 2;

// The run of a value specification (below) goes on at SCAN_POS: with a
// glued character or an equals sign.
bool RunGoesOn(const ConversionState& s) {
  if (s.scan.SCAN_POS > s.loop.LINE_LEN) return false;
  const char c = s.loop.CUR_LINE[static_cast<std::size_t>(s.scan.SCAN_POS - 1)];
  return IsGluedChar(c) || c == '=';
}

// Inside a value specification, after AddSpecialChar: the characters glued
// to the one just taken, and every equals sign with the characters glued to
// it, are taken in one loop, and the fields are left as the rounds of
// NextToken and AddSpecialChar that they save would leave them. A glued
// character joins OPERAND; an equals sign, which the token reader always
// marks as separated, places OPERAND and begins the next one. Values are
// mostly such runs ("20=1)(21").
void TakeGluedCharacters(ConversionState& s) {
  const std::string_view line = s.loop.CUR_LINE;
  for (int at = s.scan.SCAN_POS;;) {
    const int to = EndOfGluedRun(s, at);
    if (to > at) {
      AppendText(s.expr.OPERAND, line.substr(static_cast<std::size_t>(at - 1), static_cast<std::size_t>(to - at)));
      TakeGluedChars(s, to);
    }
    if (to > s.loop.LINE_LEN || line[static_cast<std::size_t>(to - 1)] != '=') return;
    StartOperandWith(s, '=');
    TakeEqualSign(s);
    at = to + 1;
  }
}

// Functions and relational and logical operators have no place in a value
// list.
bool IsOperatorWord(WordClass c) {
  switch (c) {
    case WordClass::Function:
    case WordClass::Relational:
    case WordClass::Logical:
      return true;
    case WordClass::None:
    case WordClass::Not:
    case WordClass::ItsOwn:
      return false;
  }
  return false;
}

}  // namespace

Flow StartValueList(ConversionState& s) {
  SetText(s.out.OUT_LINE, FirstOutputText(s.loop.CMD_NO));
  FlushIfConvenient(s);
  s.scan.PHASE = kPhaseNameRequired;
  s.expr.OPERAND.clear();
  s.expr.OPEN_QUOTE.clear();
  return ContinueValueList(s);
}

Flow ContinueValueList(ConversionState& s) {
  StartSpecification(s);
  return ConvertValueList(s);
}

// The steps of a token are inlined into the loop (flatten): they run for
// every token.
[[gnu::flatten]] Flow ConvertValueList(ConversionState& s) {
  for (;;) {
    if (!s.expr.OPEN_QUOTE.empty()) {
      RETURN_IF_LINE_DONE(CopyQuotedText(s));
      continue;
    }
    s.closing.PENDING = PendingTag::RecodeCountMissingValues;
    ReleaseToken(s);
    RETURN_IF_LINE_DONE(NextToken(s));
    const int kind = s.scan.LEN_VAR_NAME;

    if (s.scan.PHASE == kPhaseNameRequired) {
      // NextToken has refused everything but names and reserved words.
      if (kind == kReservedWord) {
        return ReportSyntaxError(s, " *** reserved word used for variable name in assignment ***");
      }
      AppendPieceOf(s, s.scan.TOKEN);
      s.scan.PHASE = kInVariableList;
      continue;
    }
    if (kind >= 1 || (kind == kReservedWord && s.scan.TOKEN == "TO"sv)) {
      // A name after a value specification starts a new variable list.
      FlushOperand(s);
      s.scan.PHASE = kInVariableList;
      AppendPieceOf(s, s.scan.TOKEN);
      continue;
    }
    if (kind == kEqualSign) {
      ScanFrom(s, s.scan.SCAN_POS - 1);  // back onto the "="
      if (s.loop.CMD_NO != kCount && s.scan.PHASE != kInValues) return ReportIllegalCharacter(s);
      AddSpecialChar(s);
      if (s.scan.PHASE == kInValues && RunGoesOn(s)) TakeGluedCharacters(s);
      continue;
    }
    // A value specification must open with "("; after a reserved word the
    // character right behind the word is the one checked.
    if (s.scan.PHASE == kInVariableList && CharacterAt(s, s.scan.SCAN_POS) != "("sv) return ReportIllegalCharacter(s);
    s.scan.PHASE = kInValues;
    if (kind == kSpecialChar) {
      NoteQuote(s);
      AddSpecialChar(s);
      if (s.expr.OPEN_QUOTE.empty() && RunGoesOn(s)) TakeGluedCharacters(s);
      continue;
    }
    if (IsOperatorWord(s.scan.WORD_CLASS)) {
      return ReportSyntaxError(s, " *** illegal reserved word specified in variable or value specification ***");
    }
    FlushOperand(s);
    if (s.scan.TOKEN == "CONVERT"sv) {
      s.closing.DEFERRED_NOTE = "%$#@!&? KORVANEL *** recoding alpha- into numeric values must be done by hand!";
    }
    AppendPieceOf(s, s.scan.TOKEN == "BLANK"sv ? std::string_view(s.answers.BLANKS_AS) : std::string_view(s.scan.TOKEN));
  }
}
