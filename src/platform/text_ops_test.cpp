#include "platform/text_ops.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Letters(std::size_t n, char first) {
  std::string text;
  for (std::size_t i = 0; i < n; ++i) text += static_cast<char>(first + i % 26);
  return text;
}

// Every length a token or piece may have, into texts with room to spare and
// without, from outside the text and from inside it (the rare case where a
// text is set or extended from a part of itself, also when it must grow).
TEST(TextOpsTest, SetAndAppendAgreeWithTheStringLibrary) {
  for (std::size_t had = 0; had <= 40; ++had) {
    for (std::size_t n = 0; n <= 40; ++n) {
      for (bool roomy : {false, true}) {
        auto start = [&] {
          std::string text = Letters(had, 'a');
          if (roomy) {
            text.reserve(200);
          } else {
            text.shrink_to_fit();
          }
          return text;
        };
        const std::string outside = Letters(n, 'A');

        std::string to = start();
        SetText(to, outside);
        EXPECT_EQ(outside, to) << had << " " << n;

        to = start();
        AppendText(to, outside);
        EXPECT_EQ(Letters(had, 'a') + outside, to) << had << " " << n;

        to = start();
        AppendBlankAndText(to, outside);
        EXPECT_EQ(Letters(had, 'a') + " " + outside, to) << had << " " << n;

        if (n > had) continue;
        for (std::size_t at : {std::size_t{0}, had - n}) {
          const std::string part = Letters(had, 'a').substr(at, n);
          to = start();
          SetText(to, std::string_view(to).substr(at, n));
          EXPECT_EQ(part, to) << "inside " << had << " " << n << " at " << at;

          to = start();
          AppendText(to, std::string_view(to).substr(at, n));
          EXPECT_EQ(Letters(had, 'a') + part, to) << "inside " << had << " " << n << " at " << at;

          to = start();
          AppendBlankAndText(to, std::string_view(to).substr(at, n));
          EXPECT_EQ(Letters(had, 'a') + " " + part, to) << "inside " << had << " " << n << " at " << at;
        }
      }
    }
  }
}

}  // namespace
