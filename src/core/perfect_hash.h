// Lookups in the constant word tables (commands, reserved words): texts
// packed into 64-bit numbers as a load of their bytes gives them, and a
// multiplicative hash whose multiplier is found at compile time.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

// The first 16 bytes of a text as two 64-bit numbers, in memory order.
struct PackedText {
  std::uint64_t head = 0;  // bytes 0 to 7
  std::uint64_t tail = 0;  // bytes 8 to 15
};

// Where byte `i` of a 16-byte load lies in its 64-bit half.
constexpr std::size_t ByteShift(std::size_t i) {
  return std::endian::native == std::endian::little ? 8 * (i % 8) : 8 * (7 - i % 8);
}

// The first 16 bytes of `text` packed as a load of them would give them,
// zeros after its end.
constexpr PackedText PackText(std::string_view text) {
  PackedText p;
  for (std::size_t i = 0; i < text.size() && i < 16; ++i) {
    const std::uint64_t byte = static_cast<unsigned char>(text[i]);
    (i < 8 ? p.head : p.tail) |= byte << ByteShift(i);
  }
  return p;
}

// The mask that keeps the first `n` bytes (at most 16) of a 16-byte load.
constexpr PackedText KeepMask(std::size_t n) {
  PackedText p;
  for (std::size_t i = 0; i < n && i < 16; ++i) (i < 8 ? p.head : p.tail) |= std::uint64_t{0xff} << ByteShift(i);
  return p;
}

// The slot of `key` among 2^kSlotBits under `multiplier`: the top bits of
// their product.
template <int kSlotBits, typename Key>
constexpr unsigned HashSlot(Key key, Key multiplier) {
  return static_cast<unsigned>(static_cast<Key>(key * multiplier) >> (8 * sizeof(Key) - kSlotBits));
}

// The first multiplier of a fixed sequence (the odd numbers of a SplitMix64
// stream from 0, cut to the width of Key) under which keys that differ
// never share a slot among 2^kSlotBits; equal keys may. The search ends for
// any set of fewer keys than slots; at compile time it would otherwise
// exceed the compiler's step limit and fail the build.
template <int kSlotBits, typename Key, std::size_t N>
constexpr Key PerfectMultiplier(const Key (&keys)[N]) {
  static_assert(N < (std::size_t{1} << kSlotBits));
  std::uint64_t state = 0;
  for (;;) {
    state += 0x9e3779b97f4a7c15ULL;
    std::uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    const Key multiplier = static_cast<Key>(z ^ (z >> 31)) | 1;
    bool taken[1 << kSlotBits] = {};
    Key key_in[1 << kSlotBits] = {};
    bool perfect = true;
    for (std::size_t i = 0; i < N && perfect; ++i) {
      const unsigned at = HashSlot<kSlotBits>(keys[i], multiplier);
      perfect = !taken[at] || key_in[at] == keys[i];
      taken[at] = true;
      key_in[at] = keys[i];
    }
    if (perfect) return multiplier;
  }
}
