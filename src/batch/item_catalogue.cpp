/*
 * Holds one constant table of coded messages and edits, each with its texts, and finds entries in
 * it. A line of text goes to EntryFor with its kind and comes back as the entry with the longest
 * beginning that fits; a known code goes to EntryOfCode. Both hand out pointers into the table
 * itself, so an entry may be kept and compared by address as long as the program runs. The table's
 * order matters: the Applied entries stand last, which ItemEntries relies on. Lookups by text use
 * a second, sorted index, built from the table at first use.
 */
#include "batch/item_catalogue.h"

#include <algorithm>
#include <array>

namespace {

using K = WorkKind;

// The codes, in order. Syntax errors carry their frame (" *** ... ***"),
// advice its prefix, as the program writes them.
constexpr std::array kEntries = {
    CatalogueEntry{"E01", K::SyntaxError, " *** characters in positions up to 15 after command name", "",
                   "Characters in positions up to 15 after the command name",
                   "Move the specification to column 16, or correct the misspelt command name."},
    CatalogueEntry{"E02", K::SyntaxError, " *** characters in positions 2 to 15 of continuation line", "",
                   "Characters in positions 2 to 15 of a continuation line",
                   "Begin the continuation text in column 16, or the command name in column 1."},
    CatalogueEntry{"E03", K::SyntaxError, " *** continuation line w/o command", "",
                   "A continuation line without a command",
                   "Add the command this line continues, or remove the line."},
    CatalogueEntry{"E04", K::SyntaxError, " *** no continuation line(s) permitted for ", "",
                   "A continuation line for a command that takes none",
                   "Join the continuation text to the command's first line, or remove it."},
    CatalogueEntry{"E05", K::SyntaxError, " *** label, value or expression longer than", "",
                   "A label, value or expression too long to convert",
                   "Look for a slash, parenthesis or quote left out that lets the text run on; else shorten the "
                   "text or split the command."},
    CatalogueEntry{"E06", K::SyntaxError, " *** illegal or no ", "", "An expected name or value is missing or illegal",
                   "Write the name or value the message names at the position it gives."},
    CatalogueEntry{"E07", K::SyntaxError, " *** ", " too long ***", "A name or value too long",
                   "Shorten the name to eight characters at most, wherever it is used."},
    CatalogueEntry{"E08", K::SyntaxError, " *** no or faulty relational expression specified", "",
                   "A condition without a valid relation",
                   "Write each term as operand, relational operator (EQ, NE, LT, LE, GT, GE), operand."},
    CatalogueEntry{"E09", K::SyntaxError, " *** no right operand specified", "",
                   "A relation without its right operand",
                   "Add the operand after the operator, or remove the operator."},
    CatalogueEntry{"E10", K::SyntaxError, " *** relational operator after another without intermediate logical", "",
                   "Two relations without a logical operator between them",
                   "Join the relations with AND or OR, or remove one."},
    CatalogueEntry{"E11", K::SyntaxError, " *** no left operand specified", "", "A relation without its left operand",
                   "Add the operand before the relational operator."},
    CatalogueEntry{"E12", K::SyntaxError, " *** redundant specifications after logical expression", "",
                   "Text after a complete condition",
                   "Remove the text after the condition, or move it into the condition."},
    CatalogueEntry{"E13", K::SyntaxError, " *** no obliged left parenthesis specified", "",
                   "A condition not enclosed in parentheses", "Enclose the condition in parentheses."},
    CatalogueEntry{"E14", K::SyntaxError, " *** unfinished logical (string) expression", "",
                   "A condition left open: a parenthesis or quote without its match",
                   "Add the missing right parenthesis or closing quote."},
    CatalogueEntry{"E15", K::SyntaxError, " *** illegal reserved word specified in arithmetic expression", "",
                   "A reserved word out of place in an expression",
                   "Rewrite the expression without the word; for a value that depends on a condition, use IF."},
    CatalogueEntry{"E16", K::SyntaxError, " *** equal sign illegally specified in arithmetic expression", "",
                   "An equals sign inside an expression",
                   "Remove the extra equals sign; for a comparison, use IF with EQ."},
    CatalogueEntry{"E17", K::SyntaxError, " *** reserved word used for variable name in arithmetic expression", "",
                   "A reserved word as the target of an assignment", "Rename the target variable."},
    CatalogueEntry{"E18", K::SyntaxError, " *** no equals sign after variable name specified in arithmetic", "",
                   "An assignment without its equals sign", "Write target = expression."},
    CatalogueEntry{"E19", K::SyntaxError, " *** no complete arithmetic expression specified", "",
                   "An assignment without a complete expression", "Complete the expression after the equals sign."},
    CatalogueEntry{"E20", K::SyntaxError, " *** unfinished string expression, no matching quote", "",
                   "A string in an expression without its closing quote", "Add the closing quote."},
    CatalogueEntry{"E21", K::SyntaxError, " *** Value specification is empty", "", "An empty value specification",
                   "Write the value between the parentheses, or remove the empty pair."},
    CatalogueEntry{"E22", K::SyntaxError, " *** '/' expected after ')', found '", "",
                   "Text after a value list where a slash belongs", "Separate the lists with a slash."},
    CatalogueEntry{"E23", K::SyntaxError, " *** no corresponding right parenthesis", "",
                   "A value without its right parenthesis", "Add the right parenthesis."},
    CatalogueEntry{"E24", K::SyntaxError, " *** Left parenthesis expected, '", "",
                   "A value or label without its left parenthesis", "Enclose the value in parentheses."},
    CatalogueEntry{"E25", K::SyntaxError, " *** illegal character '", "",
                   "A character after the variable names where '(' belongs",
                   "Write the value list in parentheses after the names."},
    CatalogueEntry{"E26", K::SyntaxError, " *** reserved word used for variable name in assignment", "",
                   "A reserved word as a variable name", "Rename the variable."},
    CatalogueEntry{"E27", K::SyntaxError, " *** illegal reserved word specified in variable or value", "",
                   "A reserved word out of place in a variable or value list",
                   "Remove the reserved word or rename the variable."},
    CatalogueEntry{"E28", K::SyntaxError, " *** ASSIGN MISSING / PRINT FORMATS : unfinished value", "",
                   "A value of ASSIGN MISSING or PRINT FORMATS left open", "Close the value with its parenthesis."},
    CatalogueEntry{"E29", K::SyntaxError, " *** illegal character, ['(' or] '/' expected", "",
                   "A character that cannot begin the DATA LIST specification",
                   "Begin the specification with FIXED, (n) for the number of records, or '/'."},
    CatalogueEntry{"E30", K::SyntaxError, " *** illegal character, '/' expected", "",
                   "A character where the slash before the variables belongs",
                   "Give the number of records once, then '/' before the variables."},
    CatalogueEntry{"E31", K::SyntaxError, " *** no matching right parenthesis for number of records", "",
                   "The number of records without its right parenthesis", "Add the right parenthesis."},
    CatalogueEntry{"E32", K::SyntaxError, " *** illegal character, '(' or '/' expected", "",
                   "A character after FIXED where '(' or '/' belongs",
                   "Write FIXED(n)/ or FIXED / before the variables."},
    CatalogueEntry{"E33", K::SyntaxError, " *** BINARY INPUT FORMAT not supported by SPSSX", "",
                   "A binary input format", "Convert the data to a fixed format, then describe it with DATA LIST."},
    CatalogueEntry{"E34", K::SyntaxError, " *** specified INPUT FORMAT ", " not supported by SPSSX ***",
                   "An input format SPSS-X does not read",
                   "Describe the data as FIXED(...) or FREEFIELD, in capitals, or write the DATA LIST by hand."},
    CatalogueEntry{"E35", K::SyntaxError, " *** illegal reserved word specified, 'FIXED' expected", "",
                   "A reserved word where the format type belongs",
                   "Describe the data with FIXED, or write the SPSS-X DATA LIST by hand."},
    CatalogueEntry{"E36", K::SyntaxError, " *** no VARIABLE LIST specified yet", "",
                   "INPUT FORMAT without a VARIABLE LIST before it", "Add the VARIABLE LIST before INPUT FORMAT."},
    CatalogueEntry{"E37", K::SyntaxError, " *** 'COMPRESSED' or file name or '[/]FILE=' expected, '", "",
                   "A save command without a file name", "Name the file to save after the command."},
    CatalogueEntry{"E38", K::SyntaxError, " *** file name or '[/]FILE=' expected, '", "",
                   "A character where a file name belongs", "Name the file, or write FILE= before it."},
    CatalogueEntry{"E39", K::SyntaxError, " *** reserved word ", " illegally specified ***",
                   "A reserved word out of place in a file command", "Remove the reserved word."},
    CatalogueEntry{"E40", K::SyntaxError, " *** illegal reserved word specified, file name expected", "",
                   "A reserved word where a file name belongs",
                   "Give the file a name that is no reserved word."},
    CatalogueEntry{"E41", K::SyntaxError, " *** VARIABLE LIST without INPUT FORMAT specified", "",
                   "A VARIABLE LIST that no INPUT FORMAT takes up",
                   "Add the INPUT FORMAT for the list, or replace both by a DATA LIST."},
    CatalogueEntry{"E42", K::SyntaxError, " *** KEEP VARS without SAVE FILE specified", "",
                   "A KEEP VARS that no save command takes up", "Add the SAVE FILE, or remove the KEEP VARS."},
    CatalogueEntry{"E43", K::SyntaxError, " *** DELETE VARS without SAVE FILE specified", "",
                   "A DELETE VARS that no save command takes up", "Add the SAVE FILE, or remove the DELETE VARS."},
    CatalogueEntry{"E44", K::SyntaxError, " *** REORDER VARS without SAVE FILE specified", "",
                   "A REORDER VARS that no save command takes up", "Add the SAVE FILE, or remove the REORDER VARS."},
    CatalogueEntry{"W01", K::Warning, "%$#@!&? KORVANEL !!! The previously specified VARLIST will be lost", "",
                   "A second VARIABLE LIST replaces the first",
                   "Give INPUT FORMAT after each VARIABLE LIST, or join the lists."},
    CatalogueEntry{"W02", K::Warning, "%$#@!&? KORVANEL !!! The previously specified KEEP VARS will be lost", "",
                   "A second KEEP VARS replaces the first", "Join the lists, or save between them."},
    CatalogueEntry{"W03", K::Warning, "%$#@!&? KORVANEL !! The previously specified DELETE VARS will be lost", "",
                   "A second DELETE VARS replaces the first", "Join the lists, or save between them."},
    CatalogueEntry{"W04", K::Warning, "%$#@!&? KORVANEL !! The previously specified REORDER VARS will be lost", "",
                   "A second REORDER VARS replaces the first", "Join the lists, or save between them."},
    CatalogueEntry{"W05", K::Warning, "%$#@!&? KORVANEL *** recoding alpha- into numeric values", "",
                   "A recoding of string into numeric values",
                   "Write the recoding by hand, for example with RECODE ... (CONVERT) INTO a new variable."},
    CatalogueEntry{"W06", K::Warning, "%$#@!&? KORVANEL --- file name to save may be same as read", "",
                   "The saved file may overwrite the file read", "Give the saved file a name of its own.",
                   "Deleted when the saved file's handle is named by the handles mapping and no file read before the "
                   "save is that file: each read before it reads inline data once finished, or a file the mapping "
                   "names that is another one."},
    CatalogueEntry{"W07", K::Warning, "", "", "Text past the card's last column is dropped",
                   "Move the dropped text onto a continuation line; for a data line, shorten the record or read the "
                   "data from a file."},
    CatalogueEntry{"W08", K::Warning, "", "", "The setup has no line at all", "Check that the right file was given."},
    CatalogueEntry{"W09", K::Warning, "", "", "Bytes that no card holds",
                   "Check that the file is a setup; remove the control characters."},
    CatalogueEntry{"A01", K::Action, "comment KORVANEL !!! Include appropriate FILE HANDLE line", "",
                   "A FILE HANDLE line is needed",
                   "Write the file's real name between the quotes of the file handle line below the advice; for inline "
                   "data, delete that line and FILE= instead.",
                   "With the handle named by the handles mapping: the file's name is written between the quotes and the "
                   "advice is deleted; a later line for the same handle, alike once named, is deleted with its advice. For "
                   "inline data, see I09."},
    CatalogueEntry{"A02", K::Action, "comment KORVANEL : Specify MISSING VALUES", "",
                   "Missing values for blanks are to be declared",
                   "After the data definition, declare the value missing for the variables whose blank fields mean "
                   "missing."},
    CatalogueEntry{"I01", K::Information, "comment KORVANEL ::: include ", " in /DROP=list with eventual SAVE :::",
                   "A REPORT. or STOP. variable to drop", "Add the variable to /DROP= of a later SAVE."},
    CatalogueEntry{"I02", K::Information, "comment KORVANEL ::: after variable STOP. the run should abort", "",
                   "STOP. does not stop an SPSS-X run",
                   "Look at the listing of the cases that set STOP. and decide what the job does with them."},
    CatalogueEntry{"I03", K::Information, "comment KORVANEL ::: ASSIGN MISSING converted into next RECODE", "",
                   "ASSIGN MISSING became RECODE, EXECUTE and MISSING VALUES",
                   "Check the new missing values against COUNT commands that follow."},
    CatalogueEntry{"I04", K::Information, "comment KORVANEL ::: original VARIABLE LIST temporarily saved", "",
                   "VARIABLE LIST is kept until INPUT FORMAT",
                   "Move the DATA LIST made at INPUT FORMAT up here if commands come between.",
                   "Deleted when the DATA LIST made from the list follows with no command between; where commands stand "
                   "between, the DATA LIST, with its file handle lines, is moved up in its place."},
    CatalogueEntry{"I05", K::Information, "comment KORVANEL ::: you may have to move the DATA LIST below", "",
                   "The DATA LIST stands where INPUT FORMAT stood",
                   "Move the DATA LIST to where the VARIABLE LIST stood if commands come between.",
                   "Deleted with its I04 advice once the DATA LIST stands where the VARIABLE LIST stood."},
    CatalogueEntry{"I06", K::Information, "comment KORVANEL ::: INPUT MEDIUM is obsolete in SPSSX", "",
                   "INPUT MEDIUM is obsolete", "Nothing, unless the data are not inline: then name the file."},
    CatalogueEntry{"I07", K::Information, "comment KORVANEL ::: FILE NAME is obsolete in SPSSX", "",
                   "FILE NAME is obsolete", "Nothing; the name is used by the later file commands."},
    CatalogueEntry{"I08", K::Information, "comment KORVANEL ::: READ INPUT DATA is obsolete in SPSSX", "",
                   "READ INPUT DATA is removed",
                   "Write the data file's name in the file handle line of the DATA LIST."},
    CatalogueEntry{"I09", K::Information, "begin data /* KORVANEL ::: delete eventual FILE= specification", "",
                   "Inline data follow", "Delete FILE= from the DATA LIST before the data, and its file handle line.",
                   "FILE= is deleted from the DATA LIST that reads the inline data, with the file handle line and the "
                   "advice above it, and the line becomes a plain begin data."},
    CatalogueEntry{"I10", K::Information, "comment KORVANEL ::: N OF CASES command works differently", "",
                   "N OF CASES works differently",
                   "The old command stands in a comment: if the job needs the limit, write n of cases after the data "
                   "definition."},
    CatalogueEntry{"I11", K::Information, "comment KORVANEL ::: EDIT removed", "", "EDIT is removed", "Nothing."},
    CatalogueEntry{"I12", K::Information, "comment KORVANEL ::: original KEEP VARS temporarily saved", "",
                   "KEEP VARS is kept until the next save", "Nothing, unless no save command follows."},
    CatalogueEntry{"I13", K::Information, "comment KORVANEL ::: original DELETE VARS temporarily saved", "",
                   "DELETE VARS is kept until the next save", "Nothing, unless no save command follows."},
    CatalogueEntry{"I14", K::Information, "comment KORVANEL ::: original REORDER VARS temporarily saved", "",
                   "REORDER VARS is kept until the next save", "Nothing, unless no save command follows."},
    CatalogueEntry{"C01", K::Copied, "", "", "A command copied unchanged",
                   "Check the command against SPSS-X syntax and rewrite it where they differ."},
    CatalogueEntry{"F01", K::Applied, "", "", "The header's edit and unnumbered lines are deleted", "Nothing.",
                   "Deleted when the setup has no syntax errors."},
    CatalogueEntry{"F02", K::Applied, "", "", "The ASSIGN MISSING lines are moved behind the inline data", "Nothing.",
                   "The Recode, Execute and Missing Values lines between a DATA LIST and its inline data are moved to "
                   "just after end data, with the commands after them up to begin data, so that every transformation "
                   "keeps its order: Execute would read the data before BEGIN DATA. Not where a syntax error stands "
                   "among those lines."},
    CatalogueEntry{"F03", K::Applied, "", "", "YRMODA's arguments are separated by commas", "Nothing.",
                   "YRMODA ( Y M D ) becomes YRMODA ( Y, M, D ) where each argument is one operand (a name, a number "
                   "or value(NAME)) and the call stands on one line."},
    CatalogueEntry{"F04", K::Applied, "", "", "ARCSIN is written ARSIN", "Nothing.",
                   "The function ARCSIN becomes ARSIN, its SPSS-X name."},
    CatalogueEntry{"F05", K::Applied, "", "", "SEQNUM in a condition is written $CASENUM", "Nothing.",
                   "SEQNUM, the case's number, becomes $CASENUM in the condition of IF, DO IF, ELSE IF and SELECT IF."},
    CatalogueEntry{"F06", K::Applied, "", "", "A title that holds an apostrophe is quoted", "Nothing.",
                   "The text of title or subtitle is written between quotation marks (between apostrophes, each "
                   "doubled, when it holds a quotation mark too)."},
};

}  // namespace

