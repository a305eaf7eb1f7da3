#include "values/labels.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "errors/syntax_errors.h"
#include "output/output_writer.h"
#include "platform/text_ops.h"
#include "scanner/line_text.h"
#include "scanner/token_reader.h"
#include "values/joined_text.h"

using namespace std::string_view_literals;

namespace {

// `to` becomes `head`, then `label` trimmed as TrimLabelText trims and put
// in quotes as QuoteLabel puts them: the piece of a pair made in one pass.
// `label` may lie inside `to`; `head` may not.
void SetQuotedLabel(std::string& to, std::string_view head, std::string_view label) {
  label = TrimmedLabelText(label);
  const bool apostrophe = label.find('\'') != std::string_view::npos;
  if (apostrophe && label.find('"') != std::string_view::npos) {
    // Every apostrophe doubled, in one pass: a label may hold thousands.
    std::string doubled;
    doubled.reserve(head.size() + label.size() + label.size() / 4 + 2);
    doubled.append(head).append(1, '\'');
    for (char c : label) {
      doubled += c;
      if (c == '\'') doubled += c;
    }
    doubled += '\'';
    to.swap(doubled);
    return;
  }
  const char quote = apostrophe ? '"' : '\'';
  const std::size_t n = head.size() + label.size() + 2;
  if (LiesInside(label, to)) {
    const std::size_t from = static_cast<std::size_t>(label.data() - to.data());
    const std::size_t len = label.size();
    if (to.size() < n) to.resize(n);
    char* p = to.data();
    std::memmove(p + head.size() + 1, p + from, len);
    CopyBytes(p, head.data(), head.size());
    p[head.size()] = quote;
    p[n - 1] = quote;
    to.resize(n);
    return;
  }
  // The size is taken from `n`: where the text grows, the library's
  // operation may be handed its new capacity instead.
  to.resize_and_overwrite(n, [head, label, quote, n](char* p, std::size_t) {
    CopyBytes(p, head.data(), head.size());
    p[head.size()] = quote;
    CopyBytes(p + head.size() + 1, label.data(), label.size());
    p[n - 1] = quote;
    return n;
  });
}

// The index of the first "(" or "/" of `line` from `from` on, or its size.
// Labels run over several characters: eight are tested at a time.
std::size_t FirstParenthesisOrSlash(std::string_view line, std::size_t from) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
  std::size_t i = from;
  if constexpr (std::endian::native == std::endian::little) {
    for (; i + 8 <= line.size(); i += 8) {
      std::uint64_t eight;
      std::memcpy(&eight, line.data() + i, 8);
      // A byte of zero in either of these marks a "(" or a "/"; the lowest
      // marked byte is exact.
      const std::uint64_t paren = eight ^ (kOnes * '(');
      const std::uint64_t slash = eight ^ (kOnes * '/');
      const std::uint64_t found = ((paren - kOnes) & ~paren & kHighs) | ((slash - kOnes) & ~slash & kHighs);
      if (found != 0) return i + static_cast<std::size_t>(std::countr_zero(found) / 8);
    }
  }
  while (i < line.size() && line[i] != '(' && line[i] != '/') ++i;
  return i < line.size() ? i : line.size();
}

// The text of a label that ends on this line: `here` behind what TEXT_ACC
// gathered on the lines before, or `here` alone, which is not copied.
std::string_view WholeLabel(ConversionState& s, std::string_view here) {
  if (s.cmd.TEXT_ACC.empty()) return here;
  AppendText(s.cmd.TEXT_ACC, here);
  return s.cmd.TEXT_ACC;
}

// WriteVarLabel of the label text `label` (which may be TEXT_ACC).
void WriteVarLabelOf(ConversionState& s, std::string_view label) {
  SetQuotedLabel(s.cmd.TEXT_ACC, {}, label);
  AppendPieceOf(s, s.scan.TOKEN);
  PlacePieceOf(s, s.cmd.TEXT_ACC);
  s.cmd.TEXT_ACC.clear();
  s.closing.PENDING = PendingTag::None;
}

