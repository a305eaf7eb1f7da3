// The one partition of bytes the scanner reads by: each byte's class, and
// whether it goes on a name, begins one, is a special character or glues to
// a run of them, told by one look in one table.
#pragma once

#include "core/conversion_state.h"

namespace character_classes_detail {

// A look: the class in the low bits, and the marks above them.
inline constexpr unsigned char kClassBits = 0x07;
// NextToken delivers the character as a token of kind kSpecialChar: any
// byte but a letter, a separator (blank or comma) and "=".
inline constexpr unsigned char kSpecial = 0x08;
// A special character that a run of glued characters takes: all but the
// quotes, which open a string literal.
inline constexpr unsigned char kGlued = 0x10;
// The character goes on a name (a letter or a digit), or begins one (a
// letter).
inline constexpr unsigned char kStartsName = 0x40;
inline constexpr unsigned char kExtendsName = 0x80;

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
    for (int c = 0; c < 256; ++c) {
      const auto k = static_cast<CharClass>(of[c]);
      if (k == CharClass::Alpha) of[c] |= kStartsName | kExtendsName;
      if (k == CharClass::Digit) of[c] |= kExtendsName;
      if (k == CharClass::Alpha || k == CharClass::Delimiter || k == CharClass::EqualSign) continue;
      of[c] |= kSpecial;
      if (c != '\'' && c != '"') of[c] |= kGlued;
    }
  }
};
inline constexpr ClassTable kClasses;
static_assert(static_cast<unsigned char>(CharClass::EqualSign) <= kClassBits);

}  // namespace character_classes_detail

// The look of `c`: its class and its marks.
inline unsigned char Look(char c) {
  return character_classes_detail::kClasses.of[static_cast<unsigned char>(c)];
}

// The class a look holds.
inline CharClass ClassOf(unsigned char look) {
  return static_cast<CharClass>(look & character_classes_detail::kClassBits);
}

// NextToken reads `c` as a special character.
inline bool IsSpecialChar(char c) { return Look(c) & character_classes_detail::kSpecial; }
// A run of glued special characters takes `c`.
inline bool IsGluedChar(char c) { return Look(c) & character_classes_detail::kGlued; }
inline bool IsQuote(char c) { return c == '\'' || c == '"'; }
