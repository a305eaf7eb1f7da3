#include "commands/inline_data.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "driver/conversion_harness.h"
#include "platform/scripted_console.h"

namespace fs = std::filesystem;

namespace {

// Converts the lines and returns the output lines after the three header
// lines, each without its CR LF.
std::vector<std::string> Convert(const std::vector<std::string>& setup) {
  const fs::path dir = fs::temp_directory_path() / ("korvanel-inline-data-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  {
    std::ofstream out(dir / "setup.sps", std::ios::binary);
    for (const auto& l : setup) out << l << "\n";
  }
  ScriptedConsole console;
  ConvertPaths((dir / "setup.sps").string(), (dir / "output.spx").string(), dir.string(), console,
              ConversionAnswers{});
  std::ifstream in(dir / "output.spx", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  fs::remove_all(dir);
  std::vector<std::string> lines;
  std::string all = text.str();
  for (std::size_t at = 0; at < all.size();) {
    std::size_t end = all.find("\r\n", at);
    lines.push_back(all.substr(at, end - at));
    at = end + 2;
  }
  lines.erase(lines.begin(), lines.begin() + 3);
  return lines;
}

// Which data lines end the inline data: END INPUT DATA alone or followed by
// a blank, or EOF anywhere in the first five columns. An ending line is
// replaced by "end data"; any other is copied and the data go on.
TEST(InlineDataTest, EndingLines) {
  struct Case {
    std::string line;
    bool ends;
  };
  const Case cases[] = {
      {"END INPUT DATA", true},
      {"END INPUT DATA  anything", true},
      {"END INPUT DATAX", false},
      {"END INPUT DAT", false},
      {" END INPUT DATA", false},
      {"end input data", false},
      {"EOF", true},
      {" EOF1", true},
      {"12EOF", true},
      {"123EOF", false},
      {"  EO F", false},
      {"eof", false},
      {"", false},
  };
  const std::string cont = "               cont";
  for (const Case& c : cases) {
    std::vector<std::string> out = Convert({"INPUT MEDIUM   CARD", "READ INPUT DATA", c.line, cont});
    ASSERT_GE(out.size(), 6u) << "[" << c.line << "]";
    EXPECT_EQ("begin data /* KORVANEL ::: delete eventual FILE= specification from DATA LIST", out[3]);
    std::vector<std::string> rest(out.begin() + 4, out.end());
    if (c.ends) {
      // After the data a continuation line has no command.
      std::vector<std::string> want = {"end data", "%$#@!&? *** KORVANEL *** SPSS-9 syntax error in line below ***",
                                       " *** continuation line w/o command *** NOT HANDLED", cont};
      EXPECT_EQ(want, rest) << "[" << c.line << "]";
    } else {
      std::vector<std::string> want = {c.line, cont};
      EXPECT_EQ(want, rest) << "[" << c.line << "]";
    }
  }
}

}  // namespace
