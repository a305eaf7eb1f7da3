/*
 * Renders texts in pieces into several SpilledText objects that share one ListSpill, writes them
 * through a LineWriter to a temporary file and compares the bytes with the same text joined in
 * memory. One test has a spill file and a budget of 3000 bytes, the other has no file at all. Each
 * test declares its ListSpill before the texts, so that it outlives them: they keep a pointer to
 * it.
 */
#include "batch/list_spill.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// What `texts` write, one after the other, through a LineWriter.
std::string Written(const std::vector<SpilledText>& texts) {
  std::FILE* f = std::tmpfile();
  {
    LineWriter writer;
    writer.Attach(::fileno(f), "list");
    for (const SpilledText& text : texts) text.WriteTo(writer);
    writer.Close();
  }
  // The stream's position after the writing gives the room to read into; the resize below cuts it
  // to what was read back.
  std::string bytes(static_cast<std::size_t>(std::ftell(f)), '\0');
  std::rewind(f);
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
  std::fclose(f);
  return bytes;
}

// A text of `n` bytes, each its position's letter.
std::string Letters(std::size_t n, char first) {
  std::string text(n, ' ');
  for (std::size_t i = 0; i < n; ++i) text[i] = static_cast<char>(first + i % 26);
  return text;
}

// Renders `text` into a SpilledText in pieces of `piece` bytes, then finishes it.
SpilledText Rendered(ListSpill* spill, const std::string& text, std::size_t piece) {
  SpilledText out(spill);
  for (std::size_t at = 0; at < text.size(); at += piece) {
    out.Text() += text.substr(at, piece);
    out.Grown();
  }
  out.Finish();
  return out;
}

TEST(ListSpill, TextsPastTheBudgetOrTheChunkAreSpilledAndReadBackWholeAndInOrder) {
  ListSpill spill(3000);
  ASSERT_TRUE(spill.Open({"/nonexistent", std::filesystem::temp_directory_path().string()}));
  std::vector<SpilledText> texts;
  std::string want;
  // Interleaved as jobs side by side would render them.
  SpilledText long_one(&spill);
  // That is 786449 bytes, added as nine pieces of 78644 and a last one of 78653; the fourth piece
  // already takes the text past kChunk (262144).
  const std::string long_text = Letters(3 * SpilledText::kChunk + 17, 'a');
  for (int i = 0; i < 10; ++i) {
    // Ten of these make 10000 bytes against a budget of 3000, so they cannot all stay in memory.
    const std::string small = Letters(1000, static_cast<char>('A' + i));
    texts.push_back(Rendered(&spill, small, 100));
    want += small;
    const std::size_t piece = long_text.size() / 10;
    long_one.Text() += long_text.substr(i * piece, i == 9 ? std::string::npos : piece);
    long_one.Grown();
    EXPECT_LE(spill.Held(), 3000u) << "after " << i + 1 << " texts";
  }
  long_one.Finish();
  texts.push_back(std::move(long_one));
  want += long_text;
  EXPECT_EQ(want, Written(texts));
  texts.clear();
  EXPECT_EQ(0u, spill.Held()) << "a text written and let go is no longer counted";
}

TEST(ListSpill, WithoutASpillFileTextsStayInMemoryWhole) {
  ListSpill spill(10);
  EXPECT_FALSE(spill.Open({"/nonexistent"}));
  std::vector<SpilledText> texts;
  const std::string text = Letters(2 * SpilledText::kChunk + 5, 'a');
  texts.push_back(Rendered(&spill, text, 4096));
  texts.push_back(Rendered(&spill, "short", 2));
  EXPECT_EQ(text + "short", Written(texts));
}

}  // namespace
