/*
 * Pins the text and the counts a NoteTally makes of a conversion, comparing whole CSV rows so that
 * a change in a field, a code, the wording or the row order shows. The tests play the conversion's
 * part: they announce commands, tell notes and set the closing flag in the order a run would, then
 * read the rows and counts back. Where lines are read, LineRead comes before Finish, since the
 * items about the setup as a whole are made there. The CSV quoting that the rows rest on is tested
 * by itself first.
 */
#include "batch/worklist.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "batch/item_catalogue.h"
#include "batch/list_spill.h"
#include "core/vocabulary.h"
#include "platform/text_files.h"

namespace {

// The other lists keep their defaults, finish among them, so nothing is held for Release and rows
// can be read as soon as an item is told.
const ItemLists kWorklist{.codes = true, .worklist = true};

// Each pair is a field and its written form. The apostrophe goes in front of the field first and
// quoting comes after: a CR followed by x becomes an apostrophe, the CR and x, and the CR then
// puts quotes around all three. An apostrophe alone, or one followed by a harmless character,
// gains nothing, as a reader would not strip it.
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

TEST(Worklist, TallyRendersEachItemWholeWithItsCodeAndTheCardToFix) {
  // The setup's name holds a comma, so it is quoted in every row wanted below; its "=" is not at
  // the front and brings no apostrophe.
  NoteTally tally(kWorklist, "d/=a,b.sps", "out/a.SPX");
  tally.CommandBegins(3, kInputMedium, 10, 10, "INPUT MEDIUM   CARD");
  // Both strings form one item: the "comment KORVANEL :::" in front is dropped, and the blank that
  // begins the second string is what parts the words in the row.
  tally.Note(NoteKind::Information, 3, 10,
             {"comment KORVANEL ::: INPUT MEDIUM is obsolete in SPSSX; however, its (CARD)",
              " specification will be used to interpret a subsequent READ INPUT DATA correctly"});
  tally.CommandBegins(4, kVariableList, 12, 12, "VARIABLE LIST  A B");
  tally.Note(NoteKind::Information, 4, 12, {"comment KORVANEL ::: original VARIABLE LIST temporarily saved until INPUT FORMAT"});
  // A VARIABLE LIST that saves nothing is not the list left waiting.
  tally.CommandBegins(5, kVariableList, 15, 15, "VARIABLE LIST");
  tally.CommandBegins(6, kSelectIf, 20, 20, "SELECT IF      (A EQ 1");
  // Told while nothing is being closed, a syntax error keeps its own input line: the row says 7,
  // not the 6 where SELECT IF began.
  tally.Note(NoteKind::SyntaxError, 7, 21, {" *** illegal or no variable name, line 7, position 16 ***"});
  // A later command closes what SELECT IF left open: the error is its own.
  tally.Closing(true);
  // With closing set, the row takes the line of the command begun last, 6, instead of the 9 passed
  // here.
  tally.Note(NoteKind::SyntaxError, 9, 25,
             {" *** unfinished string expression, no matching quote ***",
              " (this may be due to an uneven number of specified quotes within an expression)"});
  tally.Closing(false);
  // No Note follows: CommandBegins makes the copied item itself for an unknown command, naming it
  // as the line spells it, so FREQ on the next line is not widened to FREQUENCIES.
  tally.CommandBegins(9, kUnknownCommand, 28, 28, "FREQUENCIES    GENERAL=A");
  tally.CommandBegins(10, kUnknownCommand, 29, 29, "FREQ GENERAL=SEX ALL");
  tally.CommandBegins(11, kGetFile, 30, 30, "GET FILE       SURVEY");
  tally.Note(NoteKind::Action, 12, 30, {"comment KORVANEL !!! Include appropriate FILE HANDLE line before next line!!!"});
  tally.Note(NoteKind::Warning, 12, 33, {"%$#@!&? KORVANEL --- file name to save may be same as read, avoid name conflict"});
  // The marker stands in the middle of the line here; the item's text begins behind it, and "begin
  // data" does not reach the row.
  tally.Note(NoteKind::Information, 12, 34, {"begin data /* KORVANEL ::: delete eventual FILE= specification from DATA LIST"});
  // The end of the input: the list VARIABLE LIST saved was never taken up.
  tally.Closing(true);
  tally.Note(NoteKind::SyntaxError, 40, 50, {" *** VARIABLE LIST without INPUT FORMAT specified ***"});
  tally.Closing(false);
  // Rows stand in the order the items were told, not sorted by input line: 7 comes before 6, and 4
  // comes last.
  EXPECT_EQ(
      "\"d/=a,b.sps\",out/a.SPX,3,10,information,I06,\"INPUT MEDIUM is obsolete in SPSSX; however, its (CARD) "
      "specification will be used to interpret a subsequent READ INPUT DATA correctly\"\r\n"
      "\"d/=a,b.sps\",out/a.SPX,4,12,information,I04,original VARIABLE LIST temporarily saved until INPUT FORMAT\r\n"
      "\"d/=a,b.sps\",out/a.SPX,7,21,syntax-error,E06,\"illegal or no variable name, line 7, position 16\"\r\n"
      "\"d/=a,b.sps\",out/a.SPX,6,25,syntax-error,E20,\"unfinished string expression, no matching quote (this may "
      "be due to an uneven number of specified quotes within an expression)\"\r\n"
      "\"d/=a,b.sps\",out/a.SPX,9,28,copied,C01,FREQUENCIES copied unchanged; check it against SPSS-X syntax\r\n"
      "\"d/=a,b.sps\",out/a.SPX,10,29,copied,C01,FREQ copied unchanged; check it against SPSS-X syntax\r\n"
      "\"d/=a,b.sps\",out/a.SPX,11,30,action,A01,Include appropriate FILE HANDLE line before next line\r\n"
      "\"d/=a,b.sps\",out/a.SPX,11,33,warning,W06,\"file name to save may be same as read, avoid name conflict\"\r\n"
      "\"d/=a,b.sps\",out/a.SPX,11,34,information,I09,delete eventual FILE= specification from DATA LIST\r\n"
      "\"d/=a,b.sps\",out/a.SPX,4,50,syntax-error,E41,VARIABLE LIST without INPUT FORMAT specified\r\n",
      tally.Items().Text());
  EXPECT_EQ(3, tally.Count(WorkKind::SyntaxError));
  EXPECT_EQ(1, tally.Count(WorkKind::Warning));
  EXPECT_EQ(1, tally.Count(WorkKind::Action));
  EXPECT_EQ(3, tally.Count(WorkKind::Information));
  EXPECT_EQ(2, tally.Count(WorkKind::Copied));
  std::int64_t coded = 0;
  for (std::int64_t n : tally.ByCode()) coded += n;
  // The counts by code must add up to those by kind: 3 + 1 + 1 + 3 + 2 = 10.
  EXPECT_EQ(10, coded);
  // ByCode follows the catalogue's order, so an entry's distance from the catalogue's start is its
  // index there.
  EXPECT_EQ(1, tally.ByCode()[static_cast<std::size_t>(EntryOfCode("E41") - Catalogue().data())]);

  // Without lists asked for, the count by kind is still kept, but no row is rendered.
  NoteTally counting_only(ItemLists{}, "a.sps");
  counting_only.Note(NoteKind::Action, 1, 1, {"comment KORVANEL !!! Include appropriate FILE HANDLE line"});
  EXPECT_EQ(1, counting_only.Count(WorkKind::Action));
  EXPECT_TRUE(counting_only.Items().Empty());
}

TEST(Worklist, TextPastTheCardAndInputsThatAreHardlySetupsAreItems) {
  const std::string card(80, 'x');
  // Each line read as the line loop reads it, the first 80 or 72 columns
  // kept, what it held past them told.
  struct Case {
    const char* what;
    std::size_t kept;      // the card's columns kept (72 after NUMBERED)
    std::string dropped;   // what the line held past them
    std::string row;       // the row wanted, "" for none
  };
  // The range runs from column 81 to the last character that is no blank, and the excerpt skips
  // the blanks in front: 4 blanks and 12 characters end at 80 + 16 = 96. A tab at the end is not
  // counted, so 70000 blanks and "END" end at 70083. Excerpts are cut after 24 characters.
  const Case cases[] = {
      {"text past 80", 80, "    WAVE2 WEIGHT", "s,,1,,warning,W07,columns 81-96 dropped: 'WAVE2 WEIGHT'\r\n"},
      {"blanks past 80 are no loss", 80, "  \t\f  \r", ""},
      {"a long excerpt is cut", 80, std::string(40, 'y'),
       "s,,1,,warning,W07,columns 81-120 dropped: '" + std::string(24, 'y') + "...'\r\n"},
      {"text far past many blanks", 80, std::string(300, ' ') + "FARAWAY",
       "s,,1,,warning,W07,columns 81-387 dropped: 'FARAWAY'\r\n"},
      {"far past a line longer than the read buffer", 80, std::string(70000, ' ') + "END\t",
       "s,,1,,warning,W07,columns 81-70083 dropped: 'END'\r\n"},
      {"after NUMBERED the sequence field is no item", 72, "00000010", ""},
      {"after NUMBERED text past 80 is", 72, "00000010 TAIL", "s,,1,,warning,W07,columns 81-85 dropped: 'TAIL'\r\n"},
      {"a control byte far out", 80, std::string(200, ' ') + "\x01",
       "s,,1,,warning,W07,columns 81-281 dropped: '\\x01'\r\n"
       "s,,1,,warning,W09,1 line holds bytes that no card holds (NUL or control characters): is it a setup?\r\n"},
  };
  for (const Case& c : cases) {
    NoteTally tally(kWorklist, "s");
    // The CR LF belongs to the line's end and must not count as a dropped column.
    const std::string text = std::string(c.kept, 'x') + c.dropped + "\r\n";
    LineReader in;
    in.AttachText(text, "s");
    std::string line;
    line.reserve(200);
    std::int64_t n = 0;
    // The limit stays 80 even where 72 columns are kept, matching the rows wanted: columns 73 to
    // 80 go unreported and a range begins at 81.
    in.Watch(80, tally.MarkedBytes());
    while (in.ReadLine(line, c.kept)) tally.LineRead(++n, line, in.Cut(), in.Marked());
    // The W09 row comes from here, which is why it follows the W07 row of the same line.
    tally.Finish(n, 0);
    EXPECT_EQ(c.row, tally.Items().Text()) << c.what;
  }

  NoteTally empty(kWorklist, "s");
  // No line was read, so the row has no input line to give and that field stays empty.
  empty.Finish(0, 0);
  EXPECT_EQ("s,,,,warning,W08,the setup has no line at all\r\n", empty.Items().Text());

  NoteTally binary(kWorklist, "s");
  binary.LineRead(1, "RUN NAME       X", nullptr, false);
  binary.LineRead(2, "\x7f" "ELF", nullptr, true);
  binary.LineRead(3, "COMMENT", nullptr, false);
  binary.LineRead(4, "a", nullptr, true);
  binary.Finish(4, 0);
  EXPECT_EQ("s,,2,,warning,W09,2 lines hold bytes that no card holds (NUL or control characters): is it a setup?\r\n",
            binary.Items().Text());
}

// The name rule turns the byte FF into \xFF and doubles the backslash; only then does the leading
// "-" bring the apostrophe. The output "-" leaves its field empty, and so does the input line, as
// no command has begun, although the note passes 1.
TEST(Worklist, ASetupNameIsWrittenByTheNameRuleThenAsAField) {
  NoteTally tally(kWorklist, "-\xff\\.sps", "-");
  tally.Note(NoteKind::Action, 1, 2, {"comment KORVANEL !!! Include appropriate FILE HANDLE line before next line!!!"});
  EXPECT_EQ("'-\\xFF\\\\.sps,,,2,action,A01,Include appropriate FILE HANDLE line before next line\r\n",
            tally.Items().Text());
}

}  // namespace
