/*
 * Checks NameText from two sides. A table pairs inputs with their exact texts, covering kept
 * characters, control characters and malformed UTF-8; a second test collects the texts of
 * look-alike names in a set to show that no two coincide.
 */
#include "platform/name_text.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

namespace {

TEST(NameText, ValidUtf8IsKeptAndEveryOtherByteEscaped) {
  // Some literals are split, as before the "a" after \x82, because a hex escape takes in every hex
  // digit that follows it. The case with a zero byte passes its length, 3, since a string made
  // from the bare literal would end at the zero.
  const std::pair<std::string, std::string> cases[] = {
      {"dept/survey.sps", "dept/survey.sps"},
      {"", ""},
      {"\xe2\x82\xac" "uro-\xe6\x97\xa5\xe6\x9c\xac.sps", "\xe2\x82\xac" "uro-\xe6\x97\xa5\xe6\x9c\xac.sps"},
      {"\xc3\xbf.sps", "\xc3\xbf.sps"},                       // U+00FF
      {"\xff.sps", "\\xFF.sps"},                              // the byte 0xFF
      {"\xe9t\xe9", "\\xE9t\\xE9"},                           // Latin-1
      {"a\\b", "a\\\\b"},                                     // a backslash
      {"\\xFF.sps", "\\\\xFF.sps"},                           // the text \xFF
      {"a\nb\tc\x1b[2J\x7f", "a\\x0Ab\\x09c\\x1B[2J\\x7F"},   // C0 and DEL
      {std::string("a\0b", 3), "a\\x00b"},
      {"\xc2\x80\xc2\x9b\xc2\x9f\xc2\xa0", "\\xC2\\x80\\xC2\\x9B\\xC2\\x9F\xc2\xa0"},  // C1, then U+00A0
      {"\x80\x9b", "\\x80\\x9B"},                             // continuation bytes alone
      {"\xe2\x82", "\\xE2\\x82"},                             // cut short at the end
      {"\xe2\x82" "a", "\\xE2\\x82" "a"},                     // cut short by ASCII
      {"\xc0\xaf", "\\xC0\\xAF"},                             // an overlong '/'
      {"\xed\xa0\x80", "\\xED\\xA0\\x80"},                    // a surrogate
      {"\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},           // above U+10FFFF
      {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},               // U+1F600
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(text, NameText(bytes)) << "bytes [" << bytes << "]";
}

TEST(NameText, DistinctNamesGiveDistinctTexts) {
  // The single byte 0xFF gives the text \xFF, while the four characters \xFF give \\xFF, because
  // their backslash is doubled.
  const std::string names[] = {"\xc3\xbf", "\xff", "\\xFF", "\\\\xFF", "\\", "\\\\", "\\x5C",
                               "\xc2\x80", "\\xC2\\x80", "\x80", "a\n", "a\\x0A", "\xe2\x82", "\xe2\x82\xac"};
  std::set<std::string> texts;
  for (const std::string& name : names) EXPECT_TRUE(texts.insert(NameText(name)).second) << name;
}

}  // namespace
