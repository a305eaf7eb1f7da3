#include "values/labels.h"

#include "core/specification.h"
#include "errors/syntax_errors.h"
#include "output/output_writer.h"
#include "scanner/line_text.h"
#include "scanner/token_reader.h"

using namespace std::string_view_literals;

namespace {

bool IsNameOrReservedWord(int kind) {
  return (kind >= 1 && kind <= 8) || kind == -2;
}

}  // namespace

void QuoteLabel(ConversionState& s) {
  TrimLabelText(s);
  std::string& t = s.TEXT_ACC;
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
  s.OUT_LINE = "var labels";
  FlushIfConvenient(s);
  s.LEN_VAR_NAME = 0;
  s.TEXT_ACC.clear();
  s.PHASE = 0;
  s.OPEN_QUOTE.clear();
  return ContinueVarLabels(s);
}

Flow ContinueVarLabels(ConversionState& s) {
  s.SCAN_POS = kSpecificationColumn;
  for (;;) {
    // A name whose label was left open on the line before is still pending:
    // NextToken hands it back without scanning.
    RETURN_IF_LINE_DONE(NextToken(s));
    s.SLASH_AT = ColumnOf(s, '/', s.SCAN_POS);
    if (s.SLASH_AT == 0) {
      s.TEXT_ACC += RestOfLine(s, s.SCAN_POS);
      s.PENDING = "VarLabels";
      return Flow::LineDone;
    }
    s.TEXT_ACC += ColumnsOf(s, s.SCAN_POS, s.SLASH_AT - 1);
    s.LEN_VAR_NAME = 0;
    s.SCAN_POS = s.SLASH_AT + 1;
    WriteVarLabel(s);
    if (s.SCAN_POS > s.LINE_LEN) return Flow::LineDone;
  }
}

void WriteVarLabel(ConversionState& s) {
  QuoteLabel(s);
  AppendPieceOf(s, s.TOKEN);
  PlacePieceOf(s, s.TEXT_ACC);
  s.TEXT_ACC.clear();
  s.PENDING = {};
}

Flow StartValueLabels(ConversionState& s) {
  s.OUT_LINE = "add value labels";
  FlushIfConvenient(s);
  s.LEN_VAR_NAME = 0;
  s.PHASE = 0;
  s.VALUE_SPEC.clear();
  s.TEXT_ACC.clear();
  s.OPEN_QUOTE.clear();
  return ContinueValueLabels(s);
}

Flow ContinueValueLabels(ConversionState& s) {
  s.SCAN_POS = kSpecificationColumn;
  if (s.LEN_VAR_NAME == 0) return ReadValueLabelNames(s);
  return TakeValueLabelText(s);
}

Flow ReadValueLabelNames(ConversionState& s) {
  for (;;) {
    RETURN_IF_LINE_DONE(NextToken(s));
    if (!IsNameOrReservedWord(s.LEN_VAR_NAME)) break;
    s.LEN_VAR_NAME = 0;
    ++s.PHASE;
    AppendToken(s);
  }
  // The token that ended the list stays in LEN_VAR_NAME (a character or "="),
  // which tells the next line that a value has been reached.
  s.PHASE = 0;
  FlushIfConvenient(s);
  if (CharacterAt(s, s.SCAN_POS) != "("sv) {
    return ReportSyntaxError(
        s, " *** Left parenthesis expected, '" + std::string(CharacterAt(s, s.SCAN_POS)) + "' found ***");
  }
  s.LPAREN_AT = s.SCAN_POS;
  return ReadLabelValue(s);
}

Flow ReadLabelValue(ConversionState& s) {
  s.SCAN_POS = s.LPAREN_AT + 1;
  s.RPAREN_AT = ColumnOf(s, ')', s.SCAN_POS);
  if (s.RPAREN_AT == 0) return ReportSyntaxError(s, " *** no corresponding right parenthesis ***");
  s.VALUE_SPEC = ColumnsOf(s, s.SCAN_POS, s.RPAREN_AT - 1);
  TrimValueSpec(s);
  if (s.VALUE_SPEC == "BLANK"sv || s.VALUE_SPEC == "-0"sv) {
    // Only SYSMIS typed in capitals as the blank-field value gives the
    // system-missing dot; the default answer is stored as "sysmis".
    s.VALUE_SPEC = s.BLANKS_AS == "SYSMIS"sv ? "." : s.BLANKS_AS;
  }
  s.SCAN_POS = s.RPAREN_AT + 1;
  if (s.VALUE_SPEC.empty()) return ReportSyntaxError(s, " *** Value specification is empty ***");
  return TakeValueLabelText(s);
}

Flow TakeValueLabelText(ConversionState& s) {
  s.LPAREN_AT = ColumnOf(s, '(', s.SCAN_POS);
  s.SLASH_AT = ColumnOf(s, '/', s.SCAN_POS);
  if (s.LPAREN_AT == 0 && s.SLASH_AT == 0) {
    s.TEXT_ACC += RestOfLine(s, s.SCAN_POS);
    s.PENDING = "ValueLabels";
    return Flow::LineDone;
  }
  if (s.SLASH_AT != 0 && (s.LPAREN_AT == 0 || s.LPAREN_AT > s.SLASH_AT)) {
    s.TEXT_ACC += ColumnsOf(s, s.SCAN_POS, s.SLASH_AT - 1);
    WriteValueLabel(s);
    s.PIECE = "/";
    PlacePiece(s);
    FlushIfConvenient(s);
    s.LEN_VAR_NAME = 0;
    s.SCAN_POS = s.SLASH_AT + 1;
    return ReadValueLabelNames(s);
  }
  s.TEXT_ACC += ColumnsOf(s, s.SCAN_POS, s.LPAREN_AT - 1);
  WriteValueLabel(s);
  return ReadLabelValue(s);
}

void WriteValueLabel(ConversionState& s) {
  QuoteLabel(s);
  s.PIECE.assign(s.VALUE_SPEC).append(1, ' ').append(s.TEXT_ACC);
  PlacePiece(s);
  s.VALUE_SPEC.clear();
  s.TEXT_ACC.clear();
  s.PENDING = {};
}
