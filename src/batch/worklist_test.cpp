#include "batch/worklist.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "batch/list_spill.h"
#include "platform/text_files.h"

namespace {

TEST(Worklist, CsvFieldsAreQuotedAsRfc4180SaysAndNeverReadAsFormulas) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain text", "plain text"},
      {"", ""},
      {"a,b", "\"a,b\""},
      {"say \"x\"", "\"say \"\"x\"\"\""},
      {"\"", "\"\"\"\""},
      {"two\nlines", "\"two\nlines\""},
      {"cr\r", "\"cr\r\""},
      {"%$#@!&? KORVANEL --- x", "%$#@!&? KORVANEL --- x"},
      {"=HYPERLINK(\"http://x\")/a.sps", "\"'=HYPERLINK(\"\"http://x\"\")/a.sps\""},
      {"=1+1", "'=1+1"},
      {"+1", "'+1"},
      {"-2+3", "'-2+3"},
      {"@SUM(A1)", "'@SUM(A1)"},
      {"\tx", "'\tx"},
      {"\rx", "\"'\rx\""},
      {"'=1", "''=1"},  // so that "=1" and "'=1" stay apart
      {"''-1", "'''-1"},
      {"'/' expected", "'/' expected"},
      {"'", "'"},
      {"-", "-"},       // standard input or output, no formula
      {"--", "'--"},
      {"a=1", "a=1"},
      {"a,=1", "\"a,=1\""},
  };
  for (const auto& [field, want] : cases) EXPECT_EQ(want, CsvField(field)) << field;
}

TEST(Worklist, TallyCountsEachKindAndRendersEachItemAsARowWithItsLines) {
  NoteTally tally(true, "d/=a,b.sps");
  tally.CommandBegins(3);
  tally.Note(NoteKind::Information, 4, 10, "comment KORVANEL ::: a");
  tally.Note(NoteKind::SyntaxError, 5, 11, " *** no VARIABLE LIST specified yet ***");
  tally.CommandBegins(6);
  tally.Note(NoteKind::Action, 6, 14, "comment KORVANEL !!! b, \"c\"");
  tally.Note(NoteKind::Warning, 7, 15, "%$#@!&? KORVANEL c");
  tally.Note(NoteKind::SyntaxError, 8, 16, " *** continuation line w/o command *** NOT HANDLED");
  EXPECT_EQ(2, tally.Count(NoteKind::SyntaxError));
  EXPECT_EQ(1, tally.Count(NoteKind::Warning));
  EXPECT_EQ(1, tally.Count(NoteKind::Action));
  EXPECT_EQ(1, tally.Count(NoteKind::Information));
  // Advice belongs to its command's first line; an error to the line read.
  EXPECT_EQ(
      "\"d/=a,b.sps\",3,10,information,comment KORVANEL ::: a\r\n"
      "\"d/=a,b.sps\",5,11,syntax-error,no VARIABLE LIST specified yet\r\n"
      "\"d/=a,b.sps\",6,14,action,\"comment KORVANEL !!! b, \"\"c\"\"\"\r\n"
      "\"d/=a,b.sps\",6,15,warning,%$#@!&? KORVANEL c\r\n"
      "\"d/=a,b.sps\",8,16,syntax-error,continuation line w/o command *** NOT HANDLED\r\n",
      tally.Items().Text());

  NoteTally counting_only(false, "a.sps");
  counting_only.Note(NoteKind::Action, 1, 1, "comment KORVANEL !!! b");
  EXPECT_EQ(1, counting_only.Count(NoteKind::Action));
  EXPECT_TRUE(counting_only.Items().Empty());
}

TEST(Worklist, ASetupNameIsWrittenByTheNameRuleThenAsAField) {
  NoteTally tally(true, "-\xff\\.sps");
  tally.Note(NoteKind::Action, 1, 2, "comment KORVANEL !!! b");
  EXPECT_EQ("'-\\xFF\\\\.sps,0,2,action,comment KORVANEL !!! b\r\n", tally.Items().Text());
}

}  // namespace
