/*
 * Pins the exact text of a diagnostic line in the GNU and GitHub forms, and the escaping the
 * GitHub form needs. Tables of items go through Line, which hands back what AppendDiagnosticLine
 * adds to an empty string, so the comparison covers the closing line feed too. The escape
 * functions are checked alone first, then within a finished line.
 */
#include "batch/diagnostics.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Line(DiagnosticsForm form, std::string_view setup, const WorkItem& item) {
  std::string out;
  AppendDiagnosticLine(out, form, setup, item);
  return out;
}

TEST(Diagnostics, GnuLinesNameTheSetupTheLineWhereThereIsOneTheKindAndTheCode) {
  const struct {
    WorkItem item;
    const char* line;
  } cases[] = {
      {{WorkKind::SyntaxError, "E03", 12, 30, " *** continuation line w/o command ***"},
       "arch/a.sps:12: syntax-error: E03  *** continuation line w/o command ***\n"},
      {{WorkKind::Action, "A01", 3, 4, "Include appropriate FILE HANDLE line"},
       "arch/a.sps:3: action: A01 Include appropriate FILE HANDLE line\n"},
      {{WorkKind::Warning, "W08", 0, 0, "the setup has no line at all"},
       "arch/a.sps: warning: W08 the setup has no line at all\n"},
      {{WorkKind::Copied, "C01", 7, 0, "FREQUENCIES copied unchanged"},
       "arch/a.sps:7: copied: C01 FREQUENCIES copied unchanged\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.line, Line(DiagnosticsForm::Gnu, "arch/a.sps", c.item)) << c.line;
}

TEST(Diagnostics, GithubAnnotationsTakeTheirCommandFromTheKindAndLeaveOutAMissingLine) {
  const struct {
    WorkKind kind;
    std::int64_t line;
    const char* annotation;
  } cases[] = {
      {WorkKind::SyntaxError, 5, "::error file=a.sps,line=5,title=X1::text\n"},
      {WorkKind::Warning, 5, "::warning file=a.sps,line=5,title=X1::text\n"},
      {WorkKind::Action, 5, "::warning file=a.sps,line=5,title=X1::text\n"},
      {WorkKind::Information, 5, "::notice file=a.sps,line=5,title=X1::text\n"},
      {WorkKind::Copied, 5, "::notice file=a.sps,line=5,title=X1::text\n"},
      {WorkKind::Warning, 0, "::warning file=a.sps,title=X1::text\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.annotation, Line(DiagnosticsForm::Github, "a.sps", {c.kind, "X1", c.line, 9, "text"})) << c.annotation;
  }
}

TEST(Diagnostics, GithubEscapesPropertiesAndMessagesSoThatNoTextEndsTheCommand) {
  // "%0A" as plain text must become "%250A", or it would be read back as a line feed; a real line
  // feed becomes "%0A", its "%" not escaped again.
  const struct {
    const char* text;
    const char* property;
    const char* message;
  } cases[] = {
      {"plain", "plain", "plain"},
      {"50%", "50%25", "50%25"},
      {"%0A", "%250A", "%250A"},
      {"a\nb\r", "a%0Ab%0D", "a%0Ab%0D"},
      {"x::y", "x%3A%3Ay", "x::y"},
      {"a,line=9", "a%2Cline=9", "a,line=9"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.property, GithubProperty(c.text)) << c.text;
    EXPECT_EQ(c.message, GithubMessage(c.text)) << c.text;
  }
  // Through the whole line: a setup name with a comma and a colon cannot
  // add a property, a text with "::" stays the message.
  EXPECT_EQ("::error file=dir%2Cline=1/a%3Ab.sps,line=2,title=E01::50%25 :: done\n",
            Line(DiagnosticsForm::Github, "dir,line=1/a:b.sps", {WorkKind::SyntaxError, "E01", 2, 0, "50% :: done"}));
}

}  // namespace
