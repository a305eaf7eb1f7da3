// The token reader: names, reserved words, "=" and special characters of a
// specification field.
#pragma once

#include "core/conversion_state.h"
#include "core/flow.h"

// Reads the current line (loop group) and leaves the next token in the scan
// group: TOKEN with its kind in LEN_VAR_NAME, a name's length (SCAN_POS on
// the character that ended it), kSpecialChar (left at SCAN_POS for the
// caller to step over), kReservedWord (class in WORD_CLASS) or kEqualSign
// (SCAN_POS after it); REPORT. and STOP. raise their flags in the closing
// group. A name left in LEN_VAR_NAME is returned again without scanning.
// Gives up the line (LineDone) when no token is left, silently, and after
// reporting a special character or "=" where PHASE is kPhaseNameRequired,
// or a name of more than kLongestName characters.
Flow NextToken(ConversionState& s);

// TOKEN is a view of the line it was read from: before CUR_LINE takes
// another line (or is changed in place), a token left there is copied to
// TOKEN_KEPT and TOKEN made a view of that.
inline void KeepTokenOverLine(ConversionState& s) {
  ScannerFields& scan = s.scan;
  if (!scan.TOKEN.empty() && scan.TOKEN.data() != scan.TOKEN_KEPT.data()) {
    scan.TOKEN_KEPT.assign(scan.TOKEN);
    scan.TOKEN = scan.TOKEN_KEPT;
  }
}

namespace token_reader_detail {

// For every character its class, a mark when it goes on a name (a letter
// or a digit) and one when it begins one (a letter): one look per character
// tells all three.
inline constexpr unsigned char kExtendsName = 0x80;
inline constexpr unsigned char kStartsName = 0x40;
inline constexpr unsigned char kClassBits = 0x3f;

struct ClassTable {
  unsigned char of[256];
  constexpr ClassTable() : of() {
    const auto set = [this](int c, CharClass k) { of[c] = static_cast<unsigned char>(k); };
    for (int c = '0'; c <= '9'; ++c) set(c, CharClass::Digit);
    for (int c = 'A'; c <= 'Z'; ++c) set(c, CharClass::Alpha);
    for (int c = 'a'; c <= 'z'; ++c) set(c, CharClass::Alpha);
    set(' ', CharClass::Delimiter);
    set(',', CharClass::Delimiter);
    set('.', CharClass::Period);
    set('=', CharClass::EqualSign);
    for (unsigned char& k : of) {
      if (k == static_cast<unsigned char>(CharClass::Alpha)) k |= kStartsName | kExtendsName;
      if (k == static_cast<unsigned char>(CharClass::Digit)) k |= kExtendsName;
    }
  }
};
inline constexpr ClassTable kClasses;

inline unsigned char Look(char c) {
  return kClasses.of[static_cast<unsigned char>(c)];
}

inline CharClass ClassOf(unsigned char look) {
  return static_cast<CharClass>(look & kClassBits);
}

}  // namespace token_reader_detail

// Sets CHAR_CLASS for the character of CUR_LINE at `column`. Inline: the
// converters call it for every run of special characters they take.
inline void ClassifyChar(ConversionState& s, int column) {
  using namespace token_reader_detail;
  s.scan.CHAR_CLASS = ClassOf(Look(s.loop.CUR_LINE[static_cast<std::size_t>(column - 1)]));
}
