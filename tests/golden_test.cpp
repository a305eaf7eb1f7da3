// Whole-setup cases: each folder of tests/golden holds a setup, its answers
// and the output the conversion must write, byte for byte.
//
//   setup.sps      the SPSS-9 setup (bytes as they are)
//   answers        optional lines "style=Condensed|Convenient",
//                  "blanks=<BLANKS_AS>", "missing=Missing|Ignore"
//   expected.spx   the expected output, lines ended by LF here; the program
//                  must write each of them ended by CR LF
//   expected.screen  optional: the screen after the processing line
//   leftover       optional: names of scratch files that must remain, one a
//                  line; without it the scratch directory must be left empty
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "driver/conversion_harness.h"
#include "golden_cases.h"
#include "platform/scripted_console.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

// The first line where the two outputs differ, for the failure message.
std::string FirstDifference(const std::string& want, const std::string& got) {
  std::istringstream a(want), b(got);
  std::string la, lb;
  for (int n = 1;; ++n) {
    bool ha = static_cast<bool>(std::getline(a, la));
    bool hb = static_cast<bool>(std::getline(b, lb));
    if (!ha && !hb) return "outputs differ only in line ends";
    if (la != lb || ha != hb) {
      return "line " + std::to_string(n) + ":\n  want [" + (ha ? la : "<end>") + "]\n  got  [" + (hb ? lb : "<end>") +
             "]";
    }
  }
}

class GoldenCase : public ::testing::TestWithParam<std::string> {};

TEST_P(GoldenCase, ConvertsByteForByte) {
  const fs::path dir = fs::path(KORVANEL_GOLDEN_DIR) / GetParam();
  const fs::path work = fs::temp_directory_path() / ("korvanel-golden-" + GetParam() + "-" +
                                                     std::to_string(::getpid()));
  fs::remove_all(work);
  fs::create_directories(work);
  fs::copy_file(dir / "setup.sps", work / "setup.sps");

  ScriptedConsole console;
  ConversionAnswers answers;
  if (fs::exists(dir / "answers")) answers = ReadAnswers(dir / "answers");
  ConvertPaths((work / "setup.sps").string(), (work / "output.spx").string(), work.string(), console, answers);

  std::string got = ReadAll(work / "output.spx");
  std::string want = WithCrLf(ReadAll(dir / "expected.spx"));
  EXPECT_EQ(want, got) << GetParam() << ": " << FirstDifference(want, got);

  if (fs::exists(dir / "expected.screen")) {
    std::string screen = console.Transcript();
    // The processing line names the input by its temporary path.
    if (screen.starts_with("=== Processing input file ")) screen.erase(0, screen.find('\n') + 1);
    EXPECT_EQ(ReadAll(dir / "expected.screen"), screen) << GetParam();
  }

  std::set<std::string> left, allowed;
  for (const auto& e : fs::directory_iterator(work)) left.insert(e.path().filename().string());
  left.erase("setup.sps");
  left.erase("output.spx");
  if (fs::exists(dir / "leftover")) {
    std::ifstream in(dir / "leftover");
    std::string name;
    while (std::getline(in, name)) {
      if (!name.empty()) allowed.insert(name);
    }
  }
  EXPECT_EQ(allowed, left) << GetParam() << ": files left in the scratch directory";
  EXPECT_EQ(ReadAll(dir / "setup.sps"), ReadAll(work / "setup.sps")) << "the input was changed";
  fs::remove_all(work);
}

INSTANTIATE_TEST_SUITE_P(Golden, GoldenCase, ::testing::ValuesIn(GoldenCaseNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string n = info.param;
                           std::replace_if(n.begin(), n.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
                           return n;
                         });

}  // namespace
