#include "values/missing_formats.h"

#include "core/card_layout.h"
#include "core/vocabulary.h"
#include "errors/syntax_errors.h"
#include "output/output_writer.h"
#include "output/scratch_files.h"
#include "scanner/line_text.h"
#include "scanner/token_reader.h"
#include "values/labels.h"

using namespace std::string_view_literals;

namespace {

bool IsAssignMissing(const ConversionState& s) {
  return s.loop.CMD_NO == kAssignMissing;
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The fields both commands start from.
void ClearSpecList(ConversionState& s) {
  s.scan.LEN_VAR_NAME = kNoToken;
  s.cmd.PHASE = 0;
  s.val.VALUE_SPEC.clear();
  s.cmd.TEXT_ACC.clear();
  s.val.VALUE_TERM.clear();
  s.expr.OPEN_QUOTE.clear();
}

// Whether a number, given by its whole digits without leading zeros and its
// fraction digits without trailing zeros, exceeds 6.
bool AboveSix(const std::string& whole, const std::string& fraction) {
  if (whole.size() != 1) return whole.size() > 1;
  return whole[0] > '6' || (whole[0] == '6' && !fraction.empty());
}

// Whole digits plus 2, digit by digit, so that a number of any length is
// exact.
std::string PlusTwo(std::string digits) {
  int carry = 2;
  for (std::size_t i = digits.size(); i-- > 0 && carry > 0;) {
    int d = digits[i] - '0' + carry;
    digits[i] = static_cast<char>('0' + d % 10);
    carry = d / 10;
  }
  if (carry > 0) digits.insert(digits.begin(), static_cast<char>('0' + carry));
  return digits;
}

}  // namespace

std::string PrintFormatOf(const std::string& value) {
  if (value == "A"sv) return "A8";
  // The decimal number at the start of the value: sign, whole digits and
  // fraction digits, kept as text so that the width is written exactly.
  std::size_t i = 0;
  bool negative = false;
  if (i < value.size() && (value[i] == '+' || value[i] == '-')) negative = value[i++] == '-';
  std::size_t whole_from = i;
  while (i < value.size() && IsDigit(value[i])) ++i;
  std::string whole = value.substr(whole_from, i - whole_from);
  std::string fraction;
  if (i < value.size() && value[i] == '.') {
    std::size_t fraction_from = ++i;
    while (i < value.size() && IsDigit(value[i])) ++i;
    fraction = value.substr(fraction_from, i - fraction_from);
  }
  std::size_t leading = whole.find_first_not_of('0');
  whole.erase(0, leading == std::string::npos ? whole.size() : leading);
  fraction.erase(fraction.find_last_not_of('0') + 1);

  if (negative || !AboveSix(whole, fraction)) return "F8." + value;
  std::string width = PlusTwo(whole);
  if (!fraction.empty()) width += "." + fraction;
  return "F" + width + "." + value;
}

Flow StartAssignMissing(ConversionState& s) {
  WriteAdviceLine(s, "comment KORVANEL ::: ASSIGN MISSING converted into next RECODE, EXECUTE and");
  WriteFixedLine(s, " MISSING VALUES (check relation to eventual COUNT and adapt manually):");
  s.out.OUT_LINE = "Recode";
  FlushIfConvenient(s);
  ClearSpecList(s);
  CreateScratchFile(s, ScratchName::MisVals);
  s.closing.PENDING = PendingTag::AssignMissingValues;
  s.out.AUX_LINE = "Missing Values";
  FlushAuxIfConvenient(s);
  return ContinueSpecList(s);
}

Flow StartPrintFormats(ConversionState& s) {
  s.out.OUT_LINE = "formats";
  FlushIfConvenient(s);
  ClearSpecList(s);
  s.closing.PENDING = PendingTag::PrintFormats;
  return ContinueSpecList(s);
}

Flow ContinueSpecList(ConversionState& s) {
  s.scan.SCAN_POS = kSpecificationColumn;
  if (s.scan.LEN_VAR_NAME == kNoToken) return ReadSpecListNames(s);
  if (s.closing.PENDING == PendingTag::NoRightParenthesis && !s.val.VALUE_SPEC.empty()) s.val.VALUE_SPEC += ' ';
  return TakeValueSpec(s);
}

Flow ReadSpecListNames(ConversionState& s) {
  const bool assign_missing = IsAssignMissing(s);
  for (;;) {
    RETURN_IF_LINE_DONE(NextToken(s));
    if (!IsNameOrReservedWord(s.scan.LEN_VAR_NAME)) break;
    s.scan.LEN_VAR_NAME = kNoToken;
    ++s.cmd.PHASE;
    AppendToken(s);
    if (assign_missing) AppendAuxToken(s);
  }
  // The token that ended the list stays in LEN_VAR_NAME (a character or "="),
  // which tells the next line that the value has been reached.
  s.cmd.PHASE = 0;
  if (CharacterAt(s, s.scan.SCAN_POS) != "("sv) {
    return ReportSyntaxError(
        s, " *** Left parenthesis expected, '" + std::string(CharacterAt(s, s.scan.SCAN_POS)) + "' found ***");
  }
  s.val.LPAREN_AT = s.scan.SCAN_POS;
  s.scan.SCAN_POS = s.val.LPAREN_AT + 1;
  return TakeValueSpec(s);
}

Flow TakeValueSpec(ConversionState& s) {
  const bool assign_missing = IsAssignMissing(s);
  if (s.val.VALUE_TERM != "/"sv) {
    s.val.RPAREN_AT = ColumnOf(s, ')', s.scan.SCAN_POS);
    if (s.val.RPAREN_AT == 0) {
      s.val.VALUE_SPEC += RestOfLine(s, s.scan.SCAN_POS);
      s.closing.PENDING = PendingTag::NoRightParenthesis;
      return Flow::LineDone;
    }
    s.val.VALUE_SPEC += ColumnsOf(s, s.scan.SCAN_POS, s.val.RPAREN_AT - 1);
    TrimValueSpec(s);
    if (assign_missing && (s.val.VALUE_SPEC == "BLANK"sv || s.val.VALUE_SPEC == "-0"sv)) {
      s.val.VALUE_SPEC = s.dialogue.BLANKS_AS;
    }
    s.scan.SCAN_POS = s.val.RPAREN_AT + 1;
    if (s.val.VALUE_SPEC.empty()) return ReportSyntaxError(s, " *** Value specification is empty ***");
    WriteSpecItem(s);
  }
  s.cmd.SLASH_AT = ColumnOf(s, '/', s.scan.SCAN_POS);
  if (s.cmd.SLASH_AT == 0) {
    s.cmd.TEXT_ACC += RestOfLine(s, s.scan.SCAN_POS);
    RETURN_IF_LINE_DONE(CheckSlashGap(s));
    s.val.VALUE_TERM = "/";
    return Flow::LineDone;
  }
  s.cmd.TEXT_ACC += ColumnsOf(s, s.scan.SCAN_POS, s.cmd.SLASH_AT - 1);
  RETURN_IF_LINE_DONE(CheckSlashGap(s));
  s.val.VALUE_TERM.clear();
  // The scratch line goes first, so that an empty line recorded for a blank
  // input line lands among the missing-values lines.
  if (assign_missing) {
    s.out.PIECE = "/";
    PlaceAuxPiece(s);
    FlushAuxIfConvenient(s);
  }
  PlacePieceOf(s, "/");
  FlushIfConvenient(s);
  s.scan.LEN_VAR_NAME = kNoToken;
  s.scan.SCAN_POS = s.cmd.SLASH_AT + 1;
  return ReadSpecListNames(s);
}

Flow CheckSlashGap(ConversionState& s) {
  TrimLabelText(s);
  if (!s.cmd.TEXT_ACC.empty()) return ReportSyntaxError(s, " *** '/' expected after ')', found '" + s.cmd.TEXT_ACC + "' ***");
  return Flow::Go;
}

void WriteSpecItem(ConversionState& s) {
  const std::string& v = s.val.VALUE_SPEC;
  if (IsAssignMissing(s)) {
    s.out.PIECE = "(Missing Sysmis = " + v + ")";
    AppendPiece(s);
    s.out.PIECE = "(" + v + ")";
    AppendAuxPiece(s);
    s.closing.PENDING = PendingTag::AssignMissingValues;
  } else {
    s.out.PIECE = "(" + PrintFormatOf(v) + ")";
    AppendPiece(s);
    s.closing.PENDING = PendingTag::PrintFormats;
  }
  s.val.VALUE_SPEC.clear();
}

void CopyMissingValuesLines(ConversionState& s) {
  CopyScratchFileToOutput(s, ScratchName::MisVals);
}

void ReportUnfinishedValue(ConversionState& s) {
  ReportInsideHalfBuiltLine(s, " *** ASSIGN MISSING / PRINT FORMATS : unfinished value specification ***");
  s.out.PIECE = "(" + s.val.VALUE_SPEC;
  PlacePiece(s);
  FlushOutLine(s);
  if (IsAssignMissing(s)) {
    s.scratch.Close();
    DeleteScratchFile(s, ScratchName::MisVals);
  }
}
