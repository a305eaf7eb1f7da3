#include "scanner/token_reader.h"

#include <cstring>
#include <string_view>

#include "core/specification.h"
#include "errors/syntax_errors.h"
#include "platform/numbers.h"
#include "platform/text_ops.h"
#include "scanner/reserved_words.h"

namespace {

struct ClassTable {
  CharClass of[256];
  constexpr ClassTable() : of() {
    for (int c = 0; c < 256; ++c) of[c] = CharClass::None;
    for (int c = '0'; c <= '9'; ++c) of[c] = CharClass::Digit;
    for (int c = 'A'; c <= 'Z'; ++c) of[c] = CharClass::Alpha;
    for (int c = 'a'; c <= 'z'; ++c) of[c] = CharClass::Alpha;
    of[static_cast<unsigned char>(' ')] = CharClass::Delimiter;
    of[static_cast<unsigned char>(',')] = CharClass::Delimiter;
    of[static_cast<unsigned char>('.')] = CharClass::Period;
    of[static_cast<unsigned char>('=')] = CharClass::EqualSign;
  }
};
constexpr ClassTable kClasses;

// SEP_SEEN starts as a blank at the start of the specification field and
// right after a string literal that an expression converter completed.
bool PresetSeparator(const ConversionState& s) {
  bool after_literal = !s.expr.OPERAND.empty() && (s.expr.OPERAND.back() == '\'' || s.expr.OPERAND.back() == '"');
  return s.scan.SCAN_POS == kSpecificationColumn || after_literal;
}

// SEP_SEEN is " " or empty.
void SetSeparatorSeen(ConversionState& s, bool seen) {
  s.scan.SEP_SEEN = seen ? std::string_view(" ") : std::string_view();
}

bool NameIs(const char* start, int len, std::string_view word) {
  return static_cast<std::size_t>(len) == word.size() && std::memcmp(start, word.data(), word.size()) == 0;
}

// The scan runs on locals and leaves the fields as the character-by-
// character rules would: TOKEN, LEN_VAR_NAME, SCAN_POS, SEP_SEEN, and the
// code and class of the last character examined.
void ScanToken(ConversionState& s) {
  s.scan.TOKEN.clear();
  bool separated = PresetSeparator(s);
  s.scan.LEN_VAR_NAME = kNoToken;
  const char* line = s.loop.CUR_LINE.data();
  const int end = s.loop.LINE_LEN;
  int col = s.scan.SCAN_POS < 1 ? 1 : s.scan.SCAN_POS;
  if (col > end) {
    SetSeparatorSeen(s, separated);
    return;
  }
  int last = col;  // the column examined last
  // Before a name: separators are skipped, anything else is the token.
  for (; col <= end; ++col) {
    last = col;
    CharClass c = kClasses.of[static_cast<unsigned char>(line[col - 1])];
    if (c == CharClass::Delimiter) {
      separated = true;
      s.scan.SCAN_POS = col;
      continue;
    }
    if (c == CharClass::EqualSign) {
      separated = true;
      s.scan.LEN_VAR_NAME = kEqualSign;
      SetText(s.scan.TOKEN, "=");
      s.scan.WORD_CLASS = "Relational";
      s.scan.SCAN_POS = col + 1;
    } else if (c != CharClass::Alpha) {
      s.scan.LEN_VAR_NAME = kSpecialChar;
      s.scan.SCAN_POS = col;
    }
    break;
  }
  SetSeparatorSeen(s, separated);
  if (col <= end && s.scan.LEN_VAR_NAME == kNoToken) {
    // A name: letters and digits, and the period of REPORT. and STOP.
    const char* start = line + col - 1;
    int len = 1;
    for (++col; col <= end; ++col) {
      last = col;
      CharClass c = kClasses.of[static_cast<unsigned char>(line[col - 1])];
      if (c == CharClass::Alpha || c == CharClass::Digit) {
        ++len;
        continue;
      }
      if (c == CharClass::Period && NameIs(start, len, "REPORT")) {
        s.closing.REPORT_FLAG = true;
        ++len;
        continue;
      }
      if (c == CharClass::Period && NameIs(start, len, "STOP")) {
        s.closing.STOP_FLAG = true;
        ++len;
        continue;
      }
      break;
    }
    SetText(s.scan.TOKEN, std::string_view(start, static_cast<std::size_t>(len)));
    s.scan.LEN_VAR_NAME = len;
    s.scan.SCAN_POS = col;
  }
  ClassifyChar(s, last);
}

}  // namespace

void ClassifyChar(ConversionState& s, int column) {
  unsigned char c = static_cast<unsigned char>(s.loop.CUR_LINE[static_cast<std::size_t>(column - 1)]);
  s.scan.CHAR_CLASS = kClasses.of[c];
}

namespace {

// The two reports, kept out of the way of the scan.
[[gnu::noinline, gnu::cold]] Flow ReportIllegalOrNo(ConversionState& s) {
  return ReportSyntaxError(s, " *** illegal or no " + std::string(s.scan.EXPECTED) + ", line" +
                                  MessageNumber(s.loop.LINE_NO) + ", position" + MessageNumber(s.scan.SCAN_POS) +
                                  " ***");
}

[[gnu::noinline, gnu::cold]] Flow ReportTooLong(ConversionState& s) {
  return ReportSyntaxError(s, " *** " + std::string(s.scan.EXPECTED) + " " + s.scan.TOKEN + " too long ***");
}

}  // namespace

Flow NextToken(ConversionState& s) {
  if (IsName(s.scan.LEN_VAR_NAME)) return Flow::Go;
  ScanToken(s);
  if (s.scan.LEN_VAR_NAME == kNoToken) return Flow::LineDone;
  if (s.scan.LEN_VAR_NAME < 0 && s.cmd.PHASE == kPhaseNameRequired) return ReportIllegalOrNo(s);
  if (s.scan.LEN_VAR_NAME > 0) LookupReservedWord(s);
  if (s.scan.LEN_VAR_NAME > kLongestName) return ReportTooLong(s);
  return Flow::Go;
}
