// The finish step through the program: each mechanical edit against the
// plain conversion of the same setup, the handles mapping, the diff that
// patch applies, and the lists that tell what was done and what is left.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "batch_fixture.h"
#include "golden_cases.h"

namespace batch_testing {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// A card: the command's name in columns 1-15, its specification after.
std::string Card(const std::string& name, const std::string& spec = "") {
  // The specification must start in column 16: "COMPUTE" has 7 characters and gets 8 blanks. A
  // name of 15 characters, such as "READ INPUT DATA", or a longer one still gets one blank to part
  // it from what follows.
  return name + std::string(name.size() < 15 ? 15 - name.size() : 1, ' ') + spec + "\n";
}

// These constants are whole lines of the converted text, since Remove and InOrder compare for
// equality and a shortened text would not be found. The inline advice shares its line with the
// begin data command, so a case that takes it away has to add a plain "begin data" again.
const char kHeaderEdit[] = "edit /* remove this line if no syntax errors found by SPSSX";
const char kVariableListAdvice[] = "comment KORVANEL ::: original VARIABLE LIST temporarily saved until INPUT FORMAT";
const char kDataListAdvice[] = "comment KORVANEL ::: you may have to move the DATA LIST below to the place";
const char kHandleAdvice[] = "comment KORVANEL !!! Include appropriate FILE HANDLE line before next line!!!";
const char kInlineAdvice[] = "begin data /* KORVANEL ::: delete eventual FILE= specification from DATA LIST";
const char kSaveConflict[] = "%$#@!&? KORVANEL --- file name to save may be same as read, avoid name conflict";

// The lines of the two advices of a VARIABLE LIST and its DATA LIST.
std::vector<std::string> ListAdvices() {
  // Five lines: two comment commands, each with the continuation lines that begin with a blank.
  // Remove looks up each line by itself, so it does not matter that the two advices need not stand
  // together in the converted text.
  return {kVariableListAdvice,
          " You may have to move the resulting DATA LIST from the INPUT FORMAT to this line",
          " if there are other commands in between, which the DATA LIST should preceed.",
          kDataListAdvice,
          " of the original VARIABLE LIST to prevent SPSSX errors........."};
}

// Repeated parts stay repeated, which the cases rely on: a setup with three VARIABLE LISTs joins
// ListAdvices() three times, so that three copies of each line are taken out.
std::vector<std::string> Join(std::vector<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// `lines` less one of each of `gone` (false when one is not there).
bool Remove(std::multiset<std::string>& lines, const std::vector<std::string>& gone) {
  for (const std::string& g : gone) {
    // find gives one of possibly several equal lines. Erasing by that iterator takes out a single
    // copy, whereas erasing by value would take out all the equal ones and hide a line deleted
    // once too often.
    auto at = lines.find(g);
    // The lines before this one are already gone from the set at this point, so after false the
    // set is of no further use; the caller stops there.
    if (at == lines.end()) return false;
    lines.erase(at);
  }
  return true;
}

// Where `order` stands in `lines` in that order, one after the other: "" or
// the first line not found after the ones before.
std::string InOrder(const std::vector<std::string>& lines, const std::vector<std::string>& order) {
  // The search goes forward only, starting behind the last line found. Other lines may stand
  // between two lines of the order, and an empty order is met by any text.
  auto at = lines.begin();
  for (const std::string& o : order) {
    at = std::find(at, lines.end(), o);
    if (at == lines.end()) return o;
    // Steps past the line just matched. Without it, two equal lines in the order, such as "data
    // list file=HOUSE fixed /" given twice, would both be met by one line of the text.
    ++at;
  }
  return "";
}

// Runs the same setup with and without the finish step, so that a test can state what the step
// does as a difference from the plain conversion, not as a full expected text. Both gathers the
// two texts, the worklist and the report; RowsOf then picks rows out of that worklist.
class FinishTest : public BatchTest {
 protected:
  // What one call of Both yields. The texts are held as lines so that they can be compared as sets
  // of lines, searched in order, or looked up by the line a worklist row gives.
  struct Run2 {
    std::vector<std::string> plain, finished;
    Rows rows;  // the worklist of the finished run, header left out
    json report;
  };
  // Converts `setup` as s.sps plainly into plain/ and with --finish into
  // fin/, with a worklist, a report and a diff; `args` go to both runs but
  // for the handles, which go to the finish alone.
  Run2 Both(const std::string& setup, const std::vector<std::string>& args = {}) {
    Make("s.sps", setup);
    // Both is called again for each case of a table in the same test directory. The outputs of the
    // case before have to go, since these runs do not ask to overwrite what exists.
    fs::remove_all(dir_ / "plain");
    fs::remove_all(dir_ / "fin");
    Run2 r;
    std::vector<std::string> plain = {"-O", "plain"};
    std::vector<std::string> finish = {"--finish", "-O", "fin", "--worklist=w.csv", "--report=r.json",
                                       "--diff=d.diff"};
    for (const std::string& a : args) {
      // The prefix covers --handles as well as --handle. Without --finish either one is refused as
      // a usage error, so the plain run would convert nothing. Other options, such as
      // --style=convenient, must reach both runs, or the texts would differ for reasons other than
      // the finish.
      if (!a.starts_with("--handle")) plain.push_back(a);
      finish.push_back(a);
    }
    plain.push_back("s.sps");
    // Status 1 is allowed because some setups have a syntax error on purpose. Status 2, a refused
    // command line or a failure, is not, since there would be no proper pair of texts to compare.
    EXPECT_LE(Run(plain), 1) << Err();
    finish.push_back("s.sps");
    EXPECT_LE(Run(finish), 1) << Err();
    r.plain = Lines(ReadAll(dir_ / "plain/S.SPX"));
    r.finished = Lines(ReadAll(dir_ / "fin/S.SPX"));
    for (auto& row : CsvRows(ReadAll(dir_ / "w.csv"))) {
      // The header row is known by its first field, which is the column's title "setup"; in the
      // other rows that field is not this word, as the setup here is s.sps.
      if (row[0] != "setup") r.rows.push_back(row);
    }
    r.report = Report("r.json");
    return r;
  }
  // The worklist rows of `code` and `kind`.
  static Rows RowsOf(const Rows& rows, const std::string& kind, const std::string& code) {
    // Field 4 is the kind and field 5 the code, and both are needed: A01 is the code of a handle
    // still to be mapped (kind "action") and also of one that the finish has mapped (kind
    // "applied"). Field 3 is the line in the finished text.
    Rows found;
    for (const auto& row : rows) {
      if (row[4] == kind && row[5] == code) found.push_back(row);
    }
    return found;
  }
};

// Each edit against the plain conversion: the lines it deletes and those it
// writes instead, the order a move leaves, and the edits the report counts.
// No other line of the file may change.
TEST_F(FinishTest, EachEditChangesItsLinesAndNothingElse) {
  // The fields form a sum: the plain lines, less gone, plus added, must be exactly the finished
  // lines. That comparison disregards order, so a command that merely moves shows in neither gone
  // nor added, and order has to state where it went.
  struct Case {
    const char* what;
    std::string setup;
    // Options for both runs, except that Both gives the handle mappings to the finish alone.
    std::vector<std::string> args;
    // A line deleted twice has to be listed twice, as the handle advice is where two handle lines
    // for one file handle are dealt with.
    std::vector<std::string> gone;    // one of each leaves the converted text
    // A line that is mended stands in both lists: "compute R = ARCSIN ( X )" is gone and "compute
    // R = ARSIN ( X )" is added.
    std::vector<std::string> added;   // and these come instead
    std::vector<std::string> order;   // lines of the finished text, in this order
    // F01 is the header, F02 a moved ASSIGN MISSING block, F03 commas in YRMODA, F04 ARCSIN, F05
    // SEQNUM, F06 a quoted title, A01 a handle line mapped or dropped, I05 the advices of a
    // VARIABLE LIST, I09 inline data and W06 a save conflict. With three lists and two HOUSE
    // lines, one rewritten and one dropped, the counts are I05 3 and A01 2.
    std::map<std::string, int> codes; // the report's edits by code
  };
  // Two lines that go together and count as one F01 edit. The cases with a syntax error leave them
  // out of gone, since the header then has to stay.
  const std::vector<std::string> header = {kHeaderEdit, "unnumbered"};
  // The long file names are chosen by width. Sixty letters and ".dat" make 64 characters: behind
  // "file handle SURV / name = '" (27) and with the closing quote that is 92 columns, but on a
  // continuation line, where " / name = '" takes 11, it is 76. After NUMBERED a line ends at
  // column 72, and 62 letters with ".dat" need 11 + 66 + 1 = 78 there, so that handle stays
  // unmapped.
  const Case cases[] = {
      {"the header goes when the setup has no syntax errors", Card("COMPUTE", "X = 1"), {}, header, {}, {},
       {{"F01", 1}}},
      {"the header stays with a syntax error, and the error's block is untouched",
       Card("COMPUTE", "N = SEQNUM") + Card("IF", "(SEQNUM EQ 1) F = 1"), {}, {"if ( SEQNUM EQ 1 ) F = 1"},
       {"if ( $CASENUM EQ 1 ) F = 1"}, {}, {{"F05", 1}}},
      {"a DATA LIST that follows its VARIABLE LIST loses both advices; inline data lose FILE= and the handle line",
       Card("INPUT MEDIUM", "CARD") + Card("VARIABLE LIST", "A B") + Card("INPUT FORMAT", "FIXED(2F1.0)") +
           Card("READ INPUT DATA") + "12\n" + Card("END INPUT DATA"),
       {},
       Join({header, ListAdvices(),
             {kHandleAdvice, "file handle unknown / name = 'CARD'", "data list file=unknown fixed /", kInlineAdvice}}),
       {"data list fixed /", "begin data"},
       {"data list fixed /", " A B", " (2F1.0)", "begin data", "12", "end data"},
       {{"F01", 1}, {"I05", 1}, {"I09", 1}}},
      {"a command between moves the DATA LIST, with its handle lines, up to the VARIABLE LIST",
       Card("VARIABLE LIST", "A B") + Card("COMPUTE", "C = A + B") + Card("INPUT FORMAT", "FIXED(2F1.0)"),
       {},
       Join({header, ListAdvices()}),
       {},
       {kHandleAdvice, "file handle unknown / name = '......'", "data list file=unknown fixed /", " A B",
        " (2F1.0)", "compute C = A + B"},
       {{"F01", 1}, {"I05", 1}}},
      {"the ASSIGN MISSING block before inline data goes behind end data with the commands after it, mended",
       Card("INPUT MEDIUM", "CARD") + Card("VARIABLE LIST", "A B") + Card("INPUT FORMAT", "FIXED(2F1.0)") +
           Card("ASSIGN MISSING", "A (9)") + Card("COMPUTE", "R = ARCSIN(A)") + Card("READ INPUT DATA") + "12\n" +
           Card("END INPUT DATA") + Card("FREQUENCIES", "GENERAL=A"),
       {},
       Join({header, ListAdvices(),
             {kHandleAdvice, "file handle unknown / name = 'CARD'", "data list file=unknown fixed /", kInlineAdvice,
              "compute R = ARCSIN ( A )"}}),
       {"data list fixed /", "begin data", "compute R = ARSIN ( A )"},
       {"data list fixed /", "begin data", "12", "end data",
        "comment KORVANEL ::: ASSIGN MISSING converted into next RECODE, EXECUTE and",
        "Recode A (Missing Sysmis = 9)",
        "Execute /* to recode existing user missing values before activating a new one */", "Missing Values A (9)",
        "compute R = ARSIN ( A )", "FREQUENCIES    GENERAL=A"},
       {{"F01", 1}, {"F02", 1}, {"F04", 1}, {"I05", 1}, {"I09", 1}}},
      {"a syntax error after the ASSIGN MISSING block leaves the block before the inline data",
       Card("INPUT MEDIUM", "CARD") + Card("VARIABLE LIST", "A B") + Card("INPUT FORMAT", "FIXED(2F1.0)") +
           Card("ASSIGN MISSING", "A (9)") + Card("COMPUTE", "N = SEQNUM") + Card("READ INPUT DATA") + "12\n" +
           Card("END INPUT DATA"),
       {},
       Join({ListAdvices(),
             {kHandleAdvice, "file handle unknown / name = 'CARD'", "data list file=unknown fixed /", kInlineAdvice}}),
       {"data list fixed /", "begin data"},
       {"Missing Values A (9)", " COMPUTE        N = SEQNUM", "begin data", "12", "end data"},
       {{"I05", 1}, {"I09", 1}}},
      {"the ASSIGN MISSING block also moves where the DATA LIST moved up before it",
       Card("VARIABLE LIST", "A B") + Card("ASSIGN MISSING", "A (9)") + Card("INPUT MEDIUM", "CARD") +
           Card("INPUT FORMAT", "FIXED(2F1.0)") + Card("READ INPUT DATA") + "12\n" + Card("END INPUT DATA"),
       {},
       Join({header, ListAdvices(),
             {kHandleAdvice, "file handle unknown / name = 'CARD'", "data list file=unknown fixed /", kInlineAdvice}}),
       {"data list fixed /", "begin data"},
       {"data list fixed /", " A B", " (2F1.0)", "begin data", "12", "end data", "Recode A (Missing Sysmis = 9)",
        "Execute /* to recode existing user missing values before activating a new one */", "Missing Values A (9)"},
       {{"F01", 1}, {"F02", 1}, {"I05", 1}, {"I09", 1}}},
      {"YRMODA gets its commas, ARCSIN becomes ARSIN, SEQNUM in a condition $CASENUM",
       Card("COMPUTE", "D = YRMODA(Y,M,DAY)") + Card("COMPUTE", "R = ARCSIN(X)") +
           Card("SELECT IF", "(SEQNUM LE 3 OR X EQ 5)") + Card("COMMENT", "ARCSIN SEQNUM YRMODA(Y,M,D)"),
       {},
       Join({header,
             {"compute D = YRMODA ( Y M DAY )", "compute R = ARCSIN ( X )",
              "select if ( SEQNUM LE 3 OR value(X) EQ 5 )"}}),
       {"compute D = YRMODA ( Y, M, DAY )", "compute R = ARSIN ( X )",
        "select if ( $CASENUM LE 3 OR value(X) EQ 5 )"},
       {},
       {{"F01", 1}, {"F03", 1}, {"F04", 1}, {"F05", 1}}},
      {"in a condition too, and with a number; YRMODA of a longer argument stays",
       Card("DO IF", "(ARCSIN(A) GT 1)") + Card("SELECT IF", "(YRMODA(A,B,C) GT 1)") + Card("END IF") +
           Card("COMPUTE", "Z = YRMODA(1900,1,C)") + Card("COMPUTE", "E = YRMODA(Y + 1,M,DAY)"),
       {},
       Join({header,
             {"do if ( ARCSIN(value(A)) GT 1 )", "select if ( YRMODA(value(A)value(B)value(C)) GT 1 )",
              "compute Z = YRMODA (1900 1 C )"}}),
       {"do if ( ARSIN(value(A)) GT 1 )", "select if ( YRMODA(value(A), value(B), value(C)) GT 1 )",
        "compute Z = YRMODA (1900, 1, C )"},
       {},
       {{"F01", 1}, {"F03", 2}, {"F04", 1}}},
      {"a title or subtitle with an apostrophe becomes a quoted string; one without, or quoted, stays",
       Card("RUN NAME", "IT'S \"MINE\"") + Card("TASK NAME", "O'NEIL") + Card("RUN NAME", "\"A\" B'S") +
           Card("RUN NAME", "PLAIN") + Card("RUN NAME", "'IT''S'"),
       {},
       Join({header, {"title IT'S \"MINE\"", "subtitle O'NEIL", "title \"A\" B'S"}}),
       {"title 'IT''S \"MINE\"'", "subtitle \"O'NEIL\"", "title '\"A\" B''S'"},
       {"title 'IT''S \"MINE\"'", "subtitle \"O'NEIL\"", "title '\"A\" B''S'", "title PLAIN", "title 'IT''S'"},
       {{"F01", 1}, {"F06", 3}}},
      {"a mapped handle gets its file, a second alike line goes, an unmapped one stays",
       Card("FILE NAME", "HOUSE") + Card("INPUT MEDIUM", "DISK") + Card("VARIABLE LIST", "ID") +
           Card("INPUT FORMAT", "FIXED(F4.0)") + Card("VARIABLE LIST", "X") + Card("INPUT FORMAT", "FIXED(F1.0)") +
           Card("FILE NAME", "OTHER") + Card("VARIABLE LIST", "Y") + Card("INPUT FORMAT", "FIXED(F1.0)"),
       {"--handle=house=/data/o'brien house.dat"},
       Join({header, ListAdvices(), ListAdvices(), ListAdvices(),
             {kHandleAdvice, "file handle HOUSE / name = 'DISK'", kHandleAdvice, "file handle HOUSE / name = 'DISK'"}}),
       {"file handle HOUSE / name = '/data/o''brien house.dat'"},
       {"file handle HOUSE / name = '/data/o''brien house.dat'", "data list file=HOUSE fixed /", " ID",
        "data list file=HOUSE fixed /", " X", kHandleAdvice, "file handle OTHER / name = 'DISK'",
        "data list file=OTHER fixed /"},
       {{"F01", 1}, {"A01", 2}, {"I05", 3}}},
      {"a name too long for the handle's line goes on a continuation line",
       Card("FILE NAME", "SURV") + Card("VARIABLE LIST", "A") + Card("INPUT FORMAT", "FIXED(F1.0)"),
       {"--handle=SURV=" + std::string(60, 'd') + ".dat"},
       Join({header, ListAdvices(), {kHandleAdvice, "file handle SURV / name = '......'"}}),
       {"file handle SURV", " / name = '" + std::string(60, 'd') + ".dat'"},
       {"file handle SURV", " / name = '" + std::string(60, 'd') + ".dat'", "data list file=SURV fixed /"},
       {{"F01", 1}, {"A01", 1}, {"I05", 1}}},
      {"a later line for a mapped handle goes, though written for another medium",
       Card("FILE NAME", "H") + Card("INPUT MEDIUM", "DISK") + Card("DATA LIST", "/ID 1-4") +
           Card("INPUT MEDIUM", "TAPE") + Card("GET FILE", "H"),
       {"--handle=H=h.dat"},
       Join({header, {kHandleAdvice, "file handle H / name = 'DISK'", kHandleAdvice, "file handle H / name = 'TAPE'"}}),
       {"file handle H / name = 'h.dat'"},
       {"file handle H / name = 'h.dat'", "data list file=H fixed /", "get file=H"},
       {{"F01", 1}, {"A01", 2}}},
      {"a name too long for a continuation line of 72 columns (after NUMBERED) leaves the line and its advice",
       "NUMBERED\n" + Card("FILE NAME", "SURV") + Card("VARIABLE LIST", "A") + Card("INPUT FORMAT", "FIXED(F1.0)"),
       {"--handle=SURV=" + std::string(62, 'd') + ".dat"},
       Join({header, ListAdvices()}),
       {},
       {kHandleAdvice, "file handle SURV / name = '......'", "data list file=SURV fixed /"},
       {{"F01", 1}, {"I05", 1}}},
      {"a handle's name on a continuation line moves up with its DATA LIST",
       Card("FILE NAME", "SURV") + Card("VARIABLE LIST", "A") + Card("COMPUTE", "B = A") +
           Card("INPUT FORMAT", "FIXED(F1.0)"),
       {"--handle=SURV=" + std::string(60, 'd') + ".dat"},
       Join({header, ListAdvices(), {kHandleAdvice, "file handle SURV / name = '......'"}}),
       {"file handle SURV", " / name = '" + std::string(60, 'd') + ".dat'"},
       {"file handle SURV", " / name = '" + std::string(60, 'd') + ".dat'", "data list file=SURV fixed /", " A",
        " (F1.0)", "compute B = A"},
       {{"F01", 1}, {"A01", 1}, {"I05", 1}}},
      {"a save conflict goes when the mapping gives the save another file than the one read",
       Card("GET FILE", "HOUSE90") + Card("FILE NAME", "HOUSE91") + Card("SAVE FILE"),
       {"--handle=HOUSE90=a.sys", "--handle=HOUSE91=b.sys"},
       Join({header, {kHandleAdvice, "file handle HOUSE90 / name = '......'", kSaveConflict, kHandleAdvice,
                      "file handle HOUSE91 / name = '......'"}}),
       {"file handle HOUSE90 / name = 'a.sys'", "file handle HOUSE91 / name = 'b.sys'"},
       {"file handle HOUSE90 / name = 'a.sys'", "get file=HOUSE90", "file handle HOUSE91 / name = 'b.sys'",
        "save outfile=HOUSE91"},
       {{"F01", 1}, {"A01", 2}, {"W06", 1}}},
      {"a save conflict stays when the mapping gives both the same file",
       Card("GET FILE", "HOUSE90") + Card("FILE NAME", "HOUSE91") + Card("SAVE FILE"),
       {"--handle=HOUSE90=a.sys", "--handle=HOUSE91=a.sys"},
       Join({header, {kHandleAdvice, "file handle HOUSE90 / name = '......'", kHandleAdvice,
                      "file handle HOUSE91 / name = '......'"}}),
       {"file handle HOUSE90 / name = 'a.sys'", "file handle HOUSE91 / name = 'a.sys'"},
       {kSaveConflict, "file handle HOUSE91 / name = 'a.sys'", "save outfile=HOUSE91"},
       {{"F01", 1}, {"A01", 2}}},
      {"a save conflict stays where a file read before the save is the saved one",
       Card("FILE NAME", "SURV") + Card("INPUT MEDIUM", "DISK") + Card("DATA LIST", "/A 1 B 2") +
           Card("LIST", "VARIABLES=A") + Card("INPUT MEDIUM", "CARD") + Card("DATA LIST", "/C 1 D 2") +
           Card("READ INPUT DATA") + "12\n" + Card("END INPUT DATA") + Card("SAVE FILE", "SURV"),
       {"--handle=SURV=surv.dat"},
       Join({header, {kHandleAdvice, "file handle SURV / name = 'DISK'", kHandleAdvice,
                      "file handle SURV / name = 'CARD'", "data list file=SURV fixed /", kInlineAdvice,
                      kHandleAdvice, "file handle SURV / name = 'CARD'"}}),
       {"file handle SURV / name = 'surv.dat'", "data list fixed /", "begin data"},
       {"file handle SURV / name = 'surv.dat'", "data list file=SURV fixed /", "data list fixed /", "begin data",
        "end data", kSaveConflict, "save outfile=SURV"},
       {{"F01", 1}, {"A01", 2}, {"I09", 1}}},
      {"a save conflict goes when the saved file's name is on a continuation line",
       Card("FILE NAME", "SURV") + Card("INPUT MEDIUM", "CARD") + Card("DATA LIST", "/C 1 D 2") +
           Card("READ INPUT DATA") + "12\n" + Card("END INPUT DATA") + Card("SAVE FILE", "SURV"),
       {"--handle=SURV=" + std::string(60, 's') + ".sys"},
       Join({header, {kHandleAdvice, "file handle SURV / name = 'CARD'", "data list file=SURV fixed /",
                      kInlineAdvice, kSaveConflict, kHandleAdvice, "file handle SURV / name = 'CARD'"}}),
       {"data list fixed /", "begin data", "file handle SURV", " / name = '" + std::string(60, 's') + ".sys'"},
       {"end data", "file handle SURV", " / name = '" + std::string(60, 's') + ".sys'", "save outfile=SURV"},
       {{"F01", 1}, {"A01", 1}, {"I09", 1}, {"W06", 1}}},
      {"blank lines that end a command (convenient style) do not stop a move",
       Card("VARIABLE LIST", "A B") + Card("COMPUTE", "C = A") + Card("INPUT FORMAT", "FIXED(2F1.0)") + "\n" +
           Card("INPUT MEDIUM", "CARD") + Card("ASSIGN MISSING", "A (9)") + Card("READ INPUT DATA") + "12\n" +
           Card("END INPUT DATA") + "\n" + Card("LIST", "VARIABLES=A"),
       {"--style=convenient"},
       Join({header, ListAdvices(),
             {kHandleAdvice, "file handle unknown / name = '......'", "data list file=unknown fixed /",
              kInlineAdvice}}),
       {"data list fixed /", "begin data"},
       {"data list fixed /", " A B", " (2F1.0)", "compute", " C = A", "begin data", "12", "end data",
        "Recode", " A (Missing Sysmis = 9)",
        "Execute /* to recode existing user missing values before activating a new one */", "Missing Values", " A (9)",
        "LIST           VARIABLES=A"},
       {{"F01", 1}, {"F02", 1}, {"I05", 1}, {"I09", 1}}},
      {"a save conflict goes once the data are read inline (a data line like a read is none) and the saved file "
       "is named",
       Card("FILE NAME", "SURV") + Card("INPUT MEDIUM", "CARD") + Card("VARIABLE LIST", "A B") +
           Card("INPUT FORMAT", "FIXED(2F1.0)") + Card("READ INPUT DATA") + "12\nget file=OTHER\n" +
           Card("END INPUT DATA") +
           Card("SAVE FILE"),
       {"--handle=SURV=surv.sav"},
       Join({header, ListAdvices(),
             {kHandleAdvice, "file handle SURV / name = 'CARD'", "data list file=SURV fixed /", kInlineAdvice,
              kSaveConflict, kHandleAdvice, "file handle SURV / name = 'CARD'"}}),
       {"data list fixed /", "begin data", "file handle SURV / name = 'surv.sav'"},
       {"end data", "file handle SURV / name = 'surv.sav'", "save outfile=SURV"},
       {{"F01", 1}, {"A01", 1}, {"I05", 1}, {"I09", 1}, {"W06", 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Run2 r = Both(c.setup, c.args);
    std::multiset<std::string> expected(r.plain.begin(), r.plain.end());
    // An assertion, since the set is incomplete after a failed Remove and the comparison below
    // would only add noise. It ends the test, so the cases after it do not run.
    ASSERT_TRUE(Remove(expected, c.gone)) << "a line the edit deletes is not in the converted text";
    expected.insert(c.added.begin(), c.added.end());
    // Multisets, so that a line lost or doubled is noticed even when an equal line remains. This
    // is the check that nothing else in the file changed; where the lines stand is left to InOrder
    // below.
    EXPECT_EQ(expected, std::multiset<std::string>(r.finished.begin(), r.finished.end()));
    EXPECT_EQ("", InOrder(r.finished, c.order)) << "is not where it belongs";
    const json& setup = r.report["setups"][0];
    std::map<std::string, int> codes;
    // The member may be absent, and then counts as no edits. The result has a name of its own
    // because items() refers to the object it is called on, which has to outlive the loop.
    const json by_code = setup.value("edits_by_code", json::object());
    for (const auto& [code, n] : by_code.items()) codes[code] = n.get<int>();
    // Compares whole maps, so an edit with a code the case does not expect fails as well as a
    // missing one.
    EXPECT_EQ(c.codes, codes);
    int edits = 0;
    for (const auto& [code, n] : c.codes) {
      // The worklist has to tell the same story as the report: one applied row for each edit
      // counted under the code.
      EXPECT_EQ(static_cast<std::size_t>(n), RowsOf(r.rows, "applied", code).size()) << code;
      edits += n;
    }
    // The total must be the sum over the codes, 3 for one F01, one I05 and one I09. The default of
    // -1 makes a missing total fail, as no sum of counts can be negative.
    EXPECT_EQ(edits, setup.value("edits", -1));
  }
}

// What a person must still do stays in the worklist, at the line it names
// in the finished text; what the program did is there as applied rows.
TEST_F(FinishTest, TheWorklistKeepsWhatIsLeftAtItsFinishedLine) {
  // One setup with something of each sort: OTHER has no mapping and stays an action, STATISTICS is
  // copied unconverted, and OLD is mapped but both read and saved, which keeps the save conflict
  // as a warning.
  const Run2 r = Both(Card("FILE NAME", "OTHER") + Card("VARIABLE LIST", "Y") + Card("INPUT FORMAT", "FIXED(F1.0)") +
                          Card("GET FILE", "OLD") + Card("STATISTICS", "ALL") + Card("SAVE FILE", "OLD"),
                      {"--handle=OLD=old.sav"});
  // The save overwrites the file read: the mapping gives it no other file.
  const Rows conflict = RowsOf(r.rows, "warning", "W06");
  ASSERT_EQ(1u, conflict.size());
  const Rows unmapped = RowsOf(r.rows, "action", "A01");
  ASSERT_EQ(1u, unmapped.size()) << "the handle OTHER has no file";
  const Rows copied = RowsOf(r.rows, "copied", "C01");
  ASSERT_EQ(1u, copied.size());
  // Field 3 counts lines from 1, hence the -1 for the index. A row of a deleted line has an empty
  // field, on which stoul throws, so this is used just for rows whose line is still there.
  auto at = [&](const std::vector<std::string>& row) { return r.finished.at(std::stoul(row[3]) - 1); };
  EXPECT_EQ(kSaveConflict, at(conflict[0]));
  EXPECT_EQ(kHandleAdvice, at(unmapped[0]));
  // Without the -1 the same number gives the line after: the row names the advice, and the handle
  // line it speaks of follows directly.
  EXPECT_EQ("file handle OTHER / name = '......'", r.finished.at(std::stoul(unmapped[0][3])));
  EXPECT_EQ("STATISTICS     ALL", at(copied[0]));
  // The second line for OLD, before the save, went with its advice.
  const Rows applied = RowsOf(r.rows, "applied", "A01");
  // OLD has two handle lines in the plain text, one before the get and one before the save. The
  // first is rewritten with its file and the second deleted, and each counts as an edit of its
  // own.
  ASSERT_EQ(2u, applied.size());
  EXPECT_EQ("file handle OLD / name = 'old.sav'", at(applied[0]));
  EXPECT_EQ("", applied[1][3]) << "a deleted line has no finished line";
  // Confirms in the text what the second row claims: the mapped line stands there once, although
  // both the get and the save use the handle.
  EXPECT_EQ(1, std::count(r.finished.begin(), r.finished.end(), "file handle OLD / name = 'old.sav'"));
  for (const auto& row : r.rows) {
    if (row[4] == "applied") {
      EXPECT_NE("", row[5]) << "each applied row has its code";
    }
  }
}

// The diff takes each plain output to its finished one under patch, over
// the golden setups and the example; a setup with no edit has no entry.
TEST_F(FinishTest, PatchAppliesTheDiffToThePlainOutputs) {
  // The shell gives a status other than 0 when it cannot find the command, so the test is skipped,
  // not failed, on a machine without patch.
  if (std::system("patch --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "patch is not installed";
  std::vector<std::string> plain = {"-O", "out"}, finish = {"--finish", "-O", "fin", "--diff=all.diff",
                                                             "--handle=HOUSE90=house90.sys", "--handle=SURV=surv.dat"};
  // Copies a setup into in/ and names it on both command lines. The two runs must convert the same
  // setups, or the trees compared at the end would differ in their files.
  auto add = [&](const std::string& name, const fs::path& from) {
    fs::create_directories(dir_ / "in");
    fs::copy_file(from, dir_ / "in" / name);
    plain.push_back("in/" + name);
    finish.push_back("in/" + name);
  };
  // Each golden setup is called setup.sps in a directory of its own. Here it is named after its
  // case, so that the outputs do not collide in one directory.
  for (const std::string& name : GoldenCaseNames()) add(name + ".sps", fs::path(KORVANEL_GOLDEN_DIR) / name / "setup.sps");
  add("survey.sps", fs::path(KORVANEL_SOURCE_DIR) / "examples/SURVEY.SPS");
  // Names that patch reads back only when written with a tab or quoted.
  for (const char* name : {"my survey.sps", "caf\xC3\xA9.sps", "a\\b\"c.sps", "tab\there.sps"}) {
    add(name, fs::path(KORVANEL_SOURCE_DIR) / "examples/SURVEY.SPS");
  }
  ASSERT_LE(Run(plain), 1) << Err();
  ASSERT_LE(Run(finish), 1) << Err();
  const std::string diff = ReadAll(dir_ / "all.diff");
  // Both header lines of an entry name the finished output, fin/SURVEY.SPX, not the plain one in
  // out/. The renames below depend on this.
  ASSERT_NE(std::string::npos, diff.find("--- fin/SURVEY.SPX\n+++ fin/SURVEY.SPX\n")) << diff.substr(0, 400);
  // The entries name the finished outputs; patch them where the plain ones are.
  fs::rename(dir_ / "out", dir_ / "fin-plain");
  // The three renames exchange the trees: the plain outputs end up as fin, where the diff looks
  // for its files, and the finished ones are kept as fin-finished to compare with. The step over
  // fin-plain is not a result of its own.
  fs::rename(dir_ / "fin", dir_ / "fin-finished");
  fs::rename(dir_ / "fin-plain", dir_ / "fin");
  // -p0 keeps the fin/ of the names, so patch has to run in the test's directory. --batch stops it
  // from asking questions, which would hold up the test. Its messages go to a file outside fin, so
  // that they are not taken for an output.
  EXPECT_EQ(0, std::system(("cd '" + dir_.string() + "' && patch -p0 -s --batch < all.diff >patch.out 2>&1").c_str()))
      << ReadAll(dir_ / "patch.out");
  const auto patched = Tree(dir_ / "fin"), finished = Tree(dir_ / "fin-finished");
  // Also notices a file too many, such as a .rej that patch leaves beside an output when a part of
  // the diff does not apply.
  ASSERT_EQ(finished.size(), patched.size());
  for (const auto& [name, bytes] : finished) {
    // count comes first because at() throws for a name that is not there, which would end the loop
    // before the other files are compared.
    EXPECT_TRUE(patched.count(name) && patched.at(name) == bytes) << name << " is not its finished form";
  }
  std::size_t entries = 0;
  // An entry has one "+++ " line, and a "--- " line stands before it, so the leading newline is
  // there even for the first entry. The next search starts one character further on, or it would
  // find the same place for ever.
  for (std::size_t at = diff.find("\n+++ "); at != std::string::npos; at = diff.find("\n+++ ", at + 1)) ++entries;
  EXPECT_LT(entries, finished.size()) << "some golden setups need no edit and have no entry";
  // The lower bound keeps the test from passing on a diff that is nearly empty, where hardly
  // anything would have been patched.
  EXPECT_GT(entries, 10u);
}

TEST_F(FinishTest, OptionsOfTheFinishStepAreRefusedWithoutItAndBadMappingsStopTheRun) {
  Make("s.sps", kSurvey);
  // The header row is accepted and counts as a line: the row with a single field is the third,
  // which is the number the message gives.
  Make("bad.csv", "handle,file\nHOUSE,house.dat\nbad line\n");
  Make("twice.csv", "HOUSE,a.dat\nhouse,b.dat\n");
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // The last case is one over the limit: 62 letters and "'s.dat" are 68 characters, and the
  // doubled apostrophe makes 69. The limit of 68 and the 12 characters of " / name = ''" fill a
  // continuation line of 80 columns.
  const Case cases[] = {
      {{"--handles=bad.csv", "s.sps"}, "--handles and --handle apply to --finish"},
      {{"--handle=A=a.dat", "s.sps"}, "--handles and --handle apply to --finish"},
      {{"--diff=d.diff", "s.sps"}, "--diff applies to --finish"},
      {{"--finish", "--review=pages", "s.sps"}, "--review shows the conversion as it is, not finished"},
      {{"--finish", "--handles=bad.csv", "s.sps"}, "bad.csv:3: a row needs two fields, handle and file (it has 1)"},
      {{"--finish", "--handles=twice.csv", "s.sps"}, "twice.csv:2:"},
      {{"--finish", "--handles=missing.csv", "s.sps"}, "cannot open handles file missing.csv"},
      {{"--finish", "--handle=A", "s.sps"}, "--handle"},
      {{"--finish", "--handle=A B=x.dat", "s.sps"}, "--handle"},
      {{"--finish", "--handle=A=x\ty.dat", "s.sps"}, "--handle"},
      {{"--finish", "--handle=A=" + std::string(62, 'x') + "'s.dat", "s.sps"},
       "the file of handle A is longer than a file handle line holds (68 bytes, each apostrophe counted twice)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    EXPECT_EQ(2, Run(c.args));
    // The message is searched for as a part of the output, since some cases give just its
    // beginning, such as the file and line or the option's name.
    EXPECT_NE(std::string::npos, Err().find(c.message)) << Err();
    EXPECT_FALSE(fs::exists(dir_ / "S.SPX")) << "nothing is converted";
    // The diff must not be created either, not even in the case that asks for one.
    EXPECT_FALSE(fs::exists(dir_ / "d.diff"));
  }
}

// A check writes no output, but the lists and the diff tell what a finish
// would do; a finish over an unchanged setup leaves an empty diff.
TEST_F(FinishTest, ACheckTellsTheEditsWithoutWritingOutputs) {
  Make("s.sps", Card("COMPUTE", "R = ARCSIN(X)"));
  // Nothing in this setup is a syntax error, so the check ends with 0, as a conversion would.
  ASSERT_EQ(0, Run({"--check", "--finish", "--diff=d.diff", "--report=r.json", "s.sps"})) << Err();
  EXPECT_FALSE(fs::exists(dir_ / "S.SPX"));
  const std::string diff = ReadAll(dir_ / "d.diff");
  // The two lines stand directly one after the other and keep the CR LF of the outputs; a diff
  // without it would not match the files that patch reads.
  EXPECT_NE(std::string::npos, diff.find("\n-compute R = ARCSIN ( X )\r\n+compute R = ARSIN ( X )\r\n")) << diff;
  // Two edits: the header that goes (F01) and ARCSIN (F04).
  EXPECT_EQ(2, Report("r.json")["setups"][0].value("edits", -1));
  Make("t.sps", Card("COMPUTE", "N = SEQNUM"));
  // SEQNUM in a COMPUTE is a syntax error, hence status 1. It also keeps the header in place, so
  // that no edit is left to make.
  ASSERT_EQ(1, Run({"--finish", "--diff=e.diff", "t.sps"})) << Err();
  EXPECT_TRUE(fs::exists(dir_ / "e.diff"));
  EXPECT_EQ("", ReadAll(dir_ / "e.diff")) << "a setup with a syntax error and nothing to mend";
}

// An output that exists and is skipped was not written by the run: the
// diff, which patch applies to the outputs written, has no entry for it.
TEST_F(FinishTest, ASkippedOutputHasNoEntryInTheDiff) {
  Make("s.sps", Card("COMPUTE", "R = ARCSIN(X)"));
  Make("t.sps", Card("COMPUTE", "R = ARCSIN(Y)"));
  // Writes fin/S.SPX, which the next run then finds and skips. t.sps is left out here, so its
  // output is still to be written.
  ASSERT_EQ(0, Run({"--finish", "-O", "fin", "s.sps"})) << Err();
  ASSERT_EQ(0, Run({"--finish", "--existing=skip", "-O", "fin", "--diff=d.diff", "--worklist=w.csv", "s.sps",
                    "t.sps"}))
      << Err();
  const std::string diff = ReadAll(dir_ / "d.diff");
  // Both setups need the same mending, so the missing entry can come only from the skip, not from
  // a setup without edits.
  EXPECT_EQ(std::string::npos, diff.find("fin/S.SPX")) << diff;
  EXPECT_NE(std::string::npos, diff.find("--- fin/T.SPX\n")) << diff;
}

}  // namespace
}  // namespace batch_testing