// WriteValueLabel of the value `value` (of the line, VALUE_SPEC or the
// blank-field value, never TEXT_ACC) and the label text `label` (which may
// be TEXT_ACC): the piece "value 'label'" is made in TEXT_ACC.
void WriteValueLabelOf(ConversionState& s, std::string_view value, std::string_view label) {
  std::string& piece = s.cmd.TEXT_ACC;
  if (value.size() + 1 <= 64) {
    char head[64];
    value.copy(head, value.size());
    head[value.size()] = ' ';
    SetQuotedLabel(piece, std::string_view(head, value.size() + 1), label);
  } else {
    SetQuotedLabel(piece, std::string(value) + " ", label);
  }
  PlacePieceOf(s, piece);
  s.val.VALUE_SPEC.clear();
  s.cmd.TEXT_ACC.clear();
  s.closing.PENDING = PendingTag::None;
}

// ReadLabelValue up to the label: the value after LPAREN_AT as `value`, a
// view of the line or of the blank-field value, not yet in VALUE_SPEC.
Flow ReadValueAfterParenthesis(ConversionState& s, std::string_view& value) {
  ScanFrom(s, s.val.LPAREN_AT + 1);
  s.val.RPAREN_AT = NearColumnOf(s, ')', s.scan.SCAN_POS);
  if (s.val.RPAREN_AT == 0) return ReportSyntaxError(s, " *** no corresponding right parenthesis ***");
  value = TrimmedValueSpec(ColumnsOf(s, s.scan.SCAN_POS, s.val.RPAREN_AT - 1));
  if (value == "BLANK"sv || value == "-0"sv) {
    // Only SYSMIS typed in capitals as the blank-field value gives the
    // system-missing dot; the default answer is stored as "sysmis".
    value = s.answers.BLANKS_AS == "SYSMIS"sv ? "."sv : std::string_view(s.answers.BLANKS_AS);
  }
  ScanFrom(s, s.val.RPAREN_AT + 1);
  if (value.empty()) return ReportSyntaxError(s, " *** Value specification is empty ***");
  return Flow::Go;
}

// TakeValueLabelText for the value `value`, and the pairs and lists that
// follow on the line, in one loop rather than by the steps calling one
// another. A value kept for the next line goes into VALUE_SPEC.
// The steps of a pair are inlined into the loop (flatten): they run for
// every label.
[[gnu::flatten]] Flow TakeLabelsOfLine(ConversionState& s, std::string_view value) {
  for (;;) {
    // The label ends at whichever of "(" and "/" comes first: that one's
    // column is the one used (the other is not looked for).
    const std::string_view line = s.loop.CUR_LINE;
    const std::size_t end = FirstParenthesisOrSlash(line, static_cast<std::size_t>(s.scan.SCAN_POS - 1));
    if (end >= line.size()) {
      s.val.LPAREN_AT = 0;
      s.cmd.SLASH_AT = 0;
      SetText(s.val.VALUE_SPEC, value);
      AppendText(s.cmd.TEXT_ACC, RestOfLine(s, s.scan.SCAN_POS));
      s.closing.PENDING = PendingTag::ValueLabels;
      return Flow::LineDone;
    }
    const int column = static_cast<int>(end) + 1;
    WriteValueLabelOf(s, value, WholeLabel(s, ColumnsOf(s, s.scan.SCAN_POS, column - 1)));
    if (line[end] == '/') {
      s.cmd.SLASH_AT = column;
      PlacePieceOf(s, "/");
      FlushIfConvenient(s);
      ReleaseToken(s);
      ScanFrom(s, s.cmd.SLASH_AT + 1);
      RETURN_IF_LINE_DONE(ReadNamesUpToParenthesis(s, false, true));
    } else {
      s.val.LPAREN_AT = column;
    }
    RETURN_IF_LINE_DONE(ReadValueAfterParenthesis(s, value));
  }
}

}  // namespace

