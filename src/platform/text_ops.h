// Setting and extending the short texts of the record in place.
//
// A line's tokens pass through several of the record's texts (the line,
// SPEC, TOKEN, the output line), each set or extended a few times per
// token. The string library's assign and append go out of
// line and provide for every overlap and growth on each call; these write
// the bytes straight into the room the text already has, and leave the rare
// case that needs more room to the library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

// Copies `n` bytes; the two ranges may overlap. Tokens and pieces are mostly
// shorter than 17 bytes: those are moved in two loads and two stores of a
// fixed size, which need no call.
inline void MoveBytes(char* to, const char* from, std::size_t n) {
  if (n > 16) {
    std::memmove(to, from, n);
  } else if (n >= 8) {
    std::uint64_t head, tail;
    std::memcpy(&head, from, 8);
    std::memcpy(&tail, from + n - 8, 8);
    std::memcpy(to, &head, 8);
    std::memcpy(to + n - 8, &tail, 8);
  } else if (n >= 4) {
    std::uint32_t head, tail;
    std::memcpy(&head, from, 4);
    std::memcpy(&tail, from + n - 4, 4);
    std::memcpy(to, &head, 4);
    std::memcpy(to + n - 4, &tail, 4);
  } else if (n > 0) {
    const char first = from[0], middle = from[n / 2], last = from[n - 1];
    to[0] = first;
    to[n / 2] = middle;
    to[n - 1] = last;
  }
}

// Copies `n` bytes between ranges that do not overlap. Lines and pieces of
// up to a few hundred bytes are moved in 16-byte blocks, the last block
// ending at the last byte, so that no byte outside either range is touched.
inline void CopyBytes(char* to, const char* from, std::size_t n) {
  constexpr std::size_t kBlock = 16;
  if (n <= kBlock) {
    MoveBytes(to, from, n);
    return;
  }
  if (n > 16 * kBlock) {
    std::memcpy(to, from, n);
    return;
  }
  for (std::size_t i = 0; i + kBlock < n; i += kBlock) std::memcpy(to + i, from + i, kBlock);
  std::memcpy(to + n - kBlock, from + n - kBlock, kBlock);
}

// True when `part` lies inside the text of `whole`.
inline bool LiesInside(std::string_view part, const std::string& whole) {
  const std::less_equal<const char*> not_after;
  return !part.empty() && not_after(whole.data(), part.data()) && not_after(part.data(), whole.data() + whole.size());
}

// The rare cases, out of the way of the inline paths below: a text that
// needs more room, or a source that lies inside the text it goes into.
[[gnu::noinline]] inline void SetTextSlowly(std::string& to, std::string_view from) {
  to.assign(from);
}

[[gnu::noinline]] inline void AppendTextSlowly(std::string& to, std::string_view from) {
  to.append(from);
}

[[gnu::noinline]] inline void AppendBlankAndTextSlowly(std::string& to, std::string_view from) {
  // Grown into a new text first: `from` stays valid until it is copied.
  std::string grown;
  grown.reserve(2 * (to.size() + 1 + from.size()));
  grown.append(to).append(1, ' ').append(from);
  to.swap(grown);
}

// `to` becomes `from`; `from` may lie inside `to`.
inline void SetText(std::string& to, std::string_view from) {
  const std::size_t n = from.size();
  if (n > to.capacity() || LiesInside(from, to)) [[unlikely]] {
    SetTextSlowly(to, from);
    return;
  }
  to.resize_and_overwrite(n, [from](char* p, std::size_t m) {
    CopyBytes(p, from.data(), m);
    return m;
  });
}

// `from` added at the end of `to`; `from` may lie inside `to`.
inline void AppendText(std::string& to, std::string_view from) {
  const std::size_t old = to.size();
  const std::size_t n = from.size();
  if (old + n > to.capacity()) [[unlikely]] {
    AppendTextSlowly(to, from);
    return;
  }
  to.resize_and_overwrite(old + n, [old, from](char* p, std::size_t m) {
    CopyBytes(p + old, from.data(), from.size());
    return m;
  });
}

// A blank and then `from` added at the end of `to`, which has the room for
// them (its capacity); `from` may lie inside `to`.
inline void AppendBlankAndTextInRoom(std::string& to, std::string_view from) {
  const std::size_t old = to.size();
  to.resize_and_overwrite(old + 1 + from.size(), [old, from](char* p, std::size_t m) {
    p[old] = ' ';
    CopyBytes(p + old + 1, from.data(), from.size());
    return m;
  });
}

// A blank and then `from` added at the end of `to`; `from` may lie inside
// `to`.
inline void AppendBlankAndText(std::string& to, std::string_view from) {
  if (to.size() + 1 + from.size() > to.capacity()) [[unlikely]] {
    AppendBlankAndTextSlowly(to, from);
    return;
  }
  AppendBlankAndTextInRoom(to, from);
}

// Letters A to Z as a to z; every other byte as it is.
inline char LowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The two texts are equal when the letters A to Z are taken as a to z.
inline bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}
