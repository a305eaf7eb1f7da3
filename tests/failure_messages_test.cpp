// A failure as the batch's lines show it: named as it is, without the frame
// the dialogue shows it in.
#include "batch_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace batch_testing;

TEST_F(BatchTest, FailuresOnTheBatchsLinesCarryNoFrame) {
  Make("a.sps");
  Make("p.sps");
  const struct {
    std::vector<std::string> args;
    std::string line;
  } cases[] = {
      {{"--report", "none/r.json", "a.sps"}, "korvanel: cannot create report none/r.json: No such file or directory"},
      {{"--worklist", "none/w.csv", "a.sps"},
       "korvanel: cannot create worklist none/w.csv: No such file or directory"},
      {{"-O", "p.sps", "a.sps"}, "a.sps: failed: cannot create output file p.sps/A.SPX: Not a directory"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(2, Run(c.args)) << c.args[0];
    EXPECT_NE(std::string::npos, Err().find(c.line + "\n")) << c.args[0] << ": " << Err();
  }
}

}  // namespace
