// Texts joined into one without a temporary on the heap: the pieces, lines
// and messages that the converters make of a few fixed and variable parts.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "platform/text_ops.h"

// The parts one after another, held on the stack when they come to at most
// kRoom bytes (as nearly all do: they are made of one line's texts) and on
// the heap beyond. Made for the statement that uses it; it converts to a
// view of the joined text.
class JoinedText {
 public:
  static constexpr std::size_t kRoom = 256;

  // Inline and unrolled, so that the sizes and moves of the fixed parts are
  // known where the text is made.
  template <typename... Parts>
  [[gnu::always_inline]] explicit JoinedText(const Parts&... parts) {
    const std::size_t n = (std::size_t{0} + ... + std::string_view(parts).size());
    char* to = small_;
    if (n > kRoom) [[unlikely]] {
      large_ = std::make_unique_for_overwrite<char[]>(n);
      to = large_.get();
    }
    [[maybe_unused]] char* at = to;
    ((at = Put(at, std::string_view(parts))), ...);
    text_ = std::string_view(to, n);
  }
  JoinedText(const JoinedText&) = delete;
  JoinedText& operator=(const JoinedText&) = delete;

  std::string_view view() const { return text_; }
  operator std::string_view() const { return text_; }

 private:
  [[gnu::always_inline]] static char* Put(char* at, std::string_view part) {
    CopyBytes(at, part.data(), part.size());
    return at + part.size();
  }

  char small_[kRoom];
  std::unique_ptr<char[]> large_;
  std::string_view text_;
};