// Gives the whole table, Applied entries included, as a view and not a copy. The table is
// constexpr at namespace scope, so the span stays valid for the whole run and nothing can be
// changed through it. Whoever walks it meets the codes in the order E, W, A, I, C, F, which is
// neither alphabetical nor the order EntryFor searches in.
std::span<const CatalogueEntry> Catalogue() { return kEntries; }

// Cuts the table before its first Applied entry and gives the part in front: 70 of the 76 entries,
// E01 to C01, without F01 to F06. This holds only as long as the Applied entries stand together at
// the end. An entry of another kind added after F01 would be missing here, though Catalogue and
// EntryOfCode would still give it, so a new item belongs above F01.
std::span<const CatalogueEntry> ItemEntries() {
  // Counted once, at the first call, since the table cannot change; should several threads arrive
  // together, C++ lets one do it while the others wait. With no Applied entry, find_if would give
  // end() and the count would be the whole table. The cast is needed because the difference of two
  // iterators is signed and the span takes an unsigned count.
  static const std::size_t items = static_cast<std::size_t>(
      std::find_if(kEntries.begin(), kEntries.end(), [](const CatalogueEntry& e) { return e.kind == WorkKind::Applied; }) -
      kEntries.begin());
  // first(n) requires that n is no more than the span's size. A position found between begin() and
  // end() of the same table meets that by itself, so there is no check here.
  return std::span<const CatalogueEntry>(kEntries).first(items);
}

