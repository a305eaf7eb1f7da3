#include "expressions/operands.h"

#include "output/output_writer.h"
#include "platform/numbers.h"
#include "scanner/token_reader.h"

// AddSpecialChar where the character begins an operand of its own.
void StartOperandWith(ConversionState& s, char c) {
  FlushOperand(s);
  s.expr.OPERAND.assign(1, c);
}

void AddGluedSpecialChars(ConversionState& s) {
  const int from = s.scan.SCAN_POS;
  const int to = EndOfGluedRun(s, from);
  if (to == from) return;
  AppendText(s.expr.OPERAND, std::string_view(s.loop.CUR_LINE.data() + from - 1, static_cast<std::size_t>(to - from)));
  TakeGluedChars(s, to);
}

void PlaceOperand(ConversionState& s) {
  // Most operands have no blank at either end: nothing to trim.
  const std::string& op = s.expr.OPERAND;
  // front and back need a non-empty OPERAND, which FlushOperand has tested.
  if (op.front() == ' ' || op.back() == ' ') {
    TrimOperand(s);
    if (op.empty()) return;
  }
  // op refers to OPERAND itself, so it is emptied only after the append.
  AppendPieceOf(s, op);
  s.expr.OPERAND.clear();
}

void TrimOperand(ConversionState& s) {
  std::string& op = s.expr.OPERAND;
  const std::size_t last = op.find_last_not_of(' ');
  if (last == std::string::npos) {
    op.clear();
    return;
  }
  op.erase(last + 1);
  op.erase(0, op.find_first_not_of(' '));
}

Flow CopyQuotedText(ConversionState& s) {
  const std::string& cur = s.loop.CUR_LINE;
  const char quote = s.expr.OPEN_QUOTE[0];
  const std::string_view line(cur.data(), MinOf(static_cast<std::size_t>(s.loop.LINE_LEN), cur.size()));
  const std::size_t start = MinOf(static_cast<std::size_t>(s.scan.SCAN_POS > 0 ? s.scan.SCAN_POS - 1 : 0), line.size());
  std::size_t from = start;
  for (;;) {
    const std::size_t q = line.find(quote, from);  // 0-based: column q + 1
    if (q == std::string_view::npos) {
      AppendText(s.expr.OPERAND, line.substr(start));
      ScanFrom(s, s.loop.LINE_LEN + 1);
      return Flow::LineDone;
    }
    if (q + 1 < line.size() && line[q + 1] == quote) {
      // A doubled quote inside the literal: it is copied, and the literal
      // goes on.
      from = q + 2;
      continue;
    }
    AppendText(s.expr.OPERAND, line.substr(start, q + 1 - start));
    ScanFrom(s, static_cast<int>(q) + 2);
    s.expr.OPEN_QUOTE.clear();
    return Flow::Go;
  }
}
