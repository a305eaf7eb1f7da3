#include "values/missing_formats.h"

#include <cstring>
#include <string_view>

#include "core/vocabulary.h"
#include "errors/syntax_errors.h"
#include "output/output_writer.h"
#include "output/scratch_files.h"
#include "platform/text_ops.h"
#include "scanner/line_text.h"
#include "scanner/token_reader.h"
#include "values/joined_text.h"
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
  ReleaseToken(s);
  s.scan.PHASE = 0;
  s.val.VALUE_SPEC.clear();
  s.cmd.TEXT_ACC.clear();
  s.val.VALUE_TERM.clear();
  s.expr.OPEN_QUOTE.clear();
}

// Whether a number, given by its whole digits without leading zeros and its
// fraction digits without trailing zeros, exceeds 6.
bool AboveSix(std::string_view whole, std::string_view fraction) {
  if (whole.size() != 1) return whole.size() > 1;
  return whole[0] > '6' || (whole[0] == '6' && !fraction.empty());
}

// The most a print format adds to its value: "F", the width (the value's
// whole digits and one more, a period and its fraction digits) and ".".
constexpr std::size_t FormatRoom(std::size_t value_size) {
  return 2 * value_size + 4;
}

// Writes the print format of `value` (see PrintFormatOf) at `to`, which has
// FormatRoom(value.size()) bytes; returns its length.
[[gnu::always_inline]] inline std::size_t WritePrintFormat(std::string_view value, char* to) {
  if (value.size() == 1) {
    // The usual value, one letter or digit.
    const char c = value[0];
    if (c == 'A') {
      std::memcpy(to, "A8", 2);
      return 2;
    }
    if (IsDigit(c)) {
      if (c <= '6') {
        std::memcpy(to, "F8.", 3);
        to[3] = c;
        return 4;
      }
      // 7, 8 and 9 give the widths 9, 10 and 11.
      std::size_t n = 0;
      to[n++] = 'F';
      if (c == '7') {
        to[n++] = '9';
      } else {
        to[n++] = '1';
        to[n++] = c == '8' ? '0' : '1';
      }
      to[n++] = '.';
      to[n++] = c;
      return n;
    }
  }
  // The decimal number at the start of the value: sign, whole digits and
  // fraction digits, kept as text so that the width is written exactly.
  std::size_t i = 0;
  bool negative = false;
  if (i < value.size() && (value[i] == '+' || value[i] == '-')) negative = value[i++] == '-';
  const std::size_t whole_from = i;
  while (i < value.size() && IsDigit(value[i])) ++i;
  std::string_view whole = value.substr(whole_from, i - whole_from);
  std::string_view fraction;
  if (i < value.size() && value[i] == '.') {
    const std::size_t fraction_from = ++i;
    while (i < value.size() && IsDigit(value[i])) ++i;
    fraction = value.substr(fraction_from, i - fraction_from);
  }
  while (!whole.empty() && whole.front() == '0') whole.remove_prefix(1);
  while (!fraction.empty() && fraction.back() == '0') fraction.remove_suffix(1);
  char* p = to;
  *p++ = 'F';
  if (negative || !AboveSix(whole, fraction)) {
    *p++ = '8';
  } else {
    // The whole digits plus 2, digit by digit, so that a number of any
    // length is exact; a carry out of the first digit leads.
    char* digits = p + 1;
    whole.copy(digits, whole.size());
    int carry = 2;
    for (std::size_t k = whole.size(); k-- > 0 && carry > 0;) {
      const int d = digits[k] - '0' + carry;
      digits[k] = static_cast<char>('0' + d % 10);
      carry = d / 10;
    }
    if (carry > 0) {
      *p++ = static_cast<char>('0' + carry);
    } else {
      MoveBytes(p, digits, whole.size());
    }
    p += whole.size();
    if (!fraction.empty()) {
      *p++ = '.';
      fraction.copy(p, fraction.size());
      p += fraction.size();
    }
  }
  *p++ = '.';
  value.copy(p, value.size());
  p += value.size();
  return static_cast<std::size_t>(p - to);
}

