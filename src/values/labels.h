// VAR LABELS and VALUE LABELS: labels taken as raw text and quoted for the
// converted setup.
#pragma once

#include <string_view>

#include "core/conversion_state.h"
#include "core/flow.h"

// ColumnOf for the short distance from a "(" to its ")" and the like: a
// plain loop rather than a call.
inline int NearColumnOf(const ConversionState& s, char c, int from) {
  const std::string_view line = s.loop.CUR_LINE;
  for (std::size_t i = static_cast<std::size_t>(from < 1 ? 0 : from - 1); i < line.size(); ++i) {
    if (line[i] == c) return static_cast<int>(i) + 1;
  }
  return 0;
}

// `text` as TrimLabelText would leave it, as a view of `text`: without its
// leading blanks and commas and its trailing blanks.
inline std::string_view TrimmedLabelText(std::string_view text) {
  std::size_t first = 0;
  while (first < text.size() && (text[first] == ' ' || text[first] == ',')) ++first;
  std::size_t end = text.size();
  while (end > first && text[end - 1] == ' ') --end;
  return text.substr(first, end - first);
}

// `text` as TrimValueSpec would leave it, as a view of `text`: without its
// leading and trailing blanks.
inline std::string_view TrimmedValueSpec(std::string_view text) {
  std::size_t first = 0;
  while (first < text.size() && text[first] == ' ') ++first;
  std::size_t end = text.size();
  while (end > first && text[end - 1] == ' ') --end;
  return text.substr(first, end - first);
}

// TrimLabelText, then TEXT_ACC is put in quotes that suit it: apostrophes
// when it holds none; double quotes when it holds an apostrophe and no
// double quote; otherwise apostrophes with every apostrophe inside doubled.
// An empty text becomes ''.
void QuoteLabel(ConversionState& s);

// First line of VAR LABELS: starts "var labels", then ContinueVarLabels.
Flow StartVarLabels(ConversionState& s);
// Every line of VAR LABELS: name and label pairs from column 16 on, each
// label up to its "/". A label still open at the end of the line stays in
// TEXT_ACC with its name pending in TOKEN and LEN_VAR_NAME, PENDING
// "VarLabels", and goes on at column 16 of the next line.
Flow ContinueVarLabels(ConversionState& s);
// The name in TOKEN and the quoted label of TEXT_ACC as two pieces (one line
// each in the Convenient style); empties TEXT_ACC and PENDING. Also the
// "VarLabels" closing, which then writes the output line.
void WriteVarLabel(ConversionState& s);

// First line of VALUE LABELS: starts "add value labels", then
// ContinueValueLabels.
Flow StartValueLabels(ConversionState& s);
// Every line of VALUE LABELS, from column 16: a variable list when
// LEN_VAR_NAME is 0, otherwise the label of the value read last.
Flow ContinueValueLabels(ConversionState& s);
// Reads the names of one variable list into the output line (PHASE counts
// them) up to the "(" of its first value, then ReadLabelValue.
Flow ReadValueLabelNames(ConversionState& s);
// The names of one variable list up to the "(" of its value, as VALUE
// LABELS, ASSIGN MISSING and PRINT FORMATS read them: each name or reserved
// word appended to OUT_LINE (and to AUX_LINE when `aux`), PHASE counting
// them; then PHASE 0, in the Convenient style OUT_LINE written when
// `own_line`, and the character reached must be "(" (the left-parenthesis
// error otherwise), whose column LPAREN_AT then holds. A line that ends
// within the list is done, the list going on at the next one.
Flow ReadNamesUpToParenthesis(ConversionState& s, bool aux, bool own_line);
// Takes the value between LPAREN_AT and the next ")" of the same line into
// VALUE_SPEC (trimmed; BLANK and -0 become the blank-field value), then
// TakeValueLabelText.
Flow ReadLabelValue(ConversionState& s);
// Gathers the label text up to the next "(" or "/" and writes the pair;
// without either the text waits in TEXT_ACC with PENDING "ValueLabels".
Flow TakeValueLabelText(ConversionState& s);
// VALUE_SPEC and the quoted TEXT_ACC as one piece; empties both and
// PENDING. Also the "ValueLabels" closing.
void WriteValueLabel(ConversionState& s);
