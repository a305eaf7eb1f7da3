// The 48 SPSS-9 reserved words and the class each one has.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "core/conversion_state.h"
#include "core/vocabulary.h"

// Compares TOKEN with the table from index 1 on: at the first equal word
// LEN_VAR_NAME becomes kReservedWord and WORD_CLASS the word's class
// ("Function", "NOT", "Relational", "Logical", or the word itself).
// WORD_CLASS is emptied first; a name that is not reserved keeps
// LEN_VAR_NAME.
void LookupReservedWord(ConversionState& s);

namespace reserved_words_detail {

// Every word of the table has at most this many characters.
inline constexpr std::size_t kLongestWord = 10;

// The first 16 bytes of a text as two 64-bit numbers, in memory order.
struct Packed {
  std::uint64_t head = 0;  // bytes 0 to 7
  std::uint64_t tail = 0;  // bytes 8 to 15
};

constexpr std::size_t ByteShift(std::size_t i) {
  return std::endian::native == std::endian::little ? 8 * (i % 8) : 8 * (7 - i % 8);
}

// A word's bytes packed as a load of the text would give them, zeros after
// its end.
constexpr Packed PackWord(std::string_view word) {
  Packed p;
  for (std::size_t i = 0; i < word.size(); ++i) {
    const std::uint64_t byte = static_cast<unsigned char>(word[i]);
    (i < 8 ? p.head : p.tail) |= byte << ByteShift(i);
  }
  return p;
}

// The class a match sets, by index: the index ranges, or the word itself.
constexpr std::string_view ClassOf(int index) {
  if (index <= 19) return "Function";
  if (index >= 21 && index <= 26) return "Relational";
  if (index == 27 || index == 28) return "Logical";
  return kReservedWords[index];  // NOT and 29..48
}

// Words are found by a perfect hash of their first eight bytes: no two words
// share a slot, so a text can only be the word in its slot. Entry 0 stands
// for no word: it matches no text of one character or more, and its class
// is empty.
struct Entry {
  Packed word;
  std::string_view word_class;
};

inline constexpr int kSlotBits = 8;

constexpr unsigned SlotOf(std::uint64_t head, std::uint64_t multiplier) {
  return static_cast<unsigned>((head * multiplier) >> (64 - kSlotBits));
}

struct HashTable {
  std::uint64_t multiplier = 0;
  unsigned char slot[1 << kSlotBits] = {};
  Entry entry[kReservedWordCount + 1] = {};
  // Masks that keep the first n bytes of a 16-byte load, for n up to 16.
  Packed keep[17] = {};

  constexpr HashTable() {
    for (std::size_t n = 0; n <= 16; ++n) {
      for (std::size_t i = 0; i < n; ++i) (i < 8 ? keep[n].head : keep[n].tail) |= std::uint64_t{0xff} << ByteShift(i);
    }
    for (int i = 1; i <= kReservedWordCount; ++i) {
      entry[i] = {PackWord(kReservedWords[i]), ClassOf(i)};
    }
    // The first multiplier of a fixed sequence (odd numbers of a
    // SplitMix64 stream) that gives every word a slot of its own.
    std::uint64_t state = 0;
    for (;;) {
      state += 0x9e3779b97f4a7c15ULL;
      std::uint64_t z = state;
      z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
      z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
      const std::uint64_t m = (z ^ (z >> 31)) | 1;
      bool taken[1 << kSlotBits] = {};
      bool perfect = true;
      for (int i = 1; i <= kReservedWordCount && perfect; ++i) {
        const unsigned at = SlotOf(entry[i].word.head, m);
        perfect = !taken[at];
        taken[at] = true;
      }
      if (perfect) {
        multiplier = m;
        break;
      }
    }
    for (int i = 1; i <= kReservedWordCount; ++i) slot[SlotOf(entry[i].word.head, multiplier)] = static_cast<unsigned char>(i);
  }
};

inline constexpr HashTable kTable;

}  // namespace reserved_words_detail

// The index (1..48) of the reserved word that the `n` bytes at `text` spell,
// or 0. The `n` bytes hold no NUL (a name never does), so that the bytes
// and the zeros after them tell the length; the 16 bytes from `text` on
// must be readable, those beyond `n` do not count. Branch-free, as a name
// is as often a word as not.
inline int ReservedWordIndex(const char* text, std::size_t n) {
  using namespace reserved_words_detail;
  if (n > kLongestWord) return 0;
  std::uint64_t head, tail;
  std::memcpy(&head, text, 8);
  std::memcpy(&tail, text + 8, 8);
  head &= kTable.keep[n].head;
  tail &= kTable.keep[n].tail;
  const int i = kTable.slot[SlotOf(head, kTable.multiplier)];
  const Entry& e = kTable.entry[i];
  const std::uint64_t differ = (e.word.head ^ head) | (e.word.tail ^ tail);
  return differ == 0 ? i : 0;
}

// The class of reserved word `index`, or empty for index 0.
inline std::string_view ReservedWordClass(int index) {
  return reserved_words_detail::kTable.entry[index].word_class;
}