// The value of a specification as WriteSpecItem writes it. This and the
// other steps of TakeValueSpec's loop are inlined into it: they run for
// every value.
[[gnu::always_inline]] inline void WriteSpecItemOf(ConversionState& s, std::string_view v) {
  // The piece for a value of one line is made on the stack.
  constexpr std::size_t kLongestOnStack = 64;
  if (IsAssignMissing(s)) {
    AppendPieceOf(s, JoinedText{"(Missing Sysmis = ", v, ")"});
    SetText(s.out.PIECE, "(");
    AppendText(s.out.PIECE, v);
    AppendText(s.out.PIECE, ")");
    AppendAuxPiece(s);
    s.closing.PENDING = PendingTag::AssignMissingValues;
  } else {
    if (v.size() <= kLongestOnStack) {
      char piece[FormatRoom(kLongestOnStack) + 2];
      piece[0] = '(';
      std::size_t n = 1 + WritePrintFormat(v, piece + 1);
      piece[n++] = ')';
      AppendPieceOf(s, std::string_view(piece, n));
    } else {
      AppendPieceOf(s, JoinedText{"(", PrintFormatOf(std::string(v)), ")"});
    }
    s.closing.PENDING = PendingTag::PrintFormats;
  }
}

// CheckSlashGap for the text `gap` of the line that follows what TEXT_ACC
// holds: the usual gap of blanks and commas alone is passed over without
// gathering it.
Flow CheckSlashGapOf(ConversionState& s, std::string_view gap) {
  if (s.cmd.TEXT_ACC.empty()) {
    const std::string_view left = TrimmedLabelText(gap);
    if (left.empty()) return Flow::Go;
    SetText(s.cmd.TEXT_ACC, left);
  } else {
    AppendText(s.cmd.TEXT_ACC, gap);
  }
  return CheckSlashGap(s);
}

// Steps 6 to 8 of TakeValueSpec up to the slash: SLASH_AT, and the gap
// before it checked; without a slash VALUE_TERM becomes "/" and the line is
// done. The gap is mostly blanks and commas, if anything, up to the slash or
// the end of the line: that is passed over in one short loop.
[[gnu::always_inline]] inline Flow SeekSlash(ConversionState& s) {
  if (s.cmd.TEXT_ACC.empty()) {
    const std::string_view line = s.loop.CUR_LINE;
    std::size_t i = static_cast<std::size_t>(s.scan.SCAN_POS - 1);
    while (i < line.size() && (line[i] == ' ' || line[i] == ',')) ++i;
    if (i >= line.size()) {
      s.cmd.SLASH_AT = 0;
      SetText(s.val.VALUE_TERM, "/");
      return Flow::LineDone;
    }
    if (line[i] == '/') {
      s.cmd.SLASH_AT = static_cast<int>(i) + 1;
      return Flow::Go;
    }
  }
  s.cmd.SLASH_AT = ColumnOf(s, '/', s.scan.SCAN_POS);
  if (s.cmd.SLASH_AT == 0) {
    RETURN_IF_LINE_DONE(CheckSlashGapOf(s, RestOfLine(s, s.scan.SCAN_POS)));
    SetText(s.val.VALUE_TERM, "/");
    return Flow::LineDone;
  }
  return CheckSlashGapOf(s, ColumnsOf(s, s.scan.SCAN_POS, s.cmd.SLASH_AT - 1));
}

// Step 1 of ReadSpecListNames and its "(" check, then SCAN_POS behind the
// "(".
[[gnu::always_inline]] inline Flow ReadNamesUpToValue(ConversionState& s) {
  RETURN_IF_LINE_DONE(ReadNamesUpToParenthesis(s, IsAssignMissing(s), false));
  ScanFrom(s, s.val.LPAREN_AT + 1);
  return Flow::Go;
}

}  // namespace

std::string PrintFormatOf(const std::string& value) {
  std::string format(FormatRoom(value.size()), '\0');
  format.resize(WritePrintFormat(value, format.data()));
  return format;
}

Flow StartAssignMissing(ConversionState& s) {
  WriteAdviceLines(s, {"comment KORVANEL ::: ASSIGN MISSING converted into next RECODE, EXECUTE and",
                       " MISSING VALUES (check relation to eventual COUNT and adapt manually):"});
  SetText(s.out.OUT_LINE, "Recode");
  FlushIfConvenient(s);
  ClearSpecList(s);
  CreateScratchFile(s, ScratchName::MisVals);
  s.closing.PENDING = PendingTag::AssignMissingValues;
  SetText(s.out.AUX_LINE, "Missing Values");
  FlushAuxIfConvenient(s);
  return ContinueSpecList(s);
}

