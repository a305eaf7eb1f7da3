#include "values/joined_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Joined on the stack up to its room and on the heap beyond, the text is
// the parts in their order, whatever their lengths, empty ones included.
TEST(JoinedTextTest, JoinsThePartsInOrderOnEitherSideOfItsRoom) {
  for (std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{17}, JoinedText::kRoom - 3,
                        JoinedText::kRoom - 2, JoinedText::kRoom - 1, JoinedText::kRoom, 3 * JoinedText::kRoom}) {
    const std::string middle(n, 'm');
    const JoinedText joined{"(", "", middle, ")"};
    EXPECT_EQ("(" + middle + ")", std::string(joined.view())) << "middle of " << n;
  }
  const JoinedText none{};
  EXPECT_TRUE(none.view().empty());
}

}  // namespace
