// Column arithmetic on the current line for the converters that take raw text
// (labels, values, file names) between delimiters instead of tokens, and the
// trimming of the texts they gather.
#pragma once

#include <string>
#include <string_view>

#include "core/conversion_state.h"

// The column of the first `c` in CUR_LINE at or after column `from`, or 0
// when there is none on the rest of the line.
inline int ColumnOf(const ConversionState& s, char c, int from) {
  if (from < 1) from = 1;
  if (static_cast<std::size_t>(from) > s.loop.CUR_LINE.size()) return 0;
  std::size_t at = s.loop.CUR_LINE.find(c, static_cast<std::size_t>(from - 1));
  return at == std::string::npos ? 0 : static_cast<int>(at) + 1;
}

// The text of CUR_LINE from column `from` to column `to`, both included;
// empty when `to` is before `from`, cut at the end of the line.
inline std::string_view ColumnsOf(const ConversionState& s, int from, int to) {
  if (from < 1) from = 1;
  std::string_view line = s.loop.CUR_LINE;
  if (to > static_cast<int>(line.size())) to = static_cast<int>(line.size());
  if (to < from) return {};
  return line.substr(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(to - from + 1));
}

// The rest of CUR_LINE from column `from` on, trailing blanks included.
inline std::string_view RestOfLine(const ConversionState& s, int from) {
  return ColumnsOf(s, from, static_cast<int>(s.loop.CUR_LINE.size()));
}

// The character in column `column` as a text of one character, or empty
// when the column lies beyond the end of the line.
inline std::string_view CharacterAt(const ConversionState& s, int column) {
  return ColumnsOf(s, column, column);
}

// Removes from TEXT_ACC every leading blank and comma, then every trailing
// blank; trailing commas stay. Touches no other field.
void TrimLabelText(ConversionState& s);
// Removes leading and trailing blanks from VALUE_SPEC. Touches no other field.
void TrimValueSpec(ConversionState& s);
