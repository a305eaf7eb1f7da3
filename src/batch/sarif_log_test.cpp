/*
 * Checks the SARIF log by writing a real file and parsing it back, and the URI form of names
 * directly. LogOf drives the writer as a batch does: it renders a setup's items into one text,
 * joins them, and hands that text to Add. The tests then look at the parsed object, so they depend
 * on the log's content and not on its spacing.
 */
#include "batch/sarif_log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "batch/item_catalogue.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// One setup's part of a log: its name, its output's name and the items to render, in order.
struct SetupItems {
  std::string name, output;
  std::vector<WorkItem> items;
};

// The log a writer makes of `setups`, read back.
json LogOf(const std::vector<SetupItems>& setups) {
  // The process id keeps test processes that run side by side from writing the same file.
  const fs::path path = fs::temp_directory_path() / ("korvanel-sarif-" + std::to_string(::getpid()) + ".sarif");
  SarifLogWriter writer;
  writer.Open(path.string(), 0644);
  for (const SetupItems& s : setups) {
    SpilledText results;
    for (const WorkItem& item : s.items) {
      // AppendSarifResult adds no separator, so the caller joins the results within a setup; Add
      // puts the comma between setups.
      if (!results.Text().empty()) results.Text() += ",\n";
      AppendSarifResult(results.Text(), s.name, s.output, item);
    }
    results.Finish();
    writer.Add(results);
  }
  writer.Close();
  std::stringstream text;
  text << std::ifstream(path).rdbuf();
  // The text is already in memory, so the file goes before the parse, which may throw.
  fs::remove(path);
  return json::parse(text.str());
}

TEST(SarifLog, TheLogHoldsTheRunTheRulesOfTheCatalogueAndAResultForEveryItem) {
  // Each setup brings one case: an output with and without a line, a setup with no items between
  // two that have some (no stray comma may result), an absolute name with output "-", an empty
  // output, and names and text that need escaping.
  const json log = LogOf({
      {"arch/a.sps", "out/A.SPX",
       {{WorkKind::SyntaxError, "E03", 12, 30, "continuation line w/o command"},
        {WorkKind::Action, "A01", 3, 0, "Include appropriate FILE HANDLE line"}}},
      {"arch/clean.sps", "out/CLEAN.SPX", {}},
      {"/abs/b.sps", "-",
       {{WorkKind::Warning, "W08", 0, 0, "no line at all"},
        {WorkKind::Information, "I01", 4, 5, "information"},
        {WorkKind::Copied, "C01", 9, 11, "FREQUENCIES copied unchanged"}}},
      {"arch/c.sps", "", {{WorkKind::Warning, "W07", 2, 2, "columns 81-90 dropped"}}},
      {"arch/caf\xc3\xa9 1.sps", "out/CAF\xc3\x89 1.SPX",
       {{WorkKind::Information, "I01", 1, 2, "say \"x\" \\\\xFF caf\xc3\xa9"}}},
  });
  EXPECT_EQ("2.1.0", log["version"]);
  EXPECT_EQ(kSarifSchema, log["$schema"].get<std::string>());
  ASSERT_EQ(1u, log["runs"].size());
  const json& run = log["runs"][0];
  const json& driver = run["tool"]["driver"];
  EXPECT_EQ("KORVANEL", driver["name"]);
  EXPECT_EQ("0.1", driver["version"]);
  // An ASSERT, since the loop below indexes the rules by the catalogue's place.
  ASSERT_EQ(ItemEntries().size(), driver["rules"].size());
  for (std::size_t i = 0; i < ItemEntries().size(); ++i) {
    // Taken from Catalogue() though the bound is ItemEntries(): this holds only while the item
    // codes come first in the catalogue, which ruleIndex relies on too.
    const CatalogueEntry& e = Catalogue()[i];
    const json& rule = driver["rules"][i];
    EXPECT_EQ(e.code, rule["id"].get<std::string>());
    EXPECT_EQ(e.summary, rule["shortDescription"]["text"].get<std::string>()) << e.code;
    EXPECT_EQ(e.edit, rule["help"]["text"].get<std::string>()) << e.code;
    // Only its presence is checked here; the level words themselves are compared on the results
    // below.
    EXPECT_TRUE(rule["defaultConfiguration"]["level"].is_string()) << e.code;
  }

  const struct {
    const char* rule;
    const char* level;
    const char* uri;
    int line;  // 0: no region
    const char* output_uri;  // "": no related location
    int output_line;
    const char* text;
  } expected[] = {
      {"E03", "error", "arch/a.sps", 12, "out/A.SPX", 30, "continuation line w/o command"},
      {"A01", "warning", "arch/a.sps", 3, "out/A.SPX", 0, "Include appropriate FILE HANDLE line"},
      {"W08", "warning", "file:///abs/b.sps", 0, "", 0, "no line at all"},
      {"I01", "note", "file:///abs/b.sps", 4, "", 0, "information"},
      {"C01", "note", "file:///abs/b.sps", 9, "", 0, "FREQUENCIES copied unchanged"},
      {"W07", "warning", "arch/c.sps", 2, "", 0, "columns 81-90 dropped"},
      {"I01", "note", "arch/caf%C3%A9%201.sps", 1, "out/CAF%C3%89%201.SPX", 2, "say \"x\" \\\\xFF caf\xc3\xa9"},
  };
  const json& results = run["results"];
  ASSERT_EQ(std::size(expected), results.size());
  for (std::size_t i = 0; i < results.size(); ++i) {
    const auto& e = expected[i];
    const json& r = results[i];
    SCOPED_TRACE(e.rule);
    EXPECT_EQ(e.rule, r["ruleId"]);
    // ruleIndex is computed from the catalogue while the rules are written from the item entries;
    // following it to the same id proves that the two agree.
    EXPECT_EQ(e.rule, driver["rules"][r["ruleIndex"].get<std::size_t>()]["id"]) << "ruleIndex leads to the rule";
    EXPECT_EQ(e.level, r["level"]);
    EXPECT_EQ(e.text, r["message"]["text"]);
    ASSERT_EQ(1u, r["locations"].size());
    const json& at = r["locations"][0]["physicalLocation"];
    EXPECT_EQ(e.uri, at["artifactLocation"]["uri"]);
    EXPECT_EQ(e.line != 0, at.contains("region"));
    if (e.line) {
      EXPECT_EQ(e.line, at["region"]["startLine"]);
    }
    // An empty output_uri stands for the outputs "-" and "", for which the whole related location
    // must be absent.
    EXPECT_EQ(*e.output_uri != 0, r.contains("relatedLocations"));
    if (!*e.output_uri) continue;
    const json& output = r["relatedLocations"][0]["physicalLocation"];
    EXPECT_EQ(e.output_uri, output["artifactLocation"]["uri"]);
    EXPECT_EQ(e.output_line != 0, output.contains("region"));
    if (e.output_line) {
      EXPECT_EQ(e.output_line, output["region"]["startLine"]);
    }
  }
}

