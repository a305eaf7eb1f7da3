#include "values/labels.h"

#include "core/card_layout.h"
#include "errors/syntax_errors.h"
#include "output/output_writer.h"
#include "scanner/line_text.h"
#include "scanner/token_reader.h"

using namespace std::string_view_literals;

void QuoteLabel(ConversionState& s) {
  TrimLabelText(s);
  std::string& t = s.cmd.TEXT_ACC;
  char quote = '\'';
  if (t.find('\'') != std::string::npos) {
    if (t.find('"') == std::string::npos) {
      quote = '"';
    } else {
      // Every apostrophe doubled, in one pass: a label may hold thousands.
      std::string doubled;
      doubled.reserve(t.size() + t.size() / 4 + 2);
      doubled += quote;
      for (char c : t) {
        doubled += c;
        if (c == '\'') doubled += c;
      }
      doubled += quote;
      t.swap(doubled);
      return;
    }
  }
  // In place: the label is quoted once per pair, on the hot path.
  t.insert(t.begin(), quote);
  t.push_back(quote);
}

Flow StartVarLabels(ConversionState& s) {
  s.out.OUT_LINE = "var labels";
  FlushIfConvenient(s);
  s.scan.LEN_VAR_NAME = kNoToken;
  s.cmd.TEXT_ACC.clear();
  s.cmd.PHASE = 0;
  s.expr.OPEN_QUOTE.clear();
  return ContinueVarLabels(s);
}

Flow ContinueVarLabels(ConversionState& s) {
  s.scan.SCAN_POS = kSpecificationColumn;
  for (;;) {
    // A name whose label was left open on the line before is still pending:
    // NextToken hands it back without scanning.
    RETURN_IF_LINE_DONE(NextToken(s));
    s.cmd.SLASH_AT = ColumnOf(s, '/', s.scan.SCAN_POS);
    if (s.cmd.SLASH_AT == 0) {
      s.cmd.TEXT_ACC += RestOfLine(s, s.scan.SCAN_POS);
      s.closing.PENDING = PendingTag::VarLabels;
      return Flow::LineDone;
    }
    s.cmd.TEXT_ACC += ColumnsOf(s, s.scan.SCAN_POS, s.cmd.SLASH_AT - 1);
    s.scan.LEN_VAR_NAME = kNoToken;
    s.scan.SCAN_POS = s.cmd.SLASH_AT + 1;
    WriteVarLabel(s);
    if (s.scan.SCAN_POS > s.loop.LINE_LEN) return Flow::LineDone;
  }
}

void WriteVarLabel(ConversionState& s) {
  QuoteLabel(s);
  AppendPieceOf(s, s.scan.TOKEN);
  PlacePieceOf(s, s.cmd.TEXT_ACC);
  s.cmd.TEXT_ACC.clear();
  s.closing.PENDING = PendingTag::None;
}

Flow StartValueLabels(ConversionState& s) {
  s.out.OUT_LINE = "add value labels";
  FlushIfConvenient(s);
  s.scan.LEN_VAR_NAME = kNoToken;
  s.cmd.PHASE = 0;
  s.val.VALUE_SPEC.clear();
  s.cmd.TEXT_ACC.clear();
  s.expr.OPEN_QUOTE.clear();
  return ContinueValueLabels(s);
}

Flow ContinueValueLabels(ConversionState& s) {
  s.scan.SCAN_POS = kSpecificationColumn;
  if (s.scan.LEN_VAR_NAME == kNoToken) return ReadValueLabelNames(s);
  return TakeValueLabelText(s);
}

Flow ReadValueLabelNames(ConversionState& s) {
  for (;;) {
    RETURN_IF_LINE_DONE(NextToken(s));
    if (!IsNameOrReservedWord(s.scan.LEN_VAR_NAME)) break;
    s.scan.LEN_VAR_NAME = kNoToken;
    ++s.cmd.PHASE;
    AppendToken(s);
  }
  // The token that ended the list stays in LEN_VAR_NAME (a character or "="),
  // which tells the next line that a value has been reached.
  s.cmd.PHASE = 0;
  FlushIfConvenient(s);
  if (CharacterAt(s, s.scan.SCAN_POS) != "("sv) {
    return ReportSyntaxError(
        s, " *** Left parenthesis expected, '" + std::string(CharacterAt(s, s.scan.SCAN_POS)) + "' found ***");
  }
  s.val.LPAREN_AT = s.scan.SCAN_POS;
  return ReadLabelValue(s);
}

Flow ReadLabelValue(ConversionState& s) {
  s.scan.SCAN_POS = s.val.LPAREN_AT + 1;
  s.val.RPAREN_AT = ColumnOf(s, ')', s.scan.SCAN_POS);
  if (s.val.RPAREN_AT == 0) return ReportSyntaxError(s, " *** no corresponding right parenthesis ***");
  s.val.VALUE_SPEC = ColumnsOf(s, s.scan.SCAN_POS, s.val.RPAREN_AT - 1);
  TrimValueSpec(s);
  if (s.val.VALUE_SPEC == "BLANK"sv || s.val.VALUE_SPEC == "-0"sv) {
    // Only SYSMIS typed in capitals as the blank-field value gives the
    // system-missing dot; the default answer is stored as "sysmis".
    s.val.VALUE_SPEC = s.dialogue.BLANKS_AS == "SYSMIS"sv ? "." : s.dialogue.BLANKS_AS;
  }
  s.scan.SCAN_POS = s.val.RPAREN_AT + 1;
  if (s.val.VALUE_SPEC.empty()) return ReportSyntaxError(s, " *** Value specification is empty ***");
  return TakeValueLabelText(s);
}

Flow TakeValueLabelText(ConversionState& s) {
  s.val.LPAREN_AT = ColumnOf(s, '(', s.scan.SCAN_POS);
  s.cmd.SLASH_AT = ColumnOf(s, '/', s.scan.SCAN_POS);
  if (s.val.LPAREN_AT == 0 && s.cmd.SLASH_AT == 0) {
    s.cmd.TEXT_ACC += RestOfLine(s, s.scan.SCAN_POS);
    s.closing.PENDING = PendingTag::ValueLabels;
    return Flow::LineDone;
  }
  if (s.cmd.SLASH_AT != 0 && (s.val.LPAREN_AT == 0 || s.val.LPAREN_AT > s.cmd.SLASH_AT)) {
    s.cmd.TEXT_ACC += ColumnsOf(s, s.scan.SCAN_POS, s.cmd.SLASH_AT - 1);
    WriteValueLabel(s);
    s.out.PIECE = "/";
    PlacePiece(s);
    FlushIfConvenient(s);
    s.scan.LEN_VAR_NAME = kNoToken;
    s.scan.SCAN_POS = s.cmd.SLASH_AT + 1;
    return ReadValueLabelNames(s);
  }
  s.cmd.TEXT_ACC += ColumnsOf(s, s.scan.SCAN_POS, s.val.LPAREN_AT - 1);
  WriteValueLabel(s);
  return ReadLabelValue(s);
}

void WriteValueLabel(ConversionState& s) {
  QuoteLabel(s);
  s.out.PIECE.assign(s.val.VALUE_SPEC).append(1, ' ').append(s.cmd.TEXT_ACC);
  PlacePiece(s);
  s.val.VALUE_SPEC.clear();
  s.cmd.TEXT_ACC.clear();
  s.closing.PENDING = PendingTag::None;
}
