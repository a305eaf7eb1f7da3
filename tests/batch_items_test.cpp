// The items the worklist gives beyond what the output holds, and the card
// each names, through the program.
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "batch_fixture.h"

namespace batch_testing {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// Each test here plants setups with Make and reads the items back through ItemRows. Out() and
// Err() keep the streams of the latest run only.
class ItemsTest : public BatchTest {
 protected:
  // The worklist's rows of a run over `setups`, the header left out, each
  // row without its setup and output.
  Rows ItemRows(const std::vector<std::string>& setups) {
    std::vector<std::string> args = {"--worklist=w.csv"};
    args.insert(args.end(), setups.begin(), setups.end());
    const int status = Run(args);
    // Status 1 is what setups with syntax errors give, so both count as a finished run; 2 does
    // not.
    EXPECT_TRUE(status == 0 || status == 1) << Err();
    Rows rows;
    for (const auto& row : CsvRows(ReadAll(dir_ / "w.csv"))) {
      if (row[0] == "setup") continue;
      // Rows have seven fields, so what stays is input line, output line, kind, code and text, at
      // indexes 0 to 4.
      rows.push_back(std::vector<std::string>(row.begin() + 2, row.end()));
    }
    return rows;
  }
};

TEST_F(ItemsTest, TextPastTheCardIsAWarningAlsoInInlineDataButNotTheSequenceField) {
  const std::string pad80 = "RUN NAME       WIDE" + std::string(61, ' ');
  // The first card is 19 + 61 = 80 columns, so the 16 characters added here fill columns 81-96;
  // the item quotes them without their leading blanks. The card of 100 blanks gives no item, as
  // only blanks lie past column 80.
  Make("wide.sps", pad80 + "    WAVE2 WEIGHT\n" +
                       "INPUT MEDIUM   CARD\n"
                       "READ INPUT DATA\n" +
                       std::string(80, '1') + "2345\n" +
                       std::string(100, ' ') + "\n" +
                       "END INPUT DATA\n");
  // Text is padded to column 72, so the eight digits fill columns 73-80. On the third line "
  // EXTRA" then takes columns 81-86, and only that is reported.
  Make("numbered.sps", "NUMBERED\n"
                       "RUN NAME       CARDS" + std::string(52, ' ') + "00000020\n" +
                       "TASK NAME      T" + std::string(56, ' ') + "00000030 EXTRA\n");
  EXPECT_EQ((Rows{{"1", "", "warning", "W07", "columns 81-96 dropped: 'WAVE2 WEIGHT'"},
                  {"2", "5", "information", "I06",
                   "INPUT MEDIUM is obsolete in SPSSX; however, its (CARD) specification will be used to interpret a "
                   "subsequent READ INPUT DATA correctly"},
                  {"3", "8", "information", "I09", "delete eventual FILE= specification from DATA LIST"},
                  {"4", "", "warning", "W07", "columns 81-84 dropped: '2345'"}}),
            ItemRows({"wide.sps"}));
  EXPECT_EQ((Rows{{"3", "", "warning", "W07", "columns 81-86 dropped: 'EXTRA'"}}), ItemRows({"numbered.sps"}));
}

TEST_F(ItemsTest, AnInputThatIsHardlyASetupIsAWarningOncePerSetup) {
  Make("empty.sps", "");
  // The length keeps the NULs, at which a plain C string would end. It is 14 of the literal's 15
  // bytes: the last line feed stays out, so RUN NAME shares the second line with three NULs and
  // the count is 2.
  Make("binary.sps", std::string("\x7f" "ELF\x02\x01\x01\0\0\0\n\0\0\0\n", 14) + "RUN NAME       X\n");
  EXPECT_EQ((Rows{{"", "", "warning", "W08", "the setup has no line at all"}}), ItemRows({"empty.sps"}));
  // This reads the screen of the run inside ItemRows, so it has to come before the next call.
  EXPECT_NE(std::string::npos, Out().find("empty.sps -> EMPTY.SPX: 0 lines read, 3 written, 1 warning\n"))
      << "the screen tells of it too: " << Out();
  const Rows rows = ItemRows({"binary.sps"});
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ((std::vector<std::string>{"1", "", "warning", "W09",
                                      "2 lines hold bytes that no card holds (NUL or control characters): is it a "
                                      "setup?"}),
            rows.back());
}

TEST_F(ItemsTest, AConstructLeftOpenNamesItsOwnCardNotTheLineThatClosedIt) {
  Make("open.sps",
       "SELECT IF      (A EQ 'X)\n"
       "               OR B EQ 2\n"
       "FREQUENCIES    GENERAL=A\n"
       "               STATISTICS=ALL\n");
  const Rows rows = ItemRows({"open.sps"});
  ASSERT_EQ(2u, rows.size());
  EXPECT_EQ("1", rows[0][0]) << "the SELECT IF, not the FREQUENCIES that closed it";
  EXPECT_EQ("syntax-error", rows[0][2]);
  EXPECT_EQ("E14", rows[0][3]);
  // The output line is compared with itself here; the lookup in the output below is what checks
  // it.
  EXPECT_EQ((std::vector<std::string>{"3", rows[1][1], "copied", "C01",
                                      "FREQUENCIES copied unchanged; check it against SPSS-X syntax"}),
            rows[1]);
  const std::vector<std::string> output = Lines(ReadAll(dir_ / "OPEN.SPX"));
  // Output lines count from 1 and the vector from 0, hence the minus one.
  EXPECT_EQ("FREQUENCIES    GENERAL=A", output.at(std::stoul(rows[1][1]) - 1)) << "where the copy begins";
}

// The lists write a name by the name rule; a SARIF location is a URI,
// which holds the name's own bytes.
TEST_F(ItemsTest, ASarifLocationNamesTheSetupByItsOwnBytes) {
  Make(std::string("a\\b\xff.sps"), "FREQUENCIES    GENERAL=A\n");
  ASSERT_EQ(0, Run({"--sarif=s.sarif", "--worklist=w.csv", std::string("a\\b\xff.sps")})) << Err();
  const auto log = nlohmann::json::parse(ReadAll(dir_ / "s.sarif"));
  const auto& result = log["runs"][0]["results"][0];
  EXPECT_EQ("a%5Cb%FF.sps", result["locations"][0]["physicalLocation"]["artifactLocation"]["uri"]);
  EXPECT_EQ("A%5CB%FF.SPX", result["relatedLocations"][0]["physicalLocation"]["artifactLocation"]["uri"]);
  // Row 0 is the header. The worklist doubles the backslash and writes the byte as \xFF, where the
  // URI has %5C and %FF.
  EXPECT_EQ("a\\\\b\\xFF.sps", CsvRows(ReadAll(dir_ / "w.csv"))[1][0]);
}

}  // namespace
}  // namespace batch_testing
