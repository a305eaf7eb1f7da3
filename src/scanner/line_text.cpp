#include "scanner/line_text.h"

namespace {

// Removes from `t` the leading characters that `lead` takes and the
// trailing blanks. A character at a time: the texts are short, and the
// string library would search the set once for every character.
template <typename Lead>
void Trim(std::string& t, Lead lead) {
  std::size_t first = 0;
  while (first < t.size() && lead(t[first])) ++first;
  std::size_t last = t.size();
  while (last > first && t[last - 1] == ' ') --last;
  if (last < t.size()) t.resize(last);
  if (first > 0) t.erase(0, first);
}

}  // namespace

void TrimLabelText(ConversionState& s) {
  Trim(s.cmd.TEXT_ACC, [](char c) { return c == ' ' || c == ','; });
}

void TrimValueSpec(ConversionState& s) {
  Trim(s.val.VALUE_SPEC, [](char c) { return c == ' '; });
}
