#include "scanner/token_reader.h"

#include "driver/command_closing.h"
#include "driver/numbers.h"
#include "scanner/reserved_words.h"

namespace {

constexpr int kSpecificationColumn = 16;

struct ClassTable {
  CharClass of[256];
  constexpr ClassTable() : of() {
    for (int c = 0; c < 256; ++c) of[c] = CharClass::None;
    for (int c = '0'; c <= '9'; ++c) of[c] = CharClass::Digit;
    for (int c = 'A'; c <= 'Z'; ++c) of[c] = CharClass::Alpha;
    for (int c = 'a'; c <= 'z'; ++c) of[c] = CharClass::Alpha;
    of[' '] = CharClass::Delimiter;
    of[','] = CharClass::Delimiter;
    of['.'] = CharClass::Period;
    of['='] = CharClass::EqualSign;
  }
};
constexpr ClassTable kClasses;

// SEP_SEEN starts as a blank at the start of the specification field and
// right after a string literal that an expression converter completed.
void PresetSeparator(ConversionState& s) {
  bool after_literal = !s.OPERAND.empty() && (s.OPERAND.back() == '\'' || s.OPERAND.back() == '"');
  if (s.SCAN_POS == kSpecificationColumn || after_literal) {
    s.SEP_SEEN = " ";
  } else {
    s.SEP_SEEN.clear();
  }
}

void ScanToken(ConversionState& s) {
  s.TOKEN.clear();
  PresetSeparator(s);
  s.LEN_VAR_NAME = 0;
  s.SCAN_END = s.LINE_LEN;
  for (s.I = s.SCAN_POS < 1 ? 1 : s.SCAN_POS; s.I <= s.SCAN_END; ++s.I) {
    ClassifyChar(s);
    char c = static_cast<char>(s.CHAR_CODE);
    if (s.LEN_VAR_NAME == 0) {
      switch (s.CHAR_CLASS) {
        case CharClass::Delimiter:
          s.SEP_SEEN = " ";
          s.SCAN_POS = s.I;
          continue;
        case CharClass::Alpha:
          s.LEN_VAR_NAME = 1;
          s.TOKEN.assign(1, c);
          s.SCAN_POS = s.I + 1;
          continue;
        case CharClass::EqualSign:
          s.SEP_SEEN = " ";
          s.LEN_VAR_NAME = -3;
          s.TOKEN = "=";
          s.WORD_CLASS = "Relational";
          s.SCAN_POS = s.I + 1;
          return;
        default:
          s.LEN_VAR_NAME = -1;
          s.SCAN_POS = s.I;
          return;
      }
    }
    bool extends = s.CHAR_CLASS == CharClass::Alpha || s.CHAR_CLASS == CharClass::Digit;
    if (!extends && s.CHAR_CLASS == CharClass::Period) {
      if (s.TOKEN == "REPORT") {
        extends = true;
        s.REPORT_FLAG = true;
      } else if (s.TOKEN == "STOP") {
        extends = true;
        s.STOP_FLAG = true;
      }
    }
    if (!extends) {
      s.SCAN_POS = s.I;
      return;
    }
    ++s.LEN_VAR_NAME;
    s.TOKEN.push_back(c);
    s.SCAN_POS = s.I + 1;
  }
}

}  // namespace

void ClassifyChar(ConversionState& s) {
  unsigned char c = static_cast<unsigned char>(s.CUR_LINE[static_cast<std::size_t>(s.I - 1)]);
  s.CHAR_CODE = c;
  s.CHAR_CLASS = kClasses.of[c];
}

Flow NextToken(ConversionState& s) {
  if (s.LEN_VAR_NAME >= 1 && s.LEN_VAR_NAME <= 8) return Flow::Go;
  ScanToken(s);
  if (s.LEN_VAR_NAME == 0) return Flow::LineDone;
  if (s.LEN_VAR_NAME < 0 && s.PHASE == 0) {
    return ReportSyntaxError(s, " *** illegal or no " + s.EXPECTED + ", line" + MessageNumber(s.LINE_NO) +
                                   ", position" + MessageNumber(s.SCAN_POS) + " ***");
  }
  if (s.LEN_VAR_NAME > 0) LookupReservedWord(s);
  if (s.LEN_VAR_NAME > 8) return ReportSyntaxError(s, " *** " + s.EXPECTED + " " + s.TOKEN + " too long ***");
  return Flow::Go;
}
