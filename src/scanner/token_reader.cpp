#include "scanner/token_reader.h"

#include <cstring>
#include <string_view>

#include "core/card_layout.h"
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
  if (s.scan.SCAN_POS == kSpecificationColumn) return true;
  return !s.expr.OPERAND.empty() && (s.expr.OPERAND.back() == '\'' || s.expr.OPERAND.back() == '"');
}

constexpr std::string_view kSeparatorSeen[2] = {{}, " "};

bool NameIs(const char* start, int len, std::string_view word) {
  return static_cast<std::size_t>(len) == word.size() && std::memcmp(start, word.data(), word.size()) == 0;
}

// A name of `len` characters at `start` in CUR_LINE becomes TOKEN. Names
// are short: where 16 bytes from `start` lie inside the line's buffer, and
// TOKEN has room for them, they are moved in one piece and the name's
// length is kept of them.
void TakeName(ConversionState& s, const char* start, int len) {
  constexpr std::size_t kBlock = 16;
  const std::size_t n = static_cast<std::size_t>(len);
  const char* room_end = s.loop.CUR_LINE.data() + s.loop.CUR_LINE.capacity();
  if (n <= kBlock && kBlock <= s.scan.TOKEN.capacity() && room_end - start >= static_cast<std::ptrdiff_t>(kBlock)) {
    s.scan.TOKEN.resize_and_overwrite(kBlock, [start, n](char* p, std::size_t) {
      std::memcpy(p, start, kBlock);
      return n;
    });
    return;
  }
  SetText(s.scan.TOKEN, std::string_view(start, n));
}

// The scan runs on locals and leaves the fields as the character-by-
// character rules would: TOKEN, LEN_VAR_NAME, SCAN_POS, SEP_SEEN, and the
// class of the last character examined. The separator preset is only
// consulted when no separator or "=" came before the token, as those set
// SEP_SEEN anyway.
void ScanToken(ConversionState& s) {
  s.scan.TOKEN.clear();
  s.scan.LEN_VAR_NAME = kNoToken;
  const char* line = s.loop.CUR_LINE.data();
  const int end = s.loop.LINE_LEN;
  int col = s.scan.SCAN_POS < 1 ? 1 : s.scan.SCAN_POS;
  if (col > end) {
    s.scan.SEP_SEEN = kSeparatorSeen[PresetSeparator(s)];
    return;
  }
  bool separated = false;
  // Before a name: separators are skipped, anything else is the token.
  CharClass c = CharClass::None;
  for (; col <= end; ++col) {
    c = kClasses.of[static_cast<unsigned char>(line[col - 1])];
    if (c != CharClass::Delimiter) break;
    separated = true;
  }
  if (separated) s.scan.SCAN_POS = col - 1;
  if (col > end) {
    // Separators up to the end: no token, the last one examined.
    s.scan.SEP_SEEN = kSeparatorSeen[1];
    s.scan.CHAR_CLASS = CharClass::Delimiter;
    return;
  }
  if (c != CharClass::Alpha) {
    if (c == CharClass::EqualSign) {
      s.scan.SEP_SEEN = kSeparatorSeen[1];
      s.scan.LEN_VAR_NAME = kEqualSign;
      SetText(s.scan.TOKEN, "=");
      s.scan.WORD_CLASS = "Relational";
      s.scan.SCAN_POS = col + 1;
    } else {
      s.scan.SEP_SEEN = kSeparatorSeen[separated || PresetSeparator(s)];
      s.scan.LEN_VAR_NAME = kSpecialChar;
      s.scan.SCAN_POS = col;
    }
    s.scan.CHAR_CLASS = c;
    return;
  }
  s.scan.SEP_SEEN = kSeparatorSeen[separated || PresetSeparator(s)];
  // A name: letters and digits, and the period of REPORT. and STOP.
  const char* start = line + col - 1;
  int len = 1;
  for (++col; col <= end; ++col) {
    c = kClasses.of[static_cast<unsigned char>(line[col - 1])];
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
  TakeName(s, start, len);
  s.scan.LEN_VAR_NAME = len;
  s.scan.SCAN_POS = col;
  // The character that ended the name, or the name's last one at the end of
  // the line.
  ClassifyChar(s, col <= end ? col : end);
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
