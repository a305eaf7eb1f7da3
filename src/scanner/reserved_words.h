// The 48 SPSS-9 reserved words and the class each one has.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "core/conversion_state.h"
#include "core/perfect_hash.h"
#include "core/vocabulary.h"

// Compares TOKEN with the table from index 1 on: at the first equal word
// LEN_VAR_NAME becomes kReservedWord and WORD_CLASS the word's class
// (Function, Not, Relational, Logical, or ItsOwn: the word itself).
// WORD_CLASS becomes None first; a name that is not reserved keeps
// LEN_VAR_NAME.
void LookupReservedWord(ConversionState& s);

namespace reserved_words_detail {

// Every word of the table has at most this many characters.
inline constexpr std::size_t kLongestWord = 10;

// The class a match sets, by index: the index ranges, or the word itself.
constexpr WordClass ClassOfWord(int index) {
  if (index <= kYrmodaWord) return WordClass::Function;
  if (index == kNotWord) return WordClass::Not;
  if (index >= kGeWord && index <= kNeWord) return WordClass::Relational;
  if (index == kAndWord || index == kOrWord) return WordClass::Logical;
  return WordClass::ItsOwn;
}

// Words are found by a perfect hash of their first eight bytes: no two words
// share a slot, so a text can only be the word in its slot. Entry 0 stands
// for no word: it matches no text of one character or more, and its class
// is None.
struct Entry {
  PackedText word;
  WordClass word_class = WordClass::None;
};

inline constexpr int kSlotBits = 8;

struct HashTable {
  std::uint64_t multiplier = 0;
  unsigned char slot[1 << kSlotBits] = {};
  Entry entry[kReservedWordCount + 1] = {};
  // Masks that keep the first n bytes of a 16-byte load, for n up to 16.
  PackedText keep[17] = {};

  constexpr HashTable() {
    for (std::size_t n = 0; n <= 16; ++n) keep[n] = KeepMask(n);
    std::uint64_t heads[kReservedWordCount] = {};
    for (int i = 1; i <= kReservedWordCount; ++i) {
      entry[i] = {PackText(kReservedWords[i]), ClassOfWord(i)};
      heads[i - 1] = entry[i].word.head;
    }
    multiplier = PerfectMultiplier<kSlotBits>(heads);
    for (int i = 1; i <= kReservedWordCount; ++i) {
      slot[HashSlot<kSlotBits>(entry[i].word.head, multiplier)] = static_cast<unsigned char>(i);
    }
  }
};

inline constexpr HashTable kTable;

// The hash tells apart words that differ in their first eight bytes: all do.
static_assert([] {
  for (int i = 1; i <= kReservedWordCount; ++i) {
    for (int j = i + 1; j <= kReservedWordCount; ++j) {
      if (kReservedWords[i].substr(0, 8) == kReservedWords[j].substr(0, 8)) return false;
    }
    if (kReservedWords[i].size() > kLongestWord) return false;
  }
  return true;
}());

}  // namespace reserved_words_detail

// The index (1..48) of the reserved word that the `n` bytes at `text` spell,
// or 0. The `n` bytes hold no NUL (a name never does), so that the bytes
// and the zeros after them tell the length; the 16 bytes from `text` on
// must be readable, those beyond `n` do not count. Branch-free, as a name
// is as often a word as not.
inline int FindReservedWord(const char* text, std::size_t n) {
  using namespace reserved_words_detail;
  if (n > kLongestWord) return 0;
  std::uint64_t head, tail;
  std::memcpy(&head, text, 8);
  std::memcpy(&tail, text + 8, 8);
  head &= kTable.keep[n].head;
  tail &= kTable.keep[n].tail;
  const int i = kTable.slot[HashSlot<kSlotBits>(head, kTable.multiplier)];
  const Entry& e = kTable.entry[i];
  const std::uint64_t differ = (e.word.head ^ head) | (e.word.tail ^ tail);
  return differ == 0 ? i : 0;
}

// The class of reserved word `index`, or None for index 0.
inline WordClass ReservedWordClass(int index) {
  return reserved_words_detail::kTable.entry[index].word_class;
}
