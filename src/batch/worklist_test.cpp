/*
 * Checks the two parts of the worklist that need no file: the quoting of CSV fields and the tally
 * of notes. The tally is fed notes under two commands, then its counts, line numbers and trimmed
 * texts are compared.
 */
#include "batch/worklist.h"

#include <gtest/gtest.h>

namespace {

TEST(Worklist, CsvFieldsAreQuotedAsRfc4180Says) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain text", "plain text"},
      {"", ""},
      {"a,b", "\"a,b\""},
      {"say \"x\"", "\"say \"\"x\"\"\""},
      {"two\nlines", "\"two\nlines\""},
      {"cr\r", "\"cr\r\""},
      {"%$#@!&? KORVANEL --- x", "%$#@!&? KORVANEL --- x"},
  };
  for (const auto& [field, want] : cases) EXPECT_EQ(want, CsvField(field)) << field;
}

TEST(Worklist, TallyCountsEachKindAndKeepsItemsWithTheirLines) {
  NoteTally tally(true);
  tally.CommandBegins(3);
  tally.Note(NoteKind::Information, 4, 10, "comment KORVANEL ::: a");
  tally.Note(NoteKind::SyntaxError, 5, 11, " *** no VARIABLE LIST specified yet ***");
  tally.CommandBegins(6);
  tally.Note(NoteKind::Action, 6, 14, "comment KORVANEL !!! b");
  tally.Note(NoteKind::Warning, 7, 15, "%$#@!&? KORVANEL c");
  // The asterisks in the middle must survive, since the frame is stripped from the ends alone.
  tally.Note(NoteKind::SyntaxError, 8, 16, " *** continuation line w/o command *** NOT HANDLED");
  EXPECT_EQ(2, tally.Count(NoteKind::SyntaxError));
  EXPECT_EQ(1, tally.Count(NoteKind::Warning));
  EXPECT_EQ(1, tally.Count(NoteKind::Action));
  EXPECT_EQ(1, tally.Count(NoteKind::Information));
  const std::vector<WorkItem>& items = tally.Items();
  // An ASSERT, because the checks below index into the items.
  ASSERT_EQ(5u, items.size());
  // Advice belongs to its command's first line; an error to the line read.
  EXPECT_EQ(3, items[0].input_line);
  EXPECT_EQ(5, items[1].input_line);
  EXPECT_EQ("no VARIABLE LIST specified yet", items[1].text);
  EXPECT_EQ(6, items[2].input_line);
  EXPECT_EQ(6, items[3].input_line);
  EXPECT_EQ("%$#@!&? KORVANEL c", items[3].text);
  EXPECT_EQ("continuation line w/o command *** NOT HANDLED", items[4].text);
  EXPECT_EQ(16, items[4].output_line);

  // Without kept items the count must still rise while the list stays empty.
  NoteTally counting_only(false);
  counting_only.Note(NoteKind::Action, 1, 1, "comment KORVANEL !!! b");
  EXPECT_EQ(1, counting_only.Count(NoteKind::Action));
  EXPECT_TRUE(counting_only.Items().empty());
}

}  // namespace
