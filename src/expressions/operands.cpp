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
  const char* line = s.loop.CUR_LINE.data();
  const int from = s.scan.SCAN_POS;
  int pos = from;
  while (pos <= s.loop.LINE_LEN && IsGluedChar(line[pos - 1])) ++pos;
  if (pos == from) return;
  AppendText(s.expr.OPERAND, std::string_view(line + from - 1, static_cast<std::size_t>(pos - from)));
  s.scan.SCAN_POS = pos;
  s.scan.SEP_SEEN = {};
  ClassifyChar(s, pos - 1);
}

void PlaceOperand(ConversionState& s) {
  // Most operands have no blank at either end: nothing to trim.
  const std::string& op = s.expr.OPERAND;
  if (op.front() == ' ' || op.back() == ' ') {
    TrimOperand(s);
    if (op.empty()) return;
  }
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
  const std::string& line = s.loop.CUR_LINE;
  const char quote = s.expr.OPEN_QUOTE[0];
  const std::size_t end = MinOf(static_cast<std::size_t>(s.loop.LINE_LEN), line.size());
  for (;;) {
    const std::size_t from = MinOf(static_cast<std::size_t>(s.scan.SCAN_POS > 0 ? s.scan.SCAN_POS - 1 : 0), end);
    const std::size_t q = line.find(quote, from);  // 0-based: column q + 1
    if (q == std::string::npos || q >= end) {
      s.expr.OPERAND.append(line, from, end - from);
      s.scan.SCAN_POS = s.loop.LINE_LEN + 1;
      return Flow::LineDone;
    }
    s.expr.OPERAND.append(line, from, q - from + 1);
    s.scan.SCAN_POS = static_cast<int>(q) + 2;
    if (q + 1 < end && line[q + 1] == quote) {
      s.expr.OPERAND += quote;
      s.scan.SCAN_POS = static_cast<int>(q) + 3;
      continue;
    }
    s.expr.OPEN_QUOTE.clear();
    return Flow::Go;
  }
}
