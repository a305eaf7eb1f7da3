// The setups of tests/items give every code of the catalogue; a check of
// them gives the worklist, report, diagnostic lines and SARIF log that
// tests/items/expected holds, byte for byte.
#include <nlohmann/json.hpp>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "batch/item_catalogue.h"
#include "batch_fixture.h"

namespace batch_testing {
namespace {

using nlohmann::json;

const fs::path kItems = fs::path(KORVANEL_SOURCE_DIR) / "tests/items";

// Each test works on its own copy of the setups under dir_, where the relative names passed to
// Run, such as items and worklist.csv, are found again afterwards. Expected reads from the source
// tree instead, so a run cannot alter what it is compared with.
class ItemsGoldenTest : public BatchTest {
 protected:
  void SetUp() override {
    BatchTest::SetUp();
    fs::create_directories(dir_ / "items");
    for (const auto& e : fs::directory_iterator(kItems)) {
      // The regular-file test passes over the expected folder, which lies beside the setups and
      // which copy_file could not copy.
      if (e.is_regular_file()) fs::copy_file(e.path(), dir_ / "items" / e.path().filename());
    }
  }
  std::string Expected(const std::string& name) { return ReadAll(kItems / "expected" / name); }
};

TEST_F(ItemsGoldenTest, ACheckOfTheSetupsGivesTheExpectedListsAndLines) {
  // With a value for blanks, every setup's head asks for its missing values.
  EXPECT_EQ(1, Run({"-n", "-b", "0", "items", "--worklist=worklist.csv", "--report=report.json",
                    "--sarif=sarif.json", "--diagnostics=gnu"}))
      << Err();
  EXPECT_EQ(Expected("gnu.txt"), Out());
  for (const char* list : {"worklist.csv", "report.json", "sarif.json"}) {
    EXPECT_EQ(Expected(list), ReadAll(dir_ / list)) << list;
  }
  // The second run asks for no list files, so only the diagnostic lines are compared, this time in
  // the other style.
  EXPECT_EQ(1, Run({"-n", "-b", "0", "items", "--diagnostics=github"})) << Err();
  EXPECT_EQ(Expected("github.txt"), Out());
  // Nothing but the lists: a check writes no output.
  std::set<std::string> left;
  // Directory order is unspecified, so the names go into a set. A setup added to tests/items must
  // be added to the names below too.
  for (const auto& e : fs::directory_iterator(dir_ / "items")) left.insert(e.path().filename().string());
  EXPECT_EQ((std::set<std::string>{"binary.sps", "empty.sps", "every_code.sps", "held_text.sps", "numbered.sps"}),
            left);
}

TEST_F(ItemsGoldenTest, EveryCodeIsGivenAndTheCountsAgreeWithTheRows) {
  ASSERT_EQ(1, Run({"-n", "-b", "0", "items", "--worklist=w.csv", "--report=r.json"})) << Err();
  const json report = json::parse(ReadAll(dir_ / "r.json"));
  EXPECT_EQ(2, report["format"]);
  std::map<std::string, long> rows_by_code, rows_by_kind;
  for (const auto& row : CsvRows(ReadAll(dir_ / "w.csv"))) {
    // The heading row is known by its first cell and is not counted. In the other rows cell 4 is
    // the kind and cell 5 the code.
    if (row[0] == "setup") continue;
    ++rows_by_code[row[5]];
    ++rows_by_kind[row[4]];
  }
  for (const CatalogueEntry& e : ItemEntries()) {
    // Indexing the map adds a zero for a code that no row gave, so the failure names that code.
    EXPECT_GT(rows_by_code[std::string(e.code)], 0) << e.code << " is given by no setup";
  }
  const json& totals = report["totals"];
  // Whole maps are compared, so a code found on only one side fails as well as a differing count.
  EXPECT_EQ(rows_by_code, totals["items_by_code"].get<decltype(rows_by_code)>());
  EXPECT_EQ(rows_by_kind["syntax-error"], totals["syntax_errors"]);
  EXPECT_EQ(rows_by_kind["warning"], totals["warnings"]);
  EXPECT_EQ(rows_by_kind["action"], totals["action_needed"]);
  EXPECT_EQ(rows_by_kind["information"], totals["information"]);
  EXPECT_EQ(rows_by_kind["copied"], totals["copied"]);
}

// The fields the SARIF format requires of a log, a run, its tool and its
// results, and the rules and results tied together.
TEST_F(ItemsGoldenTest, TheSarifLogHoldsWhatTheFormatRequires) {
  ASSERT_EQ(1, Run({"-n", "-b", "0", "items", "--sarif=s.sarif", "--worklist=w.csv"})) << Err();
  const json log = json::parse(ReadAll(dir_ / "s.sarif"));
  EXPECT_EQ("2.1.0", log["version"]);
  EXPECT_TRUE(log["$schema"].get<std::string>().ends_with("sarif-schema-2.1.0.json"));
  ASSERT_EQ(1u, log["runs"].size());
  const json& run = log["runs"][0];
  EXPECT_EQ("KORVANEL", run["tool"]["driver"]["name"]);
  const json& rules = run["tool"]["driver"]["rules"];
  // The loop indexes the catalogue by rule number, so the rules must follow its order from the
  // first entry.
  ASSERT_EQ(ItemEntries().size(), rules.size());
  for (std::size_t i = 0; i < rules.size(); ++i) {
    EXPECT_EQ(Catalogue()[i].code, rules[i]["id"].get<std::string>());
    EXPECT_FALSE(rules[i]["shortDescription"]["text"].get<std::string>().empty());
    EXPECT_FALSE(rules[i]["help"]["text"].get<std::string>().empty());
  }
  const auto rows = CsvRows(ReadAll(dir_ / "w.csv"));
  const json& results = run["results"];
  // The heading has no result: three rows mean two results, and result 0 belongs to row 1. The
  // assertion stops the test before the loop could index past the rows.
  ASSERT_EQ(rows.size() - 1, results.size()) << "one result for each row";
  // Five kinds share three levels, so a level alone does not tell a warning from an action. A kind
  // missing here makes at() throw, which fails the test.
  const std::map<std::string, std::string> levels = {{"syntax-error", "error"}, {"warning", "warning"},
                                                     {"action", "warning"},     {"information", "note"},
                                                     {"copied", "note"}};
  for (std::size_t i = 0; i < results.size(); ++i) {
    const json& r = results[i];
    const std::vector<std::string>& row = rows[i + 1];
    EXPECT_EQ(row[5], r["ruleId"]);
    // The index must lead to the rule with the same code, not merely to some rule.
    EXPECT_EQ(row[5], rules[r["ruleIndex"].get<std::size_t>()]["id"]);
    EXPECT_EQ(levels.at(row[4]), r["level"]);
    EXPECT_EQ(row[6], r["message"]["text"]);
    const json& where = r["locations"][0]["physicalLocation"];
    EXPECT_EQ(row[0], where["artifactLocation"]["uri"]);
    // Cell 2 is the input line. An item without one must leave the region out altogether.
    if (row[2].empty()) {
      EXPECT_FALSE(where.contains("region"));
    } else {
      EXPECT_EQ(std::stol(row[2]), where["region"]["startLine"]);
    }
  }
}

}  // namespace
}  // namespace batch_testing
