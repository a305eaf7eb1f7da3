/*
 * Runs a table of item texts through EntryFor and compares the code of the entry found with the
 * one expected. Each case gives a kind and a whole first line, frame or prefix included, and one
 * loop treats them alike, so a further message needs only a further row. Lines that must find no
 * entry carry a null code.
 */
#include "batch/item_catalogue.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Messages whose beginnings are alike, or which are built of pieces, each
// find their own code.
TEST(ItemCatalogue, EachMessageFindsTheEntryOfTheLongestBeginningOfItsKind) {
  struct Case {
    WorkKind kind;
    std::string line;
    const char* code;  // nullptr: none
  };
  // Three syntax errors share the beginning " *** illegal character, " and part only after it,
  // into E29, E30 and E32. The text of the E38 line, its frame aside, stands whole inside the E37
  // line, so a search anywhere in the line could confuse the two.
  const Case cases[] = {
      {WorkKind::SyntaxError, " *** variable name LONGERTHAN8 too long ***", "E07"},
      {WorkKind::SyntaxError, " *** illegal or no variable name, line 7, position 16 ***", "E06"},
      {WorkKind::SyntaxError, " *** illegal character, ['(' or] '/' expected ***", "E29"},
      {WorkKind::SyntaxError, " *** illegal character, '/' expected ***", "E30"},
      {WorkKind::SyntaxError, " *** illegal character, '(' or '/' expected ***", "E32"},
      {WorkKind::SyntaxError, " *** illegal character 'X' after initial variable name(s), '(' expected ***", "E25"},
      {WorkKind::SyntaxError, " *** 'COMPRESSED' or file name or '[/]FILE=' expected, '=' found ***", "E37"},
      {WorkKind::SyntaxError, " *** file name or '[/]FILE=' expected, '=' found ***", "E38"},
      {WorkKind::SyntaxError, " *** reserved word BY illegally specified ***", "E39"},
      {WorkKind::SyntaxError, " *** specified INPUT FORMAT BINARY2 not supported by SPSSX ***", "E34"},
      {WorkKind::SyntaxError, " *** no continuation line(s) permitted for RUN NAME ***", "E04"},
      {WorkKind::SyntaxError, " *** continuation line w/o command *** NOT HANDLED", "E03"},
      {WorkKind::SyntaxError, " *** something the program never writes ***", nullptr},
      {WorkKind::Warning, "%$#@!&? KORVANEL !!! The previously specified VARLIST will be lost/ignored!!!", "W01"},
      {WorkKind::Warning, "%$#@!&? KORVANEL !! The previously specified DELETE VARS will be lost/ignored!!", "W03"},
      {WorkKind::Information, "begin data /* KORVANEL ::: delete eventual FILE= specification from DATA LIST", "I09"},
      {WorkKind::Information, "comment KORVANEL ::: include STOP. in /DROP=list with eventual SAVE :::", "I01"},
      {WorkKind::Action, "comment KORVANEL : Specify MISSING VALUES for concerning variables to 9", "A02"},
      // The kind is part of the match.
      {WorkKind::Warning, "comment KORVANEL !!! Include appropriate FILE HANDLE line before next line!!!", nullptr},
      {WorkKind::Information, "", nullptr},
  };
  for (const Case& c : cases) {
    const CatalogueEntry* e = EntryFor(c.kind, c.line);
    if (c.code == nullptr) {
      EXPECT_EQ(nullptr, e) << c.line;
    } else {
      // A missing entry ends the test here, before the next line reads through the pointer; the
      // cases after it are then not run.
      ASSERT_NE(nullptr, e) << c.line;
      // One side is a string_view, so the characters are compared, not the pointers.
      EXPECT_EQ(c.code, e->code) << c.line;
    }
  }
}

}  // namespace