Flow ReadNamesUpToParenthesis(ConversionState& s, bool aux, bool own_line) {
  for (;;) {
    RETURN_IF_LINE_DONE(NextToken(s));
    if (!IsNameOrReservedWord(s.scan.LEN_VAR_NAME)) break;
    ReleaseToken(s);
    ++s.scan.PHASE;
    AppendToken(s);
    if (aux) AppendAuxToken(s);
  }
  // The token that ended the list stays in LEN_VAR_NAME (a character or "="),
  // which tells the next line that a value has been reached.
  s.scan.PHASE = 0;
  if (own_line) FlushIfConvenient(s);
  const std::string_view line = s.loop.CUR_LINE;
  const std::size_t at = static_cast<std::size_t>(s.scan.SCAN_POS - 1);
  if (at >= line.size() || line[at] != '(') {
    return ReportSyntaxError(s, JoinedText{" *** Left parenthesis expected, '", CharacterAt(s, s.scan.SCAN_POS), "' found ***"});
  }
  s.val.LPAREN_AT = s.scan.SCAN_POS;
  return Flow::Go;
}

void QuoteLabel(ConversionState& s) {
  SetQuotedLabel(s.cmd.TEXT_ACC, {}, s.cmd.TEXT_ACC);
}

Flow StartVarLabels(ConversionState& s) {
  SetText(s.out.OUT_LINE, "var labels");
  FlushIfConvenient(s);
  ReleaseToken(s);
  s.cmd.TEXT_ACC.clear();
  s.scan.PHASE = 0;
  s.expr.OPEN_QUOTE.clear();
  return ContinueVarLabels(s);
}

// Flattened as TakeLabelsOfLine.
[[gnu::flatten]] Flow ContinueVarLabels(ConversionState& s) {
  StartSpecification(s);
  for (;;) {
    // A name whose label was left open on the line before is still pending:
    // NextToken hands it back without scanning.
    RETURN_IF_LINE_DONE(NextToken(s));
    s.cmd.SLASH_AT = ColumnOf(s, '/', s.scan.SCAN_POS);
    if (s.cmd.SLASH_AT == 0) {
      AppendText(s.cmd.TEXT_ACC, RestOfLine(s, s.scan.SCAN_POS));
      s.closing.PENDING = PendingTag::VarLabels;
      return Flow::LineDone;
    }
    const std::string_view label = WholeLabel(s, ColumnsOf(s, s.scan.SCAN_POS, s.cmd.SLASH_AT - 1));
    ReleaseToken(s);
    ScanFrom(s, s.cmd.SLASH_AT + 1);
    WriteVarLabelOf(s, label);
    if (s.scan.SCAN_POS > s.loop.LINE_LEN) return Flow::LineDone;
  }
}

void WriteVarLabel(ConversionState& s) {
  WriteVarLabelOf(s, s.cmd.TEXT_ACC);
}

Flow StartValueLabels(ConversionState& s) {
  SetText(s.out.OUT_LINE, "add value labels");
  FlushIfConvenient(s);
  ReleaseToken(s);
  s.scan.PHASE = 0;
  s.val.VALUE_SPEC.clear();
  s.cmd.TEXT_ACC.clear();
  s.expr.OPEN_QUOTE.clear();
  return ContinueValueLabels(s);
}

Flow ContinueValueLabels(ConversionState& s) {
  StartSpecification(s);
  if (s.scan.LEN_VAR_NAME == kNoToken) return ReadValueLabelNames(s);
  return TakeValueLabelText(s);
}

Flow ReadValueLabelNames(ConversionState& s) {
  RETURN_IF_LINE_DONE(ReadNamesUpToParenthesis(s, false, true));
  return ReadLabelValue(s);
}

Flow ReadLabelValue(ConversionState& s) {
  std::string_view value;
  RETURN_IF_LINE_DONE(ReadValueAfterParenthesis(s, value));
  return TakeLabelsOfLine(s, value);
}

Flow TakeValueLabelText(ConversionState& s) {
  return TakeLabelsOfLine(s, s.val.VALUE_SPEC);
}

void WriteValueLabel(ConversionState& s) {
  WriteValueLabelOf(s, s.val.VALUE_SPEC, s.cmd.TEXT_ACC);
}