namespace {

// The entries with a beginning, ordered by it: every beginning a line
// begins with comes before the line, the longer of two after the shorter.
struct ByBeginning {
  // Pointers to the table's entries, not copies, so that EntryFor returns the same objects as
  // EntryOfCode. An array needs its size at compile time, while the entries with a beginning are
  // counted only when the index is built; hence there is room for the whole table. The slots from
  // `count` on stay null and must not be followed.
  std::array<const CatalogueEntry*, kEntries.size()> entries{};
  // How many slots at the front of `entries` are filled. The sort and the search both take it as
  // their end instead of entries.end(), because their comparisons would otherwise follow the null
  // pointers behind it.
  std::size_t count = 0;
};

// Builds the index at the first call and returns the same one from then on. Only pointers are
// sorted, so the table keeps the order ItemEntries needs, and a new entry is taken in without a
// change here. One rule goes with that: two entries of the same kind and the same beginning need
// endings that cannot both fit a line, for std::sort leaves the order of equals open and either
// might be found.
const ByBeginning& EntriesByBeginning() {
  // The lambda is called on the spot. That lets the index be filled and sorted in steps and still
  // be const, and EntryFor cannot see it half built.
  static const ByBeginning sorted = [] {
    ByBeginning b;
    for (const CatalogueEntry& e : kEntries) {
      // An entry without a beginning cannot be found by its text. Left in, it would fit each line
      // of its kind that has its ending, as every string starts with the empty one, and EntryFor
      // would read starts[0] where there is no character. Such an entry is reached by its code or
      // through the spans. The increment comes after the store, so `count` is the next free slot
      // and the number filled at once.
      if (!e.starts.empty()) b.entries[b.count++] = &e;
    }
    // The comparison goes byte by byte, and where one text is the beginning of another the shorter
    // is less. So " *** " comes before " *** illegal or no ", and " *** reserved word " before "
    // *** reserved word used for variable name in assignment"; walking backwards meets the more
    // exact one first. Capitals sort before small letters, which does not matter as long as the
    // search in EntryFor compares in the same way. Another order here needs the same change there.
    std::sort(b.entries.begin(), b.entries.begin() + static_cast<std::ptrdiff_t>(b.count),
              [](const CatalogueEntry* x, const CatalogueEntry* y) { return x->starts < y->starts; });
    // Returning by value leaves no pointer astray: the slots lead into kEntries, not into `b`.
    return b;
  }();
  return sorted;
}

}  // namespace

