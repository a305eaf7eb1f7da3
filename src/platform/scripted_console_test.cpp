#include "platform/scripted_console.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Writing at an earlier row changes that row of the transcript in place,
// padded with blanks where the row is shorter; the current row and any row
// after it are written on the current row, as on the terminal.
TEST(ScriptedConsoleTest, WriteAtEarlierCurrentAndLaterRows) {
  struct Case {
    int row, column;
    std::string want;
  };
  const std::vector<Case> cases = {
      {1, 2, "aXY\nde\nf\nnow\n"},
      {1, 6, "abc  XY\nde\nf\nnow\n"},
      {2, 3, "abc\ndeXY\nf\nnow\n"},
      {3, 1, "abc\nde\nXY\nnow\n"},
      {4, 5, "abc\nde\nf\nnow XY\n"},
      {9, 2, "abc\nde\nf\nnXY\n"},
  };
  for (const Case& c : cases) {
    ScriptedConsole console;
    for (const char* text : {"abc", "de", "f"}) {
      console.Write(text);
      console.NewLine();
    }
    console.Write("now");
    ASSERT_EQ(4, console.CurrentRow());
    console.WriteAt(c.row, c.column, "XY");
    console.NewLine();
    EXPECT_EQ(c.want, console.Transcript()) << "row " << c.row << ", column " << c.column;
  }
}

}  // namespace
