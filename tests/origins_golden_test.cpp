// Where each output line came from, for every whole-setup case: the tally
// that keeps the origins is given each golden setup (and those of
// tests/items) through the engine, and the ranges it keeps are checked
// against the setup, its output and, for chosen lines, the converters'
// rules.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "batch/worklist.h"
#include "batch_test_dir.h"
#include "driver/conversion_harness.h"
#include "golden_cases.h"
#include "platform/scripted_console.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

// One conversion with a tally that keeps the origins.
struct Converted {
  std::vector<std::string> setup;  // the setup's lines, as read
  ConversionCounts counts;
  std::vector<OriginRange> ranges;
};

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    at = end + 1;
  }
  return lines;
}

Converted ConvertKeepingOrigins(const std::string& setup_text, const ConversionAnswers& answers) {
  BatchTestDir dir;
  const std::string setup = dir.Make("setup.sps", setup_text);
  ScriptedConsole console;
  NoteTally tally(ItemLists{.origins = true}, setup, dir.path() + "/out.spx");
  Converted c;
  c.setup = LinesOf(setup_text);
  c.counts = ConvertPaths(setup, dir.path() + "/out.spx", dir.path(), console, answers, &tally);
  tally.Finish(c.counts.lines_read, c.counts.lines_written);
  c.ranges = tally.Origins().Ranges();
  return c;
}

struct Case {
  std::string name;
  fs::path setup;
  ConversionAnswers answers;
};

std::vector<Case> AllCases() {
  std::vector<Case> cases;
  for (const std::string& name : GoldenCaseNames()) {
    const fs::path dir = fs::path(KORVANEL_GOLDEN_DIR) / name;
    cases.push_back({name, dir / "setup.sps", ReadAnswers(dir / "answers")});
  }
  // The setups that give every code, checked as their lists are: with a
  // value for blanks.
  ConversionAnswers blanks;
  blanks.blanks_as = "0";
  for (const auto& e : fs::directory_iterator(fs::path(KORVANEL_SOURCE_DIR) / "tests/items")) {
    if (e.path().extension() == ".sps") cases.push_back({"items/" + e.path().filename().string(), e.path(), blanks});
  }
  return cases;
}

// A line outside any command: a continuation line, which is an origin of
// its own only where no command takes it (its report and copy came from it).
bool IsStrayLine(const Converted& c, std::int64_t line) {
  if (line < 1 || line > c.counts.lines_read) return false;
  const std::string& text = c.setup[static_cast<std::size_t>(line - 1)];
  return !text.empty() && text[0] == ' ';
}

bool BeginsCommand(const Converted& c, std::int64_t line) {
  if (line < 1 || line > c.counts.lines_read) return false;
  const std::string& text = c.setup[static_cast<std::size_t>(line - 1)];
  return !text.empty() && text[0] != ' ';
}

// The ranges cover the output from its first line to its last, in order;
// the input lines they name begin commands (or are lines no command
// takes) and never go back; a list kept
// for later comes from an earlier command; only what comes before the
// first command (the header, when the setup begins with one) comes from
// none.
TEST(OriginsOfGoldenSetups, EveryOutputLineHasTheCommandThatWroteIt) {
  for (const Case& k : AllCases()) {
    SCOPED_TRACE(k.name);
    const Converted c = ConvertKeepingOrigins(ReadAll(k.setup), k.answers);
    const std::int64_t header = ConvertKeepingOrigins("", k.answers).counts.lines_written;
    const std::vector<OriginRange>& r = c.ranges;
    ASSERT_FALSE(r.empty());
    EXPECT_EQ(1, r.front().first_output_line);
    EXPECT_EQ(0, r.front().input_line);
    EXPECT_LE(r.back().first_output_line, c.counts.lines_written);
    for (std::size_t i = 1; i < r.size(); ++i) {
      SCOPED_TRACE("range from output line " + std::to_string(r[i].first_output_line));
      EXPECT_LT(r[i - 1].first_output_line, r[i].first_output_line);
      EXPECT_TRUE(r[i - 1].input_line != r[i].input_line || r[i - 1].kept_from != r[i].kept_from);
      EXPECT_LE(r[i - 1].input_line, r[i].input_line);
      EXPECT_TRUE(BeginsCommand(c, r[i].input_line) || IsStrayLine(c, r[i].input_line))
          << "input line " << r[i].input_line;
      if (r[i].kept_from != 0) {
        EXPECT_TRUE(BeginsCommand(c, r[i].kept_from)) << "kept from " << r[i].kept_from;
        EXPECT_LT(r[i].kept_from, r[i].input_line);
      }
    }
    if (BeginsCommand(c, 1) && r.size() > 1) {
      EXPECT_EQ(header + 1, r[1].first_output_line);
    }
  }
}