// `first_line` must come without its line end: an ending is compared with the very last bytes, so
// a CR LF or a blank behind the text would hide E07, E34, E39 and I01. For example, the syntax
// error " *** name ABCDEFGHIJ too long ***" sorts just before the beginnings in " *** no". The
// walk back from there passes over those that do not fit, down to " *** ", whose ending " too long
// ***" fits, and gives E07.
const CatalogueEntry* EntryFor(WorkKind kind, std::string_view first_line) {
  // From the last beginning not after the line backwards, the first that
  // the line begins with is the longest; one that the line begins with but
  // whose kind or ending is another's is passed over.
  if (first_line.empty()) return nullptr;
  const ByBeginning& b = EntriesByBeginning();
  const auto begin = b.entries.begin();
  // Finds the first beginning that sorts after the line. It has to be upper_bound: for a line
  // equal to a beginning, lower_bound would stop at that entry, and the step back below would pass
  // it by. For example, " *** illegal or no variable" falls between E06's " *** illegal or no "
  // and the " *** illegal reserved word" entries, so a single step back reaches E06. The lambda
  // takes the line first and the entry second, the order in which upper_bound calls it.
  auto at = std::upper_bound(begin, begin + static_cast<std::ptrdiff_t>(b.count), first_line,
                             [](std::string_view line, const CatalogueEntry* e) { return line < e->starts; });
  // A line that sorts before all the beginnings starts with `at` at begin, so the loop is not
  // entered and the result is null.
  while (at != begin) {
    // The step back comes before the reading, because `at` stands one past the candidate and may
    // be the end of the filled slots. Of the two stars, one reads the slot and the other follows
    // the pointer in it.
    const CatalogueEntry& e = **--at;
    // Beginnings before the search position start with the line's first byte or a smaller one.
    // Once the bytes differ, all those further back start with a smaller byte too and cannot fit.
    // A line that begins with "comment" thus stops at I09's "begin data" and does not go on
    // through the warnings and syntax errors. Both [0] need a text that is not empty: the check
    // above sees to the line, the building of the index to the entries.
    if (e.starts[0] != first_line[0]) break;
    // A failed test leads on to the next entry back and does not end the search. " *** reserved
    // word ABC too long ***" begins as E39 does but lacks its ending " illegally specified ***",
    // so the walk goes on to E07. Beginning and ending are tested apart and may share bytes: " ***
    // too long ***" fits E07 with one blank serving both.
    if (e.kind == kind && first_line.starts_with(e.starts) && first_line.ends_with(e.ends)) return &e;
  }
  // Null is an ordinary outcome: no entry has this text, or the one that has it is of another kind
  // than asked for. A caller must test for it before following the pointer; HeldItem uses null in
  // the same sense.
  return nullptr;
}

