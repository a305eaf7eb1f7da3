/*
 * Checks the console's two pure text builders, so neither a terminal nor a stream is needed: the
 * filter for control characters, tried at the edges of its ranges, and the progress row, which
 * puts the command name through that filter.
 */
#include "platform/console.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(ScreenSafeTextTest, ControlCharactersShownAsDots) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"plain text", "plain text"},
      {"\x1b[2J", ".[2J"},                          // an escape sequence
      {"two\nrows\r", "two.rows."},                 // line ends
      {std::string("a\0b", 3), "a.b"},
      {"\x1f \x7e\x7f", ". ~."},                    // 31, 32, 126, 127
      {"\x80\x9b\x9f", "..."},                      // 128, the one-byte CSI, 159
      {"\xa0\xe9\xff", "\xa0\xe9\xff"},             // 160 and above are kept
  };
  for (const auto& [text, shown] : cases) EXPECT_EQ(shown, ScreenSafeText(text)) << "text [" << text << "]";
}

TEST(ProgressRowTest, ItemsAtTheirColumnsWithTheNameMadeSafe) {
  ProgressRow row;
  row.has_line = true;
  row.line_no = 7;
  row.has_name = true;
  // The literal is split because a hex escape takes in every hex digit that follows, here the B
  // and the C.
  row.name = "A\x1b" "B\x9b" "C\x7f\xe9";
  row.has_count = true;
  row.count = 12;
  // The first item ends at column 22, so ten blanks lead to column 33.
  std::string want = "=== Processing line 7 " + std::string(10, ' ') + "A.B.C.\xe9" + std::string(15, ' ') +
                     " 12 lines written.";
  EXPECT_EQ(want, row.Render());
}

}  // namespace
