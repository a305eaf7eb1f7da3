/*
 * Checks how handles get into the map, from CSV text and one by one, by the maps and fault
 * messages that come out. The first two tests run tables of cases through AddHandleRows. The third
 * makes several AddHandle calls on one map, where each outcome depends on the calls before it, and
 * then has ReadHandleFiles fail on a path that cannot be opened.
 */
#include "batch/handle_files.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(HandleFiles, RowsOfTheCsvNameEachHandlesFileByItsNameInCapitals) {
  struct Case {
    const char* what;
    std::string text;
    HandleFiles want;
  };
  const Case cases[] = {
      {"a header, LF and CR LF, a blank line", "handle,file\nhouse,house.dat\r\n\nSURV,/data/surv 1989.sav\n",
       {{"HOUSE", "house.dat"}, {"SURV", "/data/surv 1989.sav"}}},
      {"quoted fields with a comma and a doubled quote", "\"A\",\"x,y.dat\"\nB,\"say \"\"hi\"\".dat\"",
       {{"A", "x,y.dat"}, {"B", "say \"hi\".dat"}}},
      {"the header only on the first line; a handle named FILE", "X,x.dat\nHANDLE,FILE\n",
       {{"X", "x.dat"}, {"HANDLE", "FILE"}}},
      {"the same handle twice with the same file", "A,a.dat\na,a.dat\n", {{"A", "a.dat"}}},
      {"an apostrophe in a file name", "A,o'brien.dat\n", {{"A", "o'brien.dat"}}},
      {"a byte order mark before the header", "\xEF\xBB\xBFhandle,file\nA,a.dat\n", {{"A", "a.dat"}}},
      {"blanks around fields, also quoted ones, but not inside quotes",
       " A , a.dat \nB, \" b.dat \" \nC,my data.dat\n",
       {{"A", "a.dat"}, {"B", " b.dat "}, {"C", "my data.dat"}}},
      {"nothing", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh map for each case: handle A comes back in several of them with another file, which a
    // shared map would refuse.
    HandleFiles files;
    EXPECT_EQ("", AddHandleRows(c.text, "h.csv", files));
    EXPECT_EQ(c.want, files);
  }
}

TEST(HandleFiles, AFaultyRowIsToldWithItsLine) {
  struct Case {
    std::string text, fault;
  };
  const Case cases[] = {
      {"A,a.dat\nlonely\n", "h.csv:2: a row needs two fields, handle and file (it has 1)"},
      {"A,a.dat,extra\n", "h.csv:1: a row needs two fields, handle and file (it has 3)"},
      {"A,a.dat\n\"B,b.dat\n", "h.csv:2: a quoted field is not closed"},
      {"A,\"a\".dat\n", "h.csv:1: text after a quoted field"},
      {"A B,a.dat\n", "h.csv:1: invalid handle name 'A B'"},
      {",a.dat\n", "h.csv:1: a handle needs a name"},
      {"A,\n", "h.csv:1: handle A needs a file name"},
      {"A,a\tb.dat\n", "h.csv:1: the file of handle A holds a control character"},
      {"A,a.dat\rB,b.dat\n", "h.csv:1: a row needs two fields, handle and file (it has 3)"},
      {"A,a.dat\na,b.dat\n", "h.csv:2: handle a is given two files"},
      {"A," + std::string(68, 'x') + "\nB," + std::string(67, 'x') + "'\n",
       "h.csv:2: the file of handle B is longer than a file handle line holds (68 bytes, each apostrophe counted "
       "twice)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    HandleFiles files;
    EXPECT_EQ(c.fault, AddHandleRows(c.text, "h.csv", files));
  }
}

TEST(HandleFiles, OneGivenOnTheCommandLineMeetsTheSameChecks) {
  HandleFiles files;
  EXPECT_EQ("", AddHandle("House", "house.dat", files));
  EXPECT_EQ("handle HOUSE is given two files", AddHandle("HOUSE", "other.dat", files));
  EXPECT_EQ("", AddHandle("house", "house.dat", files));
  // The refused second file has left the first one in place.
  EXPECT_EQ((HandleFiles{{"HOUSE", "house.dat"}}), files);
  EXPECT_NE("", AddHandle("H-1", "x", files));
  // The length 3 keeps the NUL in the string; without it the text would end at "a", a valid file
  // name.
  EXPECT_NE("", AddHandle("H", std::string("a\0b", 3), files));
  HandleFiles none;
  EXPECT_EQ("cannot open handles file /nonexistent/h.csv: No such file or directory",
            ReadHandleFiles("/nonexistent/h.csv", none));
}

}  // namespace
