#include "scanner/token_reader.h"

#include <cstring>
#include <string_view>

#include "core/card_layout.h"
#include "errors/syntax_errors.h"
#include "platform/numbers.h"
#include "platform/text_ops.h"
#include "scanner/reserved_words.h"

namespace {

using namespace character_classes_detail;

constexpr unsigned char kDelimiter = static_cast<unsigned char>(CharClass::Delimiter);

// SEP_SEEN starts as a blank at the start of the specification field.
bool PresetSeparator(const ConversionState& s) { return s.scan.SCAN_POS == kSpecificationColumn; }

constexpr std::string_view kSeparatorSeen[2] = {{}, " "};

bool NameIs(const char* start, std::ptrdiff_t len, std::string_view word) {
  return static_cast<std::size_t>(len) == word.size() && std::memcmp(start, word.data(), word.size()) == 0;
}

// The period of REPORT. and STOP. belongs to the name, and raises its flag.
[[gnu::noinline]] bool TakesPeriod(ConversionState& s, const char* start, std::ptrdiff_t len) {
  if (NameIs(start, len, "REPORT")) {
    s.closing.REPORT_FLAG = true;
    return true;
  }
  if (NameIs(start, len, "STOP")) {
    s.closing.STOP_FLAG = true;
    return true;
  }
  return false;
}

// The two reports, kept out of the way of the scan.
[[gnu::noinline, gnu::cold]] Flow ReportIllegalOrNo(ConversionState& s) {
  return ReportSyntaxError(s, {" *** illegal or no ", s.scan.EXPECTED, ", line", MessageNumber(s.loop.LINE_NO),
                              ", position", MessageNumber(s.scan.SCAN_POS), " ***"});
}

[[gnu::noinline, gnu::cold]] Flow ReportTooLong(ConversionState& s) {
  return ReportSyntaxError(s, {" *** ", s.scan.EXPECTED, " ", s.scan.TOKEN, " too long ***"});
}

// No token up to the end of the line: SCAN_POS on the last separator
// skipped, if any. The work on the line ends.
[[gnu::noinline]] Flow NoTokenLeft(ConversionState& s, bool separated, const char* p, const char* line) {
  s.scan.TOKEN = {};
  s.scan.LEN_VAR_NAME = kNoToken;
  if (separated) {
    s.scan.SCAN_POS = static_cast<int>(p - line);
    s.scan.CHAR_CLASS = CharClass::Delimiter;
  }
  s.scan.SEP_SEEN = kSeparatorSeen[separated || PresetSeparator(s)];
  return Flow::LineDone;
}

// The scan leaves the fields as the character-by-character rules would:
// TOKEN, LEN_VAR_NAME, SCAN_POS, SEP_SEEN, the class of the last character
// examined and, for a name, WORD_CLASS. The separator preset is only
// consulted when no separator came before the token, as a separator sets
// SEP_SEEN anyway.
//
// When LINE_LEN is the length of CUR_LINE (`kAtEndMark`), the loops need no
// test of the end: they stop at the line's end mark, a NUL, which is neither
// a separator nor part of a name, as at a NUL that the line itself holds;
// the test after each loop tells the two apart.
//
// Names and special characters, the common tokens, are read inline in
// NextToken; the rarer cases (a period after a name, "=", a name too long
// for the quick move, no token left) are routines of their own, out of the
// way.
Flow ScanTokenWithinLength(ConversionState& s);

template <bool kAtEndMark>
struct Scan {
  // The character at `p` looked up, or none past the end.
  static unsigned char LookAt(const char* p, const char* end) {
    return kAtEndMark || p < end ? Look(*p) : 0;
  }
  static const char* EndOfName(const char* p, const char* end) {
    while (LookAt(p, end) & kExtendsName) ++p;
    return p;
  }

  // The long way for a name: moved into TOKEN and looked up as it is.
  [[gnu::noinline]] static Flow TakeNameSlowly(ConversionState& s, const char* start, std::size_t len) {
    s.scan.TOKEN = std::string_view(start, len);
    s.scan.LEN_VAR_NAME = static_cast<int>(len);
    LookupReservedWord(s);
    if (s.scan.LEN_VAR_NAME > kLongestName) return ReportTooLong(s);
    return Flow::Go;
  }