Flow StartPrintFormats(ConversionState& s) {
  SetText(s.out.OUT_LINE, "formats");
  FlushIfConvenient(s);
  ClearSpecList(s);
  s.closing.PENDING = PendingTag::PrintFormats;
  return ContinueSpecList(s);
}

Flow ContinueSpecList(ConversionState& s) {
  StartSpecification(s);
  if (s.scan.LEN_VAR_NAME == kNoToken) return ReadSpecListNames(s);
  if (s.closing.PENDING == PendingTag::NoRightParenthesis && !s.val.VALUE_SPEC.empty()) s.val.VALUE_SPEC += ' ';
  return TakeValueSpec(s);
}

Flow ReadSpecListNames(ConversionState& s) {
  RETURN_IF_LINE_DONE(ReadNamesUpToValue(s));
  return TakeValueSpec(s);
}

// The lists of a line follow one another in this loop rather than by
// TakeValueSpec and ReadSpecListNames calling each other. A value complete
// on its line is taken as a view of the line, not gathered in VALUE_SPEC.
Flow TakeValueSpec(ConversionState& s) {
  const bool assign_missing = IsAssignMissing(s);
  for (;;) {
    if (s.val.VALUE_TERM.empty()) {  // VALUE_TERM is "/" or empty
      s.val.RPAREN_AT = NearColumnOf(s, ')', s.scan.SCAN_POS);
      if (s.val.RPAREN_AT == 0) {
        s.val.VALUE_SPEC += RestOfLine(s, s.scan.SCAN_POS);
        s.closing.PENDING = PendingTag::NoRightParenthesis;
        return Flow::LineDone;
      }
      const std::string_view here = ColumnsOf(s, s.scan.SCAN_POS, s.val.RPAREN_AT - 1);
      std::string_view v;
      if (s.val.VALUE_SPEC.empty()) {
        v = TrimmedValueSpec(here);
      } else {
        s.val.VALUE_SPEC += here;
        TrimValueSpec(s);
        v = s.val.VALUE_SPEC;
      }
      if (assign_missing && (v == "BLANK"sv || v == "-0"sv)) v = s.answers.BLANKS_AS;
      ScanFrom(s, s.val.RPAREN_AT + 1);
      if (v.empty()) {
        s.val.VALUE_SPEC.clear();
        return ReportSyntaxError(s, " *** Value specification is empty ***");
      }
      WriteSpecItemOf(s, v);
      s.val.VALUE_SPEC.clear();
    }
    RETURN_IF_LINE_DONE(SeekSlash(s));
    s.val.VALUE_TERM.clear();
    // The scratch line goes first, so that an empty line recorded for a blank
    // input line lands among the missing-values lines.
    if (assign_missing) {
      SetText(s.out.PIECE, "/");
      PlaceAuxPiece(s);
      FlushAuxIfConvenient(s);
    }
    PlacePieceOf(s, "/");
    FlushIfConvenient(s);
    ReleaseToken(s);
    ScanFrom(s, s.cmd.SLASH_AT + 1);
    RETURN_IF_LINE_DONE(ReadNamesUpToValue(s));
  }
}

Flow CheckSlashGap(ConversionState& s) {
  TrimLabelText(s);
  if (!s.cmd.TEXT_ACC.empty()) return ReportSyntaxError(s, JoinedText{" *** '/' expected after ')', found '", s.cmd.TEXT_ACC, "' ***"});
  return Flow::Go;
}

void WriteSpecItem(ConversionState& s) {
  WriteSpecItemOf(s, s.val.VALUE_SPEC);
  s.val.VALUE_SPEC.clear();
}

void CopyMissingValuesLines(ConversionState& s) {
  CopyScratchFileToOutput(s, ScratchName::MisVals);
}

void ReportUnfinishedValue(ConversionState& s) {
  ReportInsideHalfBuiltLine(s, " *** ASSIGN MISSING / PRINT FORMATS : unfinished value specification ***");
  PlacePieceOf(s, JoinedText{"(", s.val.VALUE_SPEC});
  FlushOutLine(s);
  if (IsAssignMissing(s)) {
    s.scratch.Close();
    DeleteScratchFile(s, ScratchName::MisVals);
  }
}
