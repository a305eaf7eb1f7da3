#include "values/missing_formats.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(PrintFormatTest, WidthGrowsOnlyAboveSixComparedNumerically) {
  struct Case {
    std::string value;
    std::string format;
  };
  const std::vector<Case> cases = {
      {"A", "A8"},
      {"a", "F8.a"},
      {"A8", "F8.A8"},
      {"BLANK", "F8.BLANK"},
      {"0", "F8.0"},
      {"2", "F8.2"},
      {"6", "F8.6"},
      {"6.000", "F8.6.000"},
      {"6.01", "F8.01.6.01"},
      {"06.5", "F8.5.06.5"},
      {"7", "F9.7"},
      {"8", "F10.8"},
      {"9", "F11.9"},
      {"7X", "F9.7X"},      // the number at the start counts
      {"10", "F12.10"},
      {"98", "F100.98"},    // the width carries into a new digit
      {".5", "F8..5"},
      {"-12", "F8.-12"},
      {"1E3", "F8.1E3"},    // a decimal number has no exponent
      {"", "F8."},
  };
  for (const Case& c : cases) EXPECT_EQ(c.format, PrintFormatOf(c.value)) << "value [" << c.value << "]";
}

}  // namespace
