// Texts joined into one without a temporary on the heap: the pieces, lines
// and messages that the converters make of a few fixed and variable parts.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/text_ops.h"

// The parts one after another, held on the stack when they come to at most
// kRoom bytes (as nearly all do: they are made of one line's texts) and on
// the heap beyond. Made for the statement that uses it; it converts to a
// view of the joined text.
class JoinedText {
 public:
  static constexpr std::size_t kRoom = 256;

  // Inline, so that the sizes and moves of the fixed parts are known where
  // it is made.
  [[gnu::always_inline]] JoinedText(std::initializer_list<std::string_view> parts) {
    std::size_t n = 0;
    for (std::string_view part : parts) n += part.size();
    char* to = small_;
    if (n > kRoom) {
      large_.resize(n);
      to = large_.data();
    }
    std::size_t at = 0;
    for (std::string_view part : parts) {
      CopyBytes(to + at, part.data(), part.size());
      at += part.size();
    }
    text_ = std::string_view(to, n);
  }
  JoinedText(const JoinedText&) = delete;
  JoinedText& operator=(const JoinedText&) = delete;

  std::string_view view() const { return text_; }
  operator std::string_view() const { return text_; }

 private:
  char small_[kRoom];
  std::string large_;
  std::string_view text_;
};
