#include "values/missing_formats.h"

#include "commands/scratch_files.h"
#include "driver/command_closing.h"
#include "output/output_writer.h"
#include "scanner/token_reader.h"
#include "values/labels.h"
#include "values/line_text.h"

using namespace std::string_view_literals;

namespace {

constexpr int kSpecificationColumn = 16;

bool IsAssignMissing(const ConversionState& s) {
  return s.CMD_NO >= 1 && s.CMD_NO <= kCommandCount && s.COMMAND_TABLE[s.CMD_NO] == "ASSIGN MISSING"sv;
}

bool IsNameOrReservedWord(int kind) {
  return (kind >= 1 && kind <= 8) || kind == -2;
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The fields both commands start from.
void ClearSpecList(ConversionState& s) {
  s.LEN_VAR_NAME = 0;
  s.PHASE = 0;
  s.VALUE_SPEC.clear();
  s.TEXT_ACC.clear();
  s.VALUE_TERM.clear();
  s.OPEN_QUOTE.clear();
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
  s.OUT_LINE = "Recode";
  FlushIfConvenient(s);
  ClearSpecList(s);
  CreateScratchFile(s, ScratchName::MisVals);
  s.PENDING = "AssignMissingValues";
  s.AUX_LINE = "Missing Values";
  FlushAuxIfConvenient(s);
  return ContinueSpecList(s);
}

Flow StartPrintFormats(ConversionState& s) {
  s.OUT_LINE = "formats";
  FlushIfConvenient(s);
  ClearSpecList(s);
  s.PENDING = "PrintFormats";
  return ContinueSpecList(s);
}

Flow ContinueSpecList(ConversionState& s) {
  s.SCAN_POS = kSpecificationColumn;
  if (s.LEN_VAR_NAME == 0) return ReadSpecListNames(s);
  if (s.PENDING == "NoRightParenthesis"sv && !s.VALUE_SPEC.empty()) s.VALUE_SPEC += ' ';
  return TakeValueSpec(s);
}

Flow ReadSpecListNames(ConversionState& s) {
  const bool assign_missing = IsAssignMissing(s);
  for (;;) {
    RETURN_IF_LINE_DONE(NextToken(s));
    if (!IsNameOrReservedWord(s.LEN_VAR_NAME)) break;
    s.LEN_VAR_NAME = 0;
    ++s.PHASE;
    AppendToken(s);
    if (assign_missing) AppendAuxToken(s);
  }
  // The token that ended the list stays in LEN_VAR_NAME (a character or "="),
  // which tells the next line that the value has been reached.
  s.PHASE = 0;
  if (CharacterAt(s, s.SCAN_POS) != "("sv) {
    return ReportSyntaxError(
        s, " *** Left parenthesis expected, '" + std::string(CharacterAt(s, s.SCAN_POS)) + "' found ***");
  }
  s.LPAREN_AT = s.SCAN_POS;
  s.SCAN_POS = s.LPAREN_AT + 1;
  return TakeValueSpec(s);
}

Flow TakeValueSpec(ConversionState& s) {
  const bool assign_missing = IsAssignMissing(s);
  if (s.VALUE_TERM != "/"sv) {
    s.RPAREN_AT = ColumnOf(s, ')', s.SCAN_POS);
    if (s.RPAREN_AT == 0) {
      s.VALUE_SPEC += RestOfLine(s, s.SCAN_POS);
      s.PENDING = "NoRightParenthesis";
      return Flow::LineDone;
    }
    s.VALUE_SPEC += ColumnsOf(s, s.SCAN_POS, s.RPAREN_AT - 1);
    TrimValueSpec(s);
    if (assign_missing && (s.VALUE_SPEC == "BLANK"sv || s.VALUE_SPEC == "-0"sv)) s.VALUE_SPEC = s.BLANKS_AS;
    s.SCAN_POS = s.RPAREN_AT + 1;
    if (s.VALUE_SPEC.empty()) return ReportSyntaxError(s, " *** Value specification is empty ***");
    WriteSpecItem(s);
  }
  s.SLASH_AT = ColumnOf(s, '/', s.SCAN_POS);
  if (s.SLASH_AT == 0) {
    s.TEXT_ACC += RestOfLine(s, s.SCAN_POS);
    RETURN_IF_LINE_DONE(CheckSlashGap(s));
    s.VALUE_TERM = "/";
    return Flow::LineDone;
  }
  s.TEXT_ACC += ColumnsOf(s, s.SCAN_POS, s.SLASH_AT - 1);
  RETURN_IF_LINE_DONE(CheckSlashGap(s));
  s.VALUE_TERM.clear();
  // The scratch line goes first, so that an empty line recorded for a blank
  // input line lands among the missing-values lines.
  if (assign_missing) {
    s.PIECE = "/";
    PlaceAuxPiece(s);
    FlushAuxIfConvenient(s);
  }
  PlacePieceOf(s, "/");
  FlushIfConvenient(s);
  s.LEN_VAR_NAME = 0;
  s.SCAN_POS = s.SLASH_AT + 1;
  return ReadSpecListNames(s);
}

Flow CheckSlashGap(ConversionState& s) {
  TrimLabelText(s);
  if (!s.TEXT_ACC.empty()) return ReportSyntaxError(s, " *** '/' expected after ')', found '" + s.TEXT_ACC + "' ***");
  return Flow::Go;
}

void WriteSpecItem(ConversionState& s) {
  const std::string& v = s.VALUE_SPEC;
  if (IsAssignMissing(s)) {
    s.PIECE = "(Missing Sysmis = " + v + ")";
    AppendPiece(s);
    s.PIECE = "(" + v + ")";
    AppendAuxPiece(s);
    s.PENDING = "AssignMissingValues";
  } else {
    s.PIECE = "(" + PrintFormatOf(v) + ")";
    AppendPiece(s);
    s.PENDING = "PrintFormats";
  }
  s.VALUE_SPEC.clear();
}

void CopyMissingValuesLines(ConversionState& s) {
  CopyScratchFileToOutput(s, ScratchName::MisVals);
}

void ReportUnfinishedValue(ConversionState& s) {
  s.PIECE = s.OUT_LINE;
  CountSyntaxError(s, " *** ASSIGN MISSING / PRINT FORMATS : unfinished value specification ***");
  s.OUT_LINE = " " + s.PIECE;
  s.PIECE = "(" + s.VALUE_SPEC;
  PlacePiece(s);
  FlushOutLine(s);
  if (IsAssignMissing(s)) {
    s.scratch.Close();
    DeleteScratchFile(s, ScratchName::MisVals);
  }
}
