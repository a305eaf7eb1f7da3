#include "scanner/reserved_words.h"

#include <array>
#include <string_view>

#include "core/vocabulary.h"

namespace {

const char* ClassOf(int index) {
  if (index <= 19) return "Function";
  if (index >= 21 && index <= 26) return "Relational";
  if (index == 27 || index == 28) return "Logical";
  return nullptr;  // NOT and 29..48: the word itself
}

// Every reserved word begins with a capital letter and has two to ten
// letters. For each first letter and length, the indexes of the words of
// that kind, in table order: only those can equal a token of that kind, and
// the first of them that does is the first in the whole table.
constexpr std::size_t kLongestWord = 10;
constexpr std::size_t kMostOfOneKind = 6;

struct LetterLengthIndex {
  std::array<std::array<std::array<unsigned char, kMostOfOneKind>, kLongestWord + 1>, 26> words{};
  std::array<std::array<unsigned char, kLongestWord + 1>, 26> count{};
  constexpr LetterLengthIndex() {
    for (int i = 1; i <= kReservedWordCount; ++i) {
      const std::string_view word = kReservedWords[i];
      const int letter = word[0] - 'A';
      words[letter][word.size()][count[letter][word.size()]++] = static_cast<unsigned char>(i);
    }
  }
};
constexpr LetterLengthIndex kByLetterAndLength;

}  // namespace

void LookupReservedWord(ConversionState& s) {
  s.scan.WORD_CLASS = {};
  const std::string_view token = s.scan.TOKEN;
  const std::size_t n = token.size();
  if (n < 2 || n > kLongestWord || token[0] < 'A' || token[0] > 'Z') return;
  const int letter = token[0] - 'A';
  const auto& words = kByLetterAndLength.words[letter][n];
  for (int k = 0; k < kByLetterAndLength.count[letter][n]; ++k) {
    const int i = words[k];
    const std::string_view word = kReservedWords[i];
    // The second letter is compared before the whole word.
    if (word.size() != n || word[1] != token[1] || word != token) continue;
    s.scan.LEN_VAR_NAME = kReservedWord;
    const char* word_class = ClassOf(i);
    s.scan.WORD_CLASS = word_class ? std::string_view(word_class) : kReservedWords[i];
    return;
  }
}
