#include "scanner/line_text.h"

void TrimLabelText(ConversionState& s) {
  std::string& t = s.cmd.TEXT_ACC;
  std::size_t first = t.find_first_not_of(" ,");
  if (first == std::string::npos) {
    t.clear();
    return;
  }
  t.erase(0, first);
  t.erase(t.find_last_not_of(' ') + 1);
}

void TrimValueSpec(ConversionState& s) {
  std::string& v = s.val.VALUE_SPEC;
  std::size_t first = v.find_first_not_of(' ');
  if (first == std::string::npos) {
    v.clear();
    return;
  }
  v.erase(0, first);
  v.erase(v.find_last_not_of(' ') + 1);
}
