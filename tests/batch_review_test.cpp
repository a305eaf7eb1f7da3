// The review pages through the program: where they go, what is refused,
// how they are put in place and linked.
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "batch_fixture.h"

namespace batch_testing {
namespace {

// The files of `dir`, by name.
std::set<std::string> Names(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

// The targets of the links of a page that say what they link to.
std::string Link(const std::string& page, const std::string& rel) {
  std::smatch m;
  const std::regex link("<a[^>]*rel=\"" + rel + "\"[^>]*href=\"([^\"]*)\"|<a[^>]*href=\"([^\"]*)\"[^>]*rel=\"" + rel + "\"");
  if (!std::regex_search(page, m, link)) return "(none)";
  return m[1].matched ? m[1].str() : m[2].str();
}

TEST_F(BatchTest, AReviewDirectoryInsideTheSetupsOrAtASetupOrAnOutputIsAUsageError) {
  Make("arch/a.sps", kSurvey);
  Make("b.sps", kSurvey);
  Make("inside/x.sps", kSurvey);
  // What a page or the index would take the place of.
  const std::vector<std::string> cases[] = {
      {"--review=inside", "inside/x.sps"},
      {"--review=pages", "--output=pages/index.html", "b.sps"},
      {"--review=pages", "--worklist=pages/s00000001.html", "b.sps"},
      {"--review=pages", "--report=./pages/../pages/r.json", "b.sps"},
      {"--review=pages", "--sarif=pages", "b.sps"},
      {"--review=arch", "arch"},
      {"--review=arch/pages", "arch"},
      {"--review=b.sps", "b.sps"},
      {"--review=B.SPX", "--existing=overwrite", "b.sps"},
      {"--review=pages", "-"},
      {"--review=", "b.sps"},
  };
  for (const auto& args : cases) {
    EXPECT_EQ(2, Run(args)) << args[0];
    const std::vector<std::string> err = Lines(Err());
    ASSERT_EQ(2u, err.size()) << args[0] << ": " << Err();
    EXPECT_NE(std::string::npos, err[0].find("--review")) << err[0];
    EXPECT_EQ("Try 'korvanel --help'.", err[1]);
    EXPECT_FALSE(fs::exists(dir_ / "arch/pages")) << args[0];
    EXPECT_FALSE(fs::exists(dir_ / "pages")) << args[0];
    EXPECT_FALSE(fs::exists(dir_ / "B.SPX")) << args[0];
    EXPECT_EQ(kSurvey, ReadAll(dir_ / "inside/x.sps"));
  }
}

// One page for each setup converted, the index, nothing else; each page's
// links go to the setups before and after it that have items, and there is
// none where there is no such setup.
TEST_F(BatchTest, ReviewPagesArePutInPlaceAndLinkTheSetupsWithItemsInOrder) {
  Make("t/1.sps", kSurvey);                       // items
  Make("t/2.sps", "RUN NAME       CLEAN\n");      // none
  Make("t/3.sps", kSurvey);                       // items
  Make("t/4.sps", "RUN NAME       CLEAN\n");      // none
  ASSERT_EQ(0, Run({"-O", "out", "--review=made/pages", "t"})) << Err();
  EXPECT_EQ((std::set<std::string>{"index.html", "s00000001.html", "s00000002.html", "s00000003.html",
                                   "s00000004.html"}),
            Names(dir_ / "made/pages"))
      << "no temporary is left";
  const auto page = [&](int i) { return ReadAll(dir_ / "made/pages" / ("s0000000" + std::to_string(i) + ".html")); };
  const std::pair<std::string, std::string> links[] = {
      {"(none)", "s00000003.html"},
      {"s00000001.html", "s00000003.html"},
      {"s00000001.html", "(none)"},
      {"s00000003.html", "(none)"},
  };
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(links[i - 1].first, Link(page(i), "prev")) << i;
    EXPECT_EQ(links[i - 1].second, Link(page(i), "next")) << i;
  }
  const std::string index = ReadAll(dir_ / "made/pages/index.html");
  for (int i = 1; i <= 4; ++i) {
    EXPECT_NE(std::string::npos, index.find("href=\"s0000000" + std::to_string(i) + ".html\"")) << i;
  }
}

// A check writes the pages and no output; a setup skipped has no page (its
// output is the one on disk), and no page of an earlier run stays in its
// place.
TEST_F(BatchTest, ACheckWritesThePagesAndNoOutput) {
  Make("t/a.sps", kSurvey);
  ASSERT_EQ(0, Run({"-n", "-O", "out", "--review=pages", "t"})) << Err();
  EXPECT_FALSE(fs::exists(dir_ / "out"));
  const std::string page = ReadAll(dir_ / "pages/s00000001.html");
  EXPECT_NE(std::string::npos, page.find("file handle")) << "the output's lines are on the page";
  EXPECT_NE(std::string::npos, page.find("VARIABLE LIST")) << "and the setup's";
  ASSERT_EQ(0, Run({"-O", "out", "t"})) << Err();
  ASSERT_EQ(0, Run({"--existing=skip", "-O", "out", "--review=pages", "t"})) << Err();
  EXPECT_FALSE(fs::exists(dir_ / "pages/s00000001.html"));
  EXPECT_NE(std::string::npos, ReadAll(dir_ / "pages/index.html").find("t/a.sps"));
}

}  // namespace
}  // namespace batch_testing
