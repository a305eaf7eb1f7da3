// The whole-setup cases of tests/golden as the tests find them: their names and their answers.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "driver/conversion.h"

// The answers of a case's file of lines "style=Condensed|Convenient",
// "blanks=<BLANKS_AS>", "missing=Missing|Ignore"; the defaults for the
// rest, and for all when there is no such file.
inline ConversionAnswers ReadAnswers(const std::filesystem::path& p) {
  ConversionAnswers a;
  std::ifstream in(p);
  std::string line;
  while (std::getline(in, line)) {
    auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "style") a.output_style = value == "Convenient" ? OutputStyle::Convenient : OutputStyle::Condensed;
    if (key == "blanks") a.blanks_as = value;
    if (key == "missing") a.missing_mode = value == "Ignore" ? MissingMode::Ignore : MissingMode::Missing;
  }
  return a;
}

// The folders of tests/golden that hold a setup, in name order.
inline std::vector<std::string> GoldenCaseNames() {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(KORVANEL_GOLDEN_DIR)) {
    if (e.is_directory() && std::filesystem::exists(e.path() / "setup.sps")) names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}
