#include "values/value_lists.h"

#include <cstdint>

#include "core/card_layout.h"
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

// What a character is to a run of a value specification (below): glued to
// the one before, an equals sign, or the end of the run. Glued are the
// characters that NextToken delivers as special characters and that
// AddSpecialChar joins to the one before when no separator stands between
// them: all but letters, separators, equals signs and quotes.
enum class RunChar : std::uint8_t { Ends, Glued, EqualSign };

struct RunTable {
  RunChar of[256];
  constexpr RunTable() : of() {
    for (int c = 0; c < 256; ++c) of[c] = RunChar::Glued;
    for (int c = 'A'; c <= 'Z'; ++c) of[c] = RunChar::Ends;
    for (int c = 'a'; c <= 'z'; ++c) of[c] = RunChar::Ends;
    for (unsigned char c : {' ', ',', '\'', '"'}) of[c] = RunChar::Ends;
    of[static_cast<unsigned char>('=')] = RunChar::EqualSign;
  }
};
constexpr RunTable kRun;

// The character at SCAN_POS, to a run.
RunChar NextRunChar(const ConversionState& s) {
  if (s.scan.SCAN_POS > s.loop.LINE_LEN) return RunChar::Ends;
  return kRun.of[static_cast<unsigned char>(s.loop.CUR_LINE[static_cast<std::size_t>(s.scan.SCAN_POS - 1)])];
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
  const std::size_t end = static_cast<std::size_t>(s.loop.LINE_LEN);
  std::size_t at = static_cast<std::size_t>(s.scan.SCAN_POS - 1);  // SCAN_POS as an index
  for (;;) {
    const std::size_t from = at;
    while (at < end && kRun.of[static_cast<unsigned char>(line[at])] == RunChar::Glued) ++at;
    if (at > from) {
      AppendText(s.expr.OPERAND, line.substr(from, at - from));
      s.scan.TOKEN = {};
      s.scan.LEN_VAR_NAME = kSpecialChar;
      s.scan.SEP_SEEN = {};
      s.scan.SCAN_POS = static_cast<int>(at) + 1;
      ClassifyChar(s, static_cast<int>(at));  // the last one taken
    }
    if (at >= end || line[at] != '=') return;
    s.scan.TOKEN = "=";
    s.scan.LEN_VAR_NAME = kEqualSign;
    s.scan.WORD_CLASS = "Relational";
    s.scan.SEP_SEEN = " ";
    s.scan.CHAR_CLASS = CharClass::EqualSign;
    StartOperandWith(s, '=');
    s.scan.SCAN_POS = static_cast<int>(++at) + 1;
  }
}

}  // namespace

Flow StartValueList(ConversionState& s) {
  SetText(s.out.OUT_LINE, FirstOutputText(s.loop.CMD_NO));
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

// The steps of a token are inlined into the loop (flatten): they run for
// every token.
[[gnu::flatten]] Flow ConvertValueList(ConversionState& s) {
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
      if (s.cmd.PHASE == kInValues && NextRunChar(s) != RunChar::Ends) TakeGluedCharacters(s);
      continue;
    }
    // A value specification must open with "("; after a reserved word the
    // character right behind the word is the one checked.
    if (s.cmd.PHASE == kInVariableList && CharacterAt(s, s.scan.SCAN_POS) != "("sv) return ReportIllegalCharacter(s);
    s.cmd.PHASE = kInValues;
    if (kind == kSpecialChar) {
      NoteQuote(s);
      AddSpecialChar(s);
      if (s.expr.OPEN_QUOTE.empty() && NextRunChar(s) != RunChar::Ends) TakeGluedCharacters(s);
      continue;
    }
    if (s.scan.WORD_CLASS == "Function"sv || s.scan.WORD_CLASS == "Relational"sv || s.scan.WORD_CLASS == "Logical"sv) {
      return ReportSyntaxError(s, " *** illegal reserved word specified in variable or value specification ***");
    }
    FlushOperand(s);
    if (s.scan.TOKEN == "CONVERT"sv) {
      s.closing.DEFERRED_NOTE = "%$#@!&? KORVANEL *** recoding alpha- into numeric values must be done by hand!";
    }
    AppendPieceOf(s, s.scan.TOKEN == "BLANK"sv ? std::string_view(s.answers.BLANKS_AS) : std::string_view(s.scan.TOKEN));
  }
}