// Lines whose origin the converters' rules fix, checked by hand.
TEST(OriginsOfGoldenSetups, ChosenLinesComeFromTheCommandsTheRulesName) {
  const struct {
    const char* golden;
    std::int64_t output_line, input_line, kept_from;
    const char* what;
  } cases[] = {
      {"files_get_save_example", 3, 0, 0, "the header"},
      {"files_get_save_example", 4, 1, 0, "the FILE HANDLE advice GET FILE writes when the next command begins"},
      {"files_get_save_example", 6, 1, 0, "get file="},
      {"files_get_save_example", 7, 2, 0, "KEEP VARS's advice"},
      {"files_get_save_example", 8, 3, 0, "the file label SAVE FILE writes at the end of the input"},
      {"files_get_save_example", 12, 3, 2, "the kept KEEP VARS list in the save command"},
      {"files_get_save_example", 13, 3, 0, "the save command's last subcommand, after the list"},
      {"files_input_format", 6, 1, 0, "VARIABLE LIST's advice"},
      {"files_input_format", 11, 2, 0, "the DATA LIST that INPUT FORMAT writes"},
      {"files_input_format", 12, 2, 1, "the kept VARIABLE LIST in that DATA LIST"},
      {"files_input_format", 13, 2, 0, "INPUT FORMAT's own format, after the list"},
      {"files_input_format", 22, 4, 3, "the second VARIABLE LIST, kept"},
      {"files_input_format", 31, 6, 5, "a list taken up on INPUT FORMAT's continuation line"},
      {"files_input_format", 32, 6, 0, "the text of a later continuation line"},
      {"files_saved_lists", 7, 6, 0, "the warning that the earlier KEEP VARS is lost"},
      {"files_saved_lists", 11, 8, 0, "save outfile= and its first subcommand"},
      {"files_saved_lists", 12, 8, 6, "the KEEP VARS that replaced the lost one"},
      {"files_saved_lists", 13, 8, 6, "... its continuation line"},
      {"files_saved_lists", 14, 8, 0, "the drop subcommand"},
      {"files_saved_lists", 15, 8, 1, "the DELETE VARS list"},
      {"files_saved_lists", 17, 8, 2, "the REORDER VARS list"},
      {"files_saved_lists", 20, 8, 2, "the line REORDER VARS adds to its list as it is closed"},
      {"files_saved_lists", 21, 8, 0, "COMPRESSED"},
      {"files_saved_lists", 22, 9, 0, "the next KEEP VARS"},
      {"files_saved_lists", 25, 10, 0, "a SAVE FILE closed by the end of the input"},
      {"files_saved_lists", 26, 10, 9, "... and the list of the KEEP VARS before it"},
      {"loop_temporary", 4, 1, 0, "temporary, for the starred command"},
      {"loop_temporary", 5, 1, 0, "the starred command"},
      {"loop_temporary", 6, 2, 0, "temporary, for the next one"},
      {"loop_temporary", 8, 2, 0, "its continuation line"},
      {"loop_temporary", 11, 5, 0, "temporary, for a star alone"},
      {"loop_temporary", 13, 6, 0, "temporary, for a starred READ INPUT DATA"},
      {"loop_temporary", 15, 7, 0, "temporary, for the last line"},
      {"files_inline_data", 11, 3, 0, "begin data"},
      {"files_inline_data", 13, 3, 0, "an inline data line that reads like a command"},
      {"files_inline_data", 18, 3, 0, "end data, for the END INPUT DATA line"},
      {"files_inline_data", 20, 11, 0, "a continuation line with no command after the data: its own"},
      {"files_inline_data", 23, 12, 0, "end data, for a line holding EOF"},
      {"files_inline_data", 29, 17, 0, "data left open at the end of the input"},
      {"loop_line_errors", 6, 1, 0, "the copy of a continuation line before any command"},
      {"loop_line_errors", 4, 1, 0, "its report"},
      {"loop_line_errors", 11, 3, 0, "the error of the first command"},
      {"values_blank_minus9", 6, 0, 0, "the header's missing values"},
      {"values_blank_minus9", 14, 5, 0, "Execute, written as ASSIGN MISSING is closed"},
      {"values_blank_minus9", 15, 5, 0, "the missing values ASSIGN MISSING kept for itself"},
      {"values_blank_minus9", 16, 6, 0, "PRINT FORMATS"},
      // The errors for lists never taken up are written after the last
      // command, in the order of the output.
      {"files_lists_at_end", 15, 6, 0, "VARIABLE LIST left waiting at the end of the input"},
  };
  for (const auto& k : cases) {
    const fs::path dir = fs::path(KORVANEL_GOLDEN_DIR) / k.golden;
    const Converted c = ConvertKeepingOrigins(ReadAll(dir / "setup.sps"), ReadAnswers(dir / "answers"));
    OriginMap map;
    for (const OriginRange& r : c.ranges) map.Begin(r.first_output_line, r.input_line, r.kept_from);
    const OriginRange* r = map.Of(k.output_line);
    ASSERT_NE(nullptr, r) << k.golden << " " << k.output_line;
    EXPECT_EQ(k.input_line, r->input_line) << k.golden << " output line " << k.output_line << ": " << k.what;
    EXPECT_EQ(k.kept_from, r->kept_from) << k.golden << " output line " << k.output_line << ": " << k.what;
  }
}

// A tally not asked for the origins keeps none.
TEST(OriginsOfGoldenSetups, NoneAreKeptUnlessAsked) {
  const fs::path dir = fs::path(KORVANEL_GOLDEN_DIR) / "files_input_format";
  BatchTestDir work;
  const std::string setup = work.Make("setup.sps", ReadAll(dir / "setup.sps"));
  ScriptedConsole console;
  NoteTally tally(ItemLists{.codes = true, .worklist = true}, setup, work.path() + "/out.spx");
  const ConversionCounts counts = ConvertPaths(setup, work.path() + "/out.spx", work.path(), console, {}, &tally);
  tally.Finish(counts.lines_read, counts.lines_written);
  EXPECT_TRUE(tally.Origins().Ranges().empty());
}

}  // namespace
