#include "values/value_lists.h"

#include "core/card_layout.h"
#include "core/vocabulary.h"
#include "errors/syntax_errors.h"
#include "expressions/operands.h"
#include "output/output_writer.h"
#include "scanner/line_text.h"
#include "scanner/token_reader.h"
#include "values/joined_text.h"

using namespace std::string_view_literals;

namespace {

const char* FirstOutputText(int command) {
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

// A character that NextToken delivers as a special character and that
// AddSpecialChar glues to the one before when no separator stands between
// them: not a letter, separator, equals sign or quote.
bool IsGluedCharacter(char c) {
  const char upper = static_cast<char>(c & ~0x20);
  if (upper >= 'A' && upper <= 'Z') return false;
  return c != ' ' && c != ',' && c != '=' && c != '\'' && c != '"';
}

// Inside a value specification, after AddSpecialChar: the characters glued
// to the one just taken join OPERAND in one step, leaving the fields as the
// rounds of NextToken and AddSpecialChar that they save would leave them.
// Values are mostly runs of such characters ("1)(21").
void TakeGluedCharacters(ConversionState& s) {
  const std::string_view line = s.loop.CUR_LINE;
  const int end = s.loop.LINE_LEN;
  const int from = s.scan.SCAN_POS;
  int col = from;
  while (col <= end && IsGluedCharacter(line[static_cast<std::size_t>(col - 1)])) ++col;
  if (col == from) return;
  AppendText(s.expr.OPERAND, line.substr(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(col - from)));
  s.scan.TOKEN.clear();
  s.scan.LEN_VAR_NAME = kSpecialChar;
  s.scan.SEP_SEEN = {};
  s.scan.SCAN_POS = col;
  ClassifyChar(s, col - 1);
}

}  // namespace

Flow StartValueList(ConversionState& s) {
  s.out.OUT_LINE = FirstOutputText(s.loop.CMD_NO);
  FlushIfConvenient(s);
  s.cmd.PHASE = kPhaseNameRequired;
  s.expr.OPERAND.clear();
  s.expr.OPEN_QUOTE.clear();
  return ContinueValueList(s);
}

Flow ContinueValueList(ConversionState& s) {
  s.scan.SCAN_POS = kSpecificationColumn;
  return ConvertValueList(s);
}

Flow ConvertValueList(ConversionState& s) {
  for (;;) {
    if (!s.expr.OPEN_QUOTE.empty()) {
      RETURN_IF_LINE_DONE(CopyQuotedText(s));
      continue;
    }
    s.closing.PENDING = PendingTag::RecodeCountMissingValues;
    s.scan.LEN_VAR_NAME = kNoToken;
    RETURN_IF_LINE_DONE(NextToken(s));
    const int kind = s.scan.LEN_VAR_NAME;

    if (s.cmd.PHASE == kPhaseNameRequired) {
      // NextToken has refused everything but names and reserved words.
      if (kind == kReservedWord) {
        return ReportSyntaxError(s, " *** reserved word used for variable name in assignment ***");
      }
      AppendPieceOf(s, s.scan.TOKEN);
      s.cmd.PHASE = kInVariableList;
      continue;
    }
    if (kind >= 1 || (kind == kReservedWord && s.scan.TOKEN == "TO"sv)) {
      // A name after a value specification starts a new variable list.
      FlushOperand(s);
      s.cmd.PHASE = kInVariableList;
      AppendPieceOf(s, s.scan.TOKEN);
      continue;
    }
    if (kind == kEqualSign) {
      --s.scan.SCAN_POS;  // back onto the "="
      if (s.loop.CMD_NO != kCount && s.cmd.PHASE != kInValues) return ReportIllegalCharacter(s);
      AddSpecialChar(s);
      if (s.cmd.PHASE == kInValues) TakeGluedCharacters(s);
      continue;
    }
    // A value specification must open with "("; after a reserved word the
    // character right behind the word is the one checked.
    if (s.cmd.PHASE == kInVariableList && CharacterAt(s, s.scan.SCAN_POS) != "("sv) return ReportIllegalCharacter(s);
    s.cmd.PHASE = kInValues;
    if (kind == kSpecialChar) {
      NoteQuote(s);
      AddSpecialChar(s);
      if (s.expr.OPEN_QUOTE.empty()) TakeGluedCharacters(s);
      continue;
    }
    if (s.scan.WORD_CLASS == "Function"sv || s.scan.WORD_CLASS == "Relational"sv || s.scan.WORD_CLASS == "Logical"sv) {
      return ReportSyntaxError(s, " *** illegal reserved word specified in variable or value specification ***");
    }
    FlushOperand(s);
    if (s.scan.TOKEN == "CONVERT"sv) {
      s.closing.DEFERRED_NOTE = "%$#@!&? KORVANEL *** recoding alpha- into numeric values must be done by hand!";
    }
    AppendPieceOf(s, s.scan.TOKEN == "BLANK"sv ? std::string_view(s.dialogue.BLANKS_AS) : std::string_view(s.scan.TOKEN));
  }
}
