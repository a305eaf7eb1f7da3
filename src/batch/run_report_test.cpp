/*
 * Checks the text conversion and the entry of a single setup as strings, without writing a report
 * file. Entries are parsed again before they are compared, so the tests do not depend on the order
 * of the keys or on spacing.
 */
#include "batch/run_report.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

TEST(RunReport, NamesThatAreNotUtf8AreReadAsLatin1) {
  EXPECT_EQ("dept/survey.sps", ReportText("dept/survey.sps"));
  EXPECT_EQ("\xc3\xa9t\xc3\xa9.sps", ReportText("\xc3\xa9t\xc3\xa9.sps")) << "valid UTF-8 is kept";
  EXPECT_EQ("\xc3\xa9t\xc3\xa9.sps", ReportText("\xe9t\xe9.sps"));
  // Both ends of the upper range: 0xFF becomes C3 BF and 0x80 becomes C2 80.
  EXPECT_EQ("\xc3\xbf\xc2\x80", ReportText("\xff\x80"));
}

TEST(RunReport, AnEntryReadsBackWithEveryField) {
  SetupResult r;
  r.status = SetupStatus::Converted;
  // In order: lines read, lines written, syntax errors.
  r.counts = {30, 49, 2};
  r.warnings = 1;
  r.action_needed = 3;
  r.information = 4;
  // The quotes in the names show that they are escaped and come back unchanged.
  auto entry = nlohmann::json::parse(SetupEntry("d/a \"b\".sps", "d/A \"B\".SPX", r));
  EXPECT_EQ("d/a \"b\".sps", entry["input"]);
  EXPECT_EQ("d/A \"B\".SPX", entry["output"]);
  EXPECT_EQ("converted", entry["status"]);
  EXPECT_EQ(30, entry["lines_read"]);
  EXPECT_EQ(49, entry["lines_written"]);
  EXPECT_EQ(2, entry["syntax_errors"]);
  EXPECT_EQ(1, entry["warnings"]);
  EXPECT_EQ(3, entry["action_needed"]);
  EXPECT_EQ(4, entry["information"]);
  EXPECT_FALSE(entry.contains("message")) << "only a failure has a message";

  SetupResult failed;
  failed.status = SetupStatus::Failed;
  // A raw 0xE9 in the message or a name would make the dump throw if it were not converted first.
  failed.message = "cannot open input file \xe9.sps: Permission denied";
  auto failure = nlohmann::json::parse(SetupEntry("\xe9.sps", "\xc9.SPX", failed));
  EXPECT_EQ("failed", failure["status"]);
  EXPECT_EQ("cannot open input file \xc3\xa9.sps: Permission denied", failure["message"]);
  EXPECT_EQ("\xc3\x89.SPX", failure["output"]);
}

}  // namespace
