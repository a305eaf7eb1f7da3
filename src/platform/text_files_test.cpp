#include "platform/text_files.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/fatal_error.h"

namespace {

// `room`: the capacity the line is given first (the line loop reads into a
// line with room for a whole card and more).
std::vector<std::string> ReadLines(const std::string& bytes, std::size_t keep = 80, std::size_t room = 0) {
  std::string path = (::testing::TempDir() + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + "text_files_test.in");
  {
    std::ofstream f(path, std::ios::binary);
    f << bytes;
  }
  LineReader in;
  EXPECT_TRUE(in.Open(path));
  std::vector<std::string> lines;
  std::string line;
  line.reserve(room);
  while (in.ReadLine(line, keep)) lines.push_back(line);
  return lines;
}

using Lines = std::vector<std::string>;

TEST(LineReaderTest, SplitsDosAndUnixLines) {
  struct Case {
    std::string bytes;
    Lines lines;
  };
  const std::vector<Case> cases = {
      {"", {}},
      {"A\nB\n", {"A", "B"}},
      {"A\r\nB\r\n", {"A", "B"}},
      {"A\nB", {"A", "B"}},                    // last line without a line end
      {"\n\n", {"", ""}},
      {"A\rB\n", {"A\rB"}},                    // a CR not before the LF stays
      {"A\r", {"A\r"}},
      {"A\nB\x1a" "C\nD\n", {"A", "B"}},       // Ctrl-Z ends the input
      {"A\n\x1a", {"A"}},
      {"\x1a" "A\n", {}},
      {"A\r\x1a", {"A\r"}},                  // a CR before the Ctrl-Z is no line end
      {std::string("N\0L\n", 4), {std::string("N\0L", 3)}},
      {"\xff\x80\t\n", {"\xff\x80\t"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.lines, ReadLines(c.bytes)) << "input [" << c.bytes << "]";
    EXPECT_EQ(c.lines, ReadLines(c.bytes, 80, 128)) << "input [" << c.bytes << "], line with room";
  }
}

// Lines near the kept length and line ends at every column, read into a
// line without room and into one with room for more than a card.
TEST(LineReaderTest, LinesAroundTheKeptLengthAndAnyColumnOfTheLineEnd) {
  const std::string x80(80, 'x');
  struct Case {
    std::string bytes;
    Lines lines;
  };
  std::vector<Case> cases = {
      {x80 + "\n", {x80}},
      {x80 + "\r\n", {x80}},
      {x80 + "y\n", {x80}},
      {x80 + "\ry\n", {x80}},
      {x80 + "\r", {x80}},
      {x80 + std::string(200, 'y') + "\nB\n", {x80, "B"}},
  };
  for (std::size_t n = 0; n <= 81; ++n) {
    const std::string text(n, static_cast<char>('A' + n % 26));
    cases.push_back({text + "\n" + text + "\r\nZ", {text.substr(0, 80), text.substr(0, 80), "Z"}});
  }
  for (const Case& c : cases) {
    for (std::size_t room : {std::size_t{0}, std::size_t{128}}) {
      EXPECT_EQ(c.lines, ReadLines(c.bytes, 80, room)) << "input of " << c.bytes.size() << " bytes, room " << room;
    }
  }
}

TEST(LineReaderTest, KeepsOnlyTheFirstColumnsOfALongLine) {
  std::string long_line(300000, 'x');  // longer than the read buffer
  Lines got = ReadLines(long_line + "\r\nNEXT\n", 80);
  ASSERT_EQ(2u, got.size());
  EXPECT_EQ(std::string(80, 'x'), got[0]);
  EXPECT_EQ("NEXT", got[1]);
}

TEST(LineReaderTest, LineEndSplitAcrossTheReadBuffer) {
  // Place the CR as the last byte of the first buffer fill (64 KiB).
  std::string first(65535, 'a');
  Lines got = ReadLines(first + "\r\nB\n", 70000);
  ASSERT_EQ(2u, got.size());
  EXPECT_EQ(first, got[0]);
  EXPECT_EQ("B", got[1]);
  got = ReadLines(first + "\rX\n", 70000);
  ASSERT_EQ(1u, got.size());
  EXPECT_EQ(first + "\rX", got[0]);
  // A Ctrl-Z in the second fill of the buffer still ends the input.
  got = ReadLines(first + "\nB\x1a" "C\n", 70000);
  ASSERT_EQ(2u, got.size());
  EXPECT_EQ("B", got[1]);
}

// What a watching reader tells of each line: null for a line kept whole,
// otherwise the whole length, the last column not a blank and the first
// bytes dropped, also for a line longer than the read buffer, and never
// the line end.
TEST(LineReaderTest, AWatchedLineCutToItsColumnsTellsWhatItDropped) {
  const std::string x80(80, 'x');
  const std::string huge = x80 + "  TAIL" + std::string(300000, ' ') + "\aZ   ";
  const std::string path = ::testing::TempDir() + "cut_text_files_test.in";
  {
    std::ofstream f(path, std::ios::binary);
    f << x80 << "\r\n" << x80 << "    WAVE2 WEIGHT\r\n" << x80 << "     \n" << huge << "\r\nshort\n" << x80 << "AB\r";
  }
  struct Want {
    bool cut;
    std::size_t length, last_nonblank, first_text;
    std::string text;
    bool marked;
  };
  const Want wants[] = {
      {false, 0, 0, 0, "", false},
      {true, 96, 96, 85, "WAVE2 WEIGHT", false},
      {true, 85, 0, 0, "", false},
      {true, huge.size(), huge.size() - 3, 83, huge.substr(82, LineCut::kTextRoom), true},  // BEL far out
      {false, 0, 0, 0, "", false},
      {true, 83, 82, 81, "AB\r", false},  // a CR at the very end is the line's own, and a blank
  };
  // The bytes watched for: BEL.
  std::array<bool, 256> bel{};
  bel['\a'] = true;
  LineReader in;
  ASSERT_TRUE(in.Open(path));
  in.Watch(80, bel);
  std::string line;
  for (const Want& want : wants) {
    ASSERT_TRUE(in.ReadLine(line, 80));
    const LineCut* cut = in.Cut();
    EXPECT_EQ(want.marked, in.Marked()) << line;
    ASSERT_EQ(want.cut, cut != nullptr) << line;
    if (cut == nullptr) continue;
    EXPECT_EQ(want.length, cut->length);
    EXPECT_EQ(want.last_nonblank, cut->last_nonblank);
    EXPECT_EQ(want.first_text, cut->first_text);
    EXPECT_EQ(want.text, cut->text);
  }
  EXPECT_FALSE(in.ReadLine(line, 80));
}

// Marked() of each line, whichever way the reader takes it: in blocks (a
// file, a line with room), in one copy (a text, a line without room), or
// slowly (a line cut or split by the read buffer).
TEST(LineReaderTest, AWatchedLineTellsWhetherItHoldsAMarkedByteWhateverPathReadsIt) {
  std::array<bool, 256> marked{};
  for (unsigned char c : {'\0', '\a', '\x1b', '\x7f'}) marked[c] = true;
  const std::string a80(80, 'a');
  struct Case {
    std::string line;  // without its line end
    bool marked;
  };
  const Case cases[] = {
      {"RUN NAME       PLAIN", false},
      {"TAB\tAND\fFORM FEED", false},
      {"BEL\a", true},
      {std::string("N\0L", 3), true},
      {"ESC\x1b[2J in a long line ........................................", true},
      {"DEL\x7f", true},
      {std::string(40, 'x') + "\a", true},
      {a80 + "\a", true},                            // past the kept columns
      {a80 + std::string(70000, ' ') + "\x7f", true},  // past the read buffer
      {std::string(65530, 'y'), false},               // split by the read buffer
      {"", false},
  };
  std::string text;
  for (const Case& c : cases) text += c.line + "\r\n";
  const std::string path = ::testing::TempDir() + "marked_text_files_test.in";
  std::ofstream(path, std::ios::binary) << text;
  for (const bool from_file : {true, false}) {
    for (const std::size_t room : {std::size_t{0}, std::size_t{128}}) {
      LineReader in;
      if (from_file) {
        ASSERT_TRUE(in.Open(path));
      } else {
        in.AttachText(text, "text");
      }
      in.Watch(80, marked);
      std::string line;
      line.reserve(room);
      for (const Case& c : cases) {
        ASSERT_TRUE(in.ReadLine(line, 80));
        EXPECT_EQ(c.marked, in.Marked()) << c.line.substr(0, 40) << (from_file ? ", a file" : ", a text") << ", room "
                                         << room;
      }
      EXPECT_FALSE(in.ReadLine(line, 80));
    }
  }
}

TEST(LineWriterTest, FullDiskEndsTheRunWithTheError) {
  LineWriter out;
  ASSERT_TRUE(out.Open("/dev/full"));
  out.WriteLine("title X");
  try {
    out.Close();
    FAIL() << "a write to a full disk was taken as success";
  } catch (const FatalError& e) {
    EXPECT_NE(std::string::npos, std::string(e.what()).find("/dev/full")) << e.what();
    EXPECT_NE(std::string::npos, std::string(e.what()).find("No space left on device")) << e.what();
  }
}

// Texts short and long, whole or in pieces, across the points where the
// buffer is written out: every byte in its place.
TEST(LineWriterTest, WritesTextsOfAnyLengthInOrder) {
  std::string path = (::testing::TempDir() + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + "text_files_test.out");
  LineWriter out;
  ASSERT_TRUE(out.Open(path));
  std::string want;
  for (int i = 0; i < 3000; ++i) {
    const std::size_t size = i % 500 == 0 ? 70000 + i : i % 7 == 0 ? 1000 + 13 * i : i % 90;
    const std::string text(size, static_cast<char>('a' + i % 26));
    if (i % 5 == 0) {
      out.Write(text);
      want += text;
    } else if (i % 3 == 0) {
      out.WriteLine({text, "|", text.substr(0, i % 20)});
      want += text + "|" + text.substr(0, i % 20) + "\r\n";
    } else {
      out.WriteLine(text);
      want += text + "\r\n";
    }
  }
  out.Close();
  std::ifstream f(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  EXPECT_EQ(want.size(), bytes.size());
  EXPECT_TRUE(want == bytes) << "the bytes written differ";
}

TEST(LineWriterTest, WritesDosLineEnds) {
  std::string path = (::testing::TempDir() + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + "text_files_test.out");
  LineWriter out;
  ASSERT_TRUE(out.Open(path));
  out.WriteLine("A");
  out.WriteLine("");
  out.Close();
  std::ifstream f(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  EXPECT_EQ("A\r\n\r\n", bytes);
}

}  // namespace

namespace {

namespace fs = std::filesystem;

TEST(ScratchFileTest, KeptFilesBehaveAsCreatedReadAndDeleted) {
  fs::path dir = fs::path(::testing::TempDir()) / "scratch_file_test";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string keep = (dir / "KEEPVARS.`~'").string();
  const std::string drop = (dir / "DROPVARS.`~'").string();
  std::string line;
  {
    ScratchFile f;
    f.OpenForWriting(keep);
    f.WriteLine("FIRST LIST LONGER");
    f.Close();
    f.OpenForReading(keep);
    ASSERT_TRUE(f.ReadLine(line));
    EXPECT_EQ("FIRST LIST LONGER", line);
    f.Delete(keep);
    EXPECT_THROW(f.OpenForReading(keep), FatalError) << "a deleted file was read back";
    f.OpenForWriting(keep);  // made afresh: nothing of the first list is left
    f.WriteLine("SECOND");
    f.OpenForWriting(drop);  // the file before is closed
    f.WriteLine("DROPPED");
    f.Close();
    f.OpenForReading(keep);
    ASSERT_TRUE(f.ReadLine(line));
    EXPECT_EQ("SECOND", line);
    EXPECT_FALSE(f.ReadLine(line));
    f.Delete(drop);
    f.RemoveDeleted();
    EXPECT_TRUE(fs::exists(keep)) << "a list still waiting must stay";
    EXPECT_EQ(8u, fs::file_size(keep)) << "what is left on disk is the second list alone";
    EXPECT_FALSE(fs::exists(drop));
  }
  {
    // After a failure the destructor tidies up the deleted files too.
    ScratchFile f;
    f.OpenForWriting(drop);
    f.Delete(drop);
    f.OpenForReading(keep);  // made by the run before: read from the disk
    ASSERT_TRUE(f.ReadLine(line));
    EXPECT_EQ("SECOND", line);
  }
  EXPECT_FALSE(fs::exists(drop));
  EXPECT_TRUE(fs::exists(keep));
  fs::remove_all(dir);
}

// A small list is held in memory, a long one goes to its file: either way it
// reads back as the same bytes read from a file would, and what stays on
// disk at the end is the last content alone.
TEST(ScratchFileTest, HeldAndWrittenListsReadBackAlike) {
  fs::path dir = fs::path(::testing::TempDir()) / "scratch_held_test";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string path = (dir / "VARLIST.`~'").string();
  const std::string reference = (dir / "reference").string();
  auto lines_of = [](auto&& read_line) {
    std::vector<std::string> lines;
    std::string line;
    while (read_line(line)) lines.push_back(line);
    return lines;
  };
  const std::string long_line(70000, 'L');
  for (const std::string& text : {std::string("A B\r\nC\nD\r\r\n\x1a" "AFTER\r\n"), std::string("\0NUL\r\n", 7),
                                  "SHORT\r\n" + long_line + "\r\nEND\r\n"}) {
    {
      std::ofstream(reference, std::ios::binary) << text;
    }
    LineReader file;
    ASSERT_TRUE(file.Open(reference));
    const auto want = lines_of([&](std::string& l) { return file.ReadLine(l, std::string::npos); });
    ScratchFile f;
    f.OpenForWriting(path);
    f.Write(text);
    f.Close();
    f.OpenForReading(path);
    EXPECT_EQ(want, lines_of([&](std::string& l) { return f.ReadLine(l); })) << text.size() << " bytes";
    f.OpenForWriting(path);  // written again, shorter than any before
    f.WriteLine("X");
    f.RemoveDeleted();
    EXPECT_EQ(3u, fs::file_size(path)) << "after a list of " << text.size() << " bytes";
  }
  fs::remove_all(dir);
}

// In a private directory a list stays in memory, with no file made for it,
// until it outgrows memory; either way it reads back whole, and a deleted
// one cannot be read back.
TEST(ScratchFileTest, APrivateDirectoryHoldsListsWithoutFilesUntilTheySpill) {
  fs::path dir = fs::path(::testing::TempDir()) / "scratch_private_test";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string small = (dir / "VARLIST.`~'").string();
  const std::string large = (dir / "KEEPVARS.`~'").string();
  const std::string long_line(70000, 'L');
  std::string line;
  ScratchFile f;
  f.UsePrivateDirectory();
  f.LockDirectory(dir.string());
  f.OpenForWriting(small);
  f.WriteLine("A B");
  f.Close();
  EXPECT_FALSE(fs::exists(small)) << "a small list was put on disk";
  f.OpenForReading(small);
  ASSERT_TRUE(f.ReadLine(line));
  EXPECT_EQ("A B", line);
  EXPECT_FALSE(f.ReadLine(line));
  f.Delete(small);
  EXPECT_THROW(f.OpenForReading(small), FatalError) << "a deleted list was read back";
  EXPECT_THROW(f.OpenForReading(large), FatalError) << "a list never written was read";
  f.OpenForWriting(large);
  f.WriteLine(long_line);
  f.WriteLine("END");
  f.Close();
  EXPECT_TRUE(fs::exists(large)) << "a list past the hold limit goes to its file";
  f.OpenForReading(large);
  ASSERT_TRUE(f.ReadLine(line));
  EXPECT_EQ(long_line.substr(0, line.size()), line);
  ASSERT_TRUE(f.ReadLine(line));
  EXPECT_EQ("END", line);
  f.Delete(large);
  f.RemoveDeleted();
  f.Release();
  EXPECT_TRUE(fs::is_empty(dir));
  fs::remove_all(dir);
}

}  // namespace
