#include "platform/console.h"

#include <algorithm>

#include "platform/numbers.h"

std::string ScreenNumber(std::int64_t n) {
  return MessageNumber(n) + " ";
}

std::string ScreenSafeText(std::string_view text) {
  std::string shown(text);
  for (char& c : shown) {
    unsigned char code = static_cast<unsigned char>(c);
    if (code < 32 || (code >= 127 && code <= 159)) c = '.';
  }
  return shown;
}

namespace {

// Places `text` into `row` from 1-based `column` on, overwriting.
void PlaceAt(std::string& row, int column, std::string_view text) {
  std::size_t at = static_cast<std::size_t>(column - 1);
  if (row.size() < at + text.size()) row.resize(at + text.size(), ' ');
  std::copy(text.begin(), text.end(), row.begin() + static_cast<std::ptrdiff_t>(at));
}

}  // namespace

std::string ProgressRow::Render() const {
  std::string row;
  if (has_line) PlaceAt(row, 1, "=== Processing line" + ScreenNumber(line_no));
  // The name field is cleared to its full width, so that a shorter name
  // does not leave letters of the previous one behind.
  if (has_name) {
    std::string shown = ScreenSafeText(std::string_view(name).substr(0, kShownNameSize));
    shown.resize(kShownNameSize, ' ');
    PlaceAt(row, 33, shown);
  }
  if (has_count) PlaceAt(row, 55, ScreenNumber(count) + "lines written.");
  while (!row.empty() && row.back() == ' ') row.pop_back();
  return row;
}
