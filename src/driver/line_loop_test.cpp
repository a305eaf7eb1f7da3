#include "driver/line_loop.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "driver/conversion_harness.h"
#include "platform/scripted_console.h"

namespace {

namespace fs = std::filesystem;

const char kTooLong[] = " *** label, value or expression longer than 131072 characters ***\r\n";

std::string Convert(const std::string& name, const std::string& setup, const std::string& style) {
  const fs::path dir = fs::path(::testing::TempDir()) / ("line_loop_" + name);
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "IN.SPS", std::ios::binary) << setup;
  ScriptedConsole console;
  ConversionAnswers answers;
  answers.output_style = style == "Convenient" ? OutputStyle::Convenient : OutputStyle::Condensed;
  ConvertPaths((dir / "IN.SPS").string(), (dir / "OUT.SPX").string(), dir.string(), console, answers);
  std::ifstream in(dir / "OUT.SPX", std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  fs::remove_all(dir);
  return out.str();
}

std::size_t LongestLine(const std::string& text) {
  std::size_t longest = 0;
  for (std::size_t from = 0, at; (at = text.find('\n', from)) != std::string::npos; from = at + 1) {
    longest = std::max(longest, at - from);
  }
  return longest;
}

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Each construct that gathers text over its continuation lines, carried on
// far past any realistic length: the command is reported once, its text is
// not held beyond the limit, the rest of its lines is copied and the next
// command is converted.
TEST(HeldTextTest, ConstructGatheringWithoutEndIsReportedAndCopied) {
  struct Case {
    const char* name;
    const char* first;
    const char* more;
  };
  const Case cases[] = {
      {"var_label", "VAR LABELS     X a label with no slash", "and it goes on"},
      {"value_label", "VALUE LABELS   X (1) a label with no slash", "and it goes on"},
      {"print_format", "PRINT FORMATS  X (1", "2 3 4 5 6 7 8 9"},
      {"assign_missing", "ASSIGN MISSING X (1", "2 3 4 5 6 7 8 9"},
      {"compute_quote", "COMPUTE        X = 'open", "the literal goes on"},
      {"if_quote", "IF             (X EQ 'open", "the literal goes on"},
      {"recode_quote", "RECODE         X ('open", "the literal goes on"},
      {"condition", "SELECT IF      (A", "B C D E F G H I J K L M N O P Q R S T U V W X Y Z"},
      {"parentheses", "SELECT IF      (A", "((((((((((((((((((((((((((((((((((((((((((((((((("},
      {"save_label", "SAVE FILE      NAME a file label", "and it goes on"},
  };
  for (const Case& c : cases) {
    for (const std::string style : {"Condensed", "Convenient"}) {
      const std::string more = std::string(15, ' ') + c.more;
      std::string setup = std::string(c.first) + "\n";
      for (int i = 0; i < 12000; ++i) setup += more + "\n";
      setup += "RUN NAME       NEXT\n";
      const std::string out = Convert(c.name, setup, style);
      const std::string where = std::string(c.name) + " " + style;
      EXPECT_EQ(1u, Count(out, kTooLong)) << where;
      EXPECT_GT(140000u, LongestLine(out)) << where;
      EXPECT_TRUE(out.ends_with("\r\n" + more + "\r\n" + more + "\r\ntitle NEXT\r\n")) << where;
    }
  }
}

// A label that stays just below the limit is converted whole, also when
// doubling its apostrophes makes it longer than the limit.
TEST(HeldTextTest, LabelBelowTheLimitIsKept) {
  std::string quotes;
  for (int i = 0; i < 32; ++i) quotes += "'\"";
  quotes += "'";  // 65 characters, columns 16 to 80
  std::string setup = "VAR LABELS     X start\n";
  std::string label = "start";
  for (int i = 0; i < 2000; ++i) {
    setup += std::string(15, ' ') + quotes + "\n";
    label += quotes;  // each from column 16
  }
  // The slash on a continuation line: the label is converted while that
  // line is, and its output line is still being built when the line ends.
  setup += std::string(15, ' ') + "/\nRUN NAME       NEXT\n";
  std::string doubled;
  for (char c : label) doubled += c == '\'' ? "''" : std::string(1, c);
  const std::string out = Convert("below_limit", setup, "Condensed");
  EXPECT_EQ(0u, Count(out, kTooLong));
  EXPECT_NE(std::string::npos, out.find("var labels X\r\n '" + doubled + "'\r\ntitle NEXT\r\n")) << out.substr(0, 400);
}

}  // namespace