TEST(SarifLog, ALogWithoutItemsHasAnEmptyResultsArray) {
  // With no setups Add is never called; with one setup without items it is called with an empty
  // text and writes nothing. Both must still leave a valid, closed array.
  for (const std::vector<SetupItems>& setups : {std::vector<SetupItems>{}, std::vector<SetupItems>{{"a.sps", "A.SPX", {}}}}) {
    const json log = LogOf(setups);
    EXPECT_TRUE(log["runs"][0]["results"].is_array());
    EXPECT_TRUE(log["runs"][0]["results"].empty());
  }
}

TEST(SarifLog, NamesBecomeUriReferences) {
  // Pairs of a name and its URI. In "a b#1?.sps" the space, "#" and "?" become %20, %23 and %3F,
  // since a bare "#" or "?" would end the path; the last case holds punctuation that stays as it
  // is.
  const std::pair<const char*, const char*> cases[] = {
      {"arch/dept-1/a_b.~sps", "arch/dept-1/a_b.~sps"},
      {"./a.sps", "./a.sps"},
      {"/home/x/a.sps", "file:///home/x/a.sps"},
      {"a b#1?.sps", "a%20b%231%3F.sps"},
      {"100%.sps", "100%25.sps"},
      {"c:x.sps", "c%3Ax.sps"},  // not the scheme "c"
      {"caf\xc3\xa9.sps", "caf%C3%A9.sps"},
      {"d\\x.sps", "d%5Cx.sps"},  // the name's own bytes, whatever the lists write
      {"\xff.sps", "%FF.sps"},
      {"[x]{y}\"<z>", "%5Bx%5D%7By%7D%22%3Cz%3E"},
      {"it's(1)+2,3;4=5&6$7!@8*", "it's(1)+2,3;4=5&6$7!@8*"},
  };
  for (const auto& [name, uri] : cases) EXPECT_EQ(uri, ArtifactUri(name)) << name;
}

}  // namespace