// Walks the table in its order and compares codes exactly, so "e07" or "E7" gives null. No code
// stands twice in the table, which makes the first hit the only one; a code used again would hide
// the later entry. The whole table is searched, so F codes are found here although ItemEntries
// leaves them out. With 76 short codes, a plain walk does without an index.
const CatalogueEntry* EntryOfCode(std::string_view code) {
  for (const CatalogueEntry& e : kEntries) {
    // `e` is a reference into the table, so its address stays valid after the return. Were the
    // loop to take its entries by value, this would be the address of a local copy that is gone by
    // then.
    if (e.code == code) return &e;
  }
  return nullptr;
}

// Each kind has one fixed word in small letters. The views are of string literals, so they need no
// owner and may be kept. Code that writes or compares these words depends on their exact spelling,
// such as the hyphen in "syntax-error".
std::string_view WorkKindName(WorkKind kind) {
  // There is no default case, so a compiler that warns of enumerators left out of a switch, as GCC
  // and Clang do with -Wswitch, points here when WorkKind gets a new one.
  switch (kind) {
    case WorkKind::SyntaxError:
      return "syntax-error";
    case WorkKind::Warning:
      return "warning";
    case WorkKind::Action:
      return "action";
    case WorkKind::Information:
      return "information";
    case WorkKind::Copied:
      return "copied";
    case WorkKind::Applied:
      return "applied";
  }
  // Reached only by a value that is none of the cases above, such as one made by a cast. Without a
  // return here, such a value would run off the end of a function that must return something,
  // which is undefined behaviour.
  return "";
}
