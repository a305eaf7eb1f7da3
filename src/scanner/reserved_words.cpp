#include "scanner/reserved_words.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "core/vocabulary.h"
#include "platform/text_ops.h"

namespace {

// The class a match sets, by index: the index ranges, or the word itself.
constexpr std::string_view ClassOf(int index) {
  if (index <= 19) return "Function";
  if (index >= 21 && index <= 26) return "Relational";
  if (index == 27 || index == 28) return "Logical";
  return kReservedWords[index];  // NOT and 29..48
}

// Every reserved word begins with a capital letter and has two to ten
// letters. For each first letter and length, the indexes of the words of
// that kind, in table order: only those can equal a token of that kind, and
// the first of them that does is the first in the whole table. Each word is
// also held as its bytes packed into two 64-bit numbers (zeros after its
// end), so that a token is compared with it in two steps.
constexpr std::size_t kLongestWord = 10;
constexpr std::size_t kMostOfOneKind = 6;

struct Packed {
  std::uint64_t head = 0;  // bytes 0 to 7
  std::uint64_t tail = 0;  // bytes 8 to 15
  constexpr bool operator==(const Packed&) const = default;
};

// Bytes in memory order, as a little- or big-endian load would give them.
constexpr Packed PackWord(std::string_view word) {
  Packed p;
  for (std::size_t i = 0; i < word.size(); ++i) {
    const std::uint64_t byte = static_cast<unsigned char>(word[i]);
    const std::size_t shift = std::endian::native == std::endian::little ? 8 * (i % 8) : 8 * (7 - i % 8);
    (i < 8 ? p.head : p.tail) |= byte << shift;
  }
  return p;
}

struct LetterLengthIndex {
  std::array<std::array<std::array<unsigned char, kMostOfOneKind>, kLongestWord + 1>, 26> words{};
  std::array<std::array<unsigned char, kLongestWord + 1>, 26> count{};
  std::array<Packed, kReservedWordCount + 1> packed{};
  std::array<std::string_view, kReservedWordCount + 1> word_class{};
  constexpr LetterLengthIndex() {
    for (int i = 1; i <= kReservedWordCount; ++i) {
      const std::string_view word = kReservedWords[i];
      const int letter = word[0] - 'A';
      words[letter][word.size()][count[letter][word.size()]++] = static_cast<unsigned char>(i);
      packed[i] = PackWord(word);
      word_class[i] = ClassOf(i);
    }
  }
};
constexpr LetterLengthIndex kByLetterAndLength;

// A token of at most 16 bytes, packed as PackWord packs a word: moved into
// a block of zeros first, with fixed-size moves.
Packed PackToken(std::string_view token) {
  char block[16] = {};
  MoveBytes(block, token.data(), token.size());
  Packed k;
  std::memcpy(&k.head, block, 8);
  std::memcpy(&k.tail, block + 8, 8);
  return k;
}

}  // namespace

void LookupReservedWord(ConversionState& s) {
  s.scan.WORD_CLASS = {};
  const std::string_view token = s.scan.TOKEN;
  const std::size_t n = token.size();
  if (n < 2 || n > kLongestWord || token[0] < 'A' || token[0] > 'Z') return;
  const int letter = token[0] - 'A';
  const int candidates = kByLetterAndLength.count[letter][n];
  if (candidates == 0) return;
  const Packed key = PackToken(token);
  const auto& words = kByLetterAndLength.words[letter][n];
  for (int k = 0; k < candidates; ++k) {
    const int i = words[k];
    if (kByLetterAndLength.packed[i] != key) continue;
    s.scan.LEN_VAR_NAME = kReservedWord;
    s.scan.WORD_CLASS = kByLetterAndLength.word_class[i];
    return;
  }
}
