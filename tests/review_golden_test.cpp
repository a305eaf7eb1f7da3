// The review pages of two setups, one with every kind of item and one with
// a VARIABLE LIST kept for its INPUT FORMAT, as tests/review/expected holds
// them, byte for byte.
#include <string>

#include "batch_fixture.h"

namespace batch_testing {
namespace {

TEST_F(BatchTest, TheReviewPagesOfTwoSetupsAreTheExpectedOnes) {
  const fs::path source(KORVANEL_SOURCE_DIR);
  fs::create_directories(dir_ / "t");
  fs::copy_file(source / "tests/items/every_code.sps", dir_ / "t/a_every_code.sps");
  fs::copy_file(source / "tests/golden/files_varlist_fixed/setup.sps", dir_ / "t/b_varlist.sps");
  ASSERT_EQ(1, Run({"-n", "t", "--review=pages"})) << Err();
  for (const char* page : {"index.html", "s00000001.html", "s00000002.html"}) {
    EXPECT_EQ(ReadAll(source / "tests/review/expected" / page), ReadAll(dir_ / "pages" / page)) << page;
  }
}

}  // namespace
}  // namespace batch_testing
