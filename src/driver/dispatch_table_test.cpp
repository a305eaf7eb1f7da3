#include "driver/dispatch_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "core/vocabulary.h"

namespace {

// The lookup as the command table defines it: the first entry, in table
// order, that the line begins with.
int FirstEntryTheLineBeginsWith(std::string_view line) {
  for (int i = 1; i <= kCommandCount; ++i) {
    if (line.starts_with(kCommandNames[i])) return i;
  }
  return kUnknownCommand;
}

// The command field after the name holds only blanks: columns up to 15, or
// to the end of a shorter line.
bool OnlyBlanksAfterTheName(std::string_view line, int index) {
  const std::string_view after = line.substr(0, 15).substr(kCommandNames[index].size());
  return after.find_first_not_of(' ') == std::string_view::npos;
}

// The lookups read 16 bytes from the line on: a line with room for them.
int LookUp(const std::string& line) {
  std::string room = line;
  room.reserve(32);
  return FirstCommandMatching(room.data(), room.size());
}

bool FieldIsClean(const std::string& line, int index) {
  std::string room = line;
  room.reserve(32);
  return CommandFieldIsClean(room.data(), room.size(), index);
}

// Every name alone, followed by blanks and a specification, cut short,
// glued to more letters, in small letters or with its first four bytes
// shared; and lines that begin with no name.
TEST(CommandLookupTest, FindsTheFirstEntryTheLineBeginsWith) {
  std::vector<std::string> lines = {"", "I", "IF", "IFFY", "IF (A EQ 1) B = 2", "IG", "if", "FREQUENCIES    AGE",
                                    "SAVE", "SAVE F", "SAVE FILE", "SAVE ARCHIVE   X", "SAVE ARCHIV", "INPUT M",
                                    "INPUT MEDIUM   CARD", "INPUT FORMAT   FIXED", "VAR", "VAR L", "*COMPUTE",
                                    " COMPUTE", std::string("COMP\0TE", 7), "\xff\xff\xff\xff"};
  for (std::string_view name : kCommandNames) {
    if (name.empty()) continue;
    const std::string n(name);
    lines.push_back(n);
    lines.push_back(n + std::string(15 - n.size(), ' ') + "X = A + B");
    lines.push_back(n + "X");
    lines.push_back(n + std::string(14 - std::min<std::size_t>(n.size(), 14), ' ') + "X");
    lines.push_back(n + "  ");
    lines.push_back(n.substr(0, n.size() - 1));
    std::string small = n;
    for (char& c : small) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    lines.push_back(small);
  }
  for (const std::string& line : lines) {
    const int index = FirstEntryTheLineBeginsWith(line);
    EXPECT_EQ(index, LookUp(line)) << "line [" << line << "]";
    if (index != kUnknownCommand) {
      EXPECT_EQ(OnlyBlanksAfterTheName(line, index), FieldIsClean(line, index)) << "line [" << line << "]";
    }
  }
}

}  // namespace
