/*
 * Checks SetupEntry alone, without a file: each test fills a SetupResult, renders it and parses
 * the text back.
 */
#include "batch/run_report.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

TEST(RunReport, AnEntryReadsBackWithEveryField) {
  SetupResult r;
  r.status = SetupStatus::Converted;
  // In the order lines read, lines written, syntax errors, as the checks below show.
  r.counts = {30, 49, 2};
  r.warnings = 1;
  r.action_needed = 3;
  r.information = 4;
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
}

TEST(RunReport, NamesAndMessagesFollowTheNameRule) {
  SetupResult failed;
  failed.status = SetupStatus::Failed;
  failed.message = "cannot open input file \xe9\\.sps: Permission denied";
  // The input's byte 0xE9 starts no valid UTF-8 sequence here, so it becomes the four characters
  // \xE9, and the backslash after it is doubled to keep the two apart.
  auto failure = nlohmann::json::parse(SetupEntry("\xe9\\.sps", "\xc3\xbf\xff.SPX", failed));
  EXPECT_EQ("failed", failure["status"]);
  EXPECT_EQ("\\xE9\\\\.sps", failure["input"]);
  EXPECT_EQ("\xc3\xbf\\xFF.SPX", failure["output"]) << "valid UTF-8 kept, the byte 0xFF escaped";
  EXPECT_EQ("cannot open input file \\xE9\\\\.sps: Permission denied", failure["message"]);
}

}  // namespace