  // A name from `start` to `p`, TOKEN a view of it. Names are short: where
  // 16 bytes from `start` lie inside the line's buffer, it is looked up in
  // place.
  [[gnu::always_inline]] static Flow TakeName(ConversionState& s, const char* start, const char* p, bool separated) {
    constexpr std::size_t kBlock = kTokenReadBlock;
    ScannerFields& scan = s.scan;
    const std::string& cur = s.loop.CUR_LINE;
    const char* const line = cur.data();
    const char* const end = line + s.loop.LINE_LEN;
    scan.SEP_SEEN = kSeparatorSeen[separated || PresetSeparator(s)];
    // The character that ended the name, or the name's last one at the end
    // of the line.
    scan.CHAR_CLASS = ClassOf(Look(*(p - static_cast<std::ptrdiff_t>(p >= end))));
    scan.SCAN_POS = static_cast<int>(p - line) + 1;
    const std::size_t len = static_cast<std::size_t>(p - start);
    if (len > kBlock || cur.capacity() - static_cast<std::size_t>(start - line) < kBlock) [[unlikely]] {
      return TakeNameSlowly(s, start, len);
    }
    scan.TOKEN = std::string_view(start, len);
    const int index = FindReservedWord(start, len);
    scan.WORD_CLASS = ReservedWordClass(index);
    const int kind = index != 0 ? kReservedWord : static_cast<int>(len);
    scan.LEN_VAR_NAME = kind;
    if (kind > kLongestName) return ReportTooLong(s);
    return Flow::Go;
  }

  // A period after the name at `start`: REPORT. and STOP. go on.
  [[gnu::noinline]] static Flow NameAtPeriod(ConversionState& s, const char* start, const char* p, bool separated) {
    const char* const end = s.loop.CUR_LINE.data() + s.loop.LINE_LEN;
    if (TakesPeriod(s, start, p - start)) p = EndOfName(p + 1, end);
    return TakeName(s, start, p, separated);
  }

  // A name: letters and digits, and the period of REPORT. and STOP.
  [[gnu::always_inline]] static Flow Name(ConversionState& s, const char* start, bool separated) {
    const char* const end = s.loop.CUR_LINE.data() + s.loop.LINE_LEN;
    const char* const p = EndOfName(start + 1, end);
    if ((kAtEndMark || p < end) && *p == '.') [[unlikely]] return NameAtPeriod(s, start, p, separated);
    return TakeName(s, start, p, separated);
  }

  [[gnu::always_inline]] static Flow Token(ConversionState& s) {
    ScannerFields& scan = s.scan;
    const char* const line = s.loop.CUR_LINE.data();
    const char* const end = line + s.loop.LINE_LEN;
    const char* p;
    if constexpr (kAtEndMark) {
      // One test for a scan that starts at or after the end and for one that
      // starts before column 1, which the bounded scan takes.
      const std::size_t at = static_cast<unsigned>(scan.SCAN_POS) - 1u;
      if (at >= static_cast<std::size_t>(s.loop.LINE_LEN)) [[unlikely]] {
        return scan.SCAN_POS < 1 ? ScanTokenWithinLength(s) : NoTokenLeft(s, false, line, line);
      }
      p = line + at;
    } else {
      p = line + (scan.SCAN_POS < 1 ? 0 : scan.SCAN_POS - 1);
      if (p >= end) return NoTokenLeft(s, false, p, line);
    }
    // Before a token: separators are skipped.
    unsigned char look = Look(*p);
    const bool separated = look == kDelimiter;
    if (separated) {
      do look = LookAt(++p, end);
      while (look == kDelimiter);
      if (p >= end) return NoTokenLeft(s, true, p, line);
    }
    if (look & kStartsName) return Name(s, p, separated);
    return Special(s, p, look, separated);
  }

  // The equals sign, consumed.
  [[gnu::noinline]] static Flow EqualSign(ConversionState& s, int column) {
    s.scan.SCAN_POS = column;
    TakeEqualSign(s);
    if (s.scan.PHASE == kPhaseNameRequired) return ReportIllegalOrNo(s);
    return Flow::Go;
  }

  // The equals sign or a special character.
  [[gnu::always_inline]] static Flow Special(ConversionState& s, const char* p, unsigned char look, bool separated) {
    ScannerFields& scan = s.scan;
    const CharClass c = ClassOf(look);
    scan.CHAR_CLASS = c;
    const int column = static_cast<int>(p - s.loop.CUR_LINE.data()) + 1;
    if (c == CharClass::EqualSign) return EqualSign(s, column);
    // A special character ("Digit", "Period" or any other): not consumed. A
    // name therefore never begins with a digit or a period.
    scan.TOKEN = {};
    scan.SEP_SEEN = kSeparatorSeen[separated || PresetSeparator(s)];
    scan.LEN_VAR_NAME = kSpecialChar;
    scan.SCAN_POS = column;
    if (s.scan.PHASE == kPhaseNameRequired) return ReportIllegalOrNo(s);
    return Flow::Go;
  }
};

// A line whose LINE_LEN is not its length (set so by hand), or a scan that
// starts before column 1: the scan tests for the end at every character.
[[gnu::noinline]] Flow ScanTokenWithinLength(ConversionState& s) {
  return Scan<false>::Token(s);
}

}  // namespace

Flow NextToken(ConversionState& s) {
  if (IsName(s.scan.LEN_VAR_NAME)) return Flow::Go;
  if (s.loop.LINE_LEN != static_cast<int>(s.loop.CUR_LINE.size())) [[unlikely]] {
    return ScanTokenWithinLength(s);
  }
  return Scan<true>::Token(s);
}
