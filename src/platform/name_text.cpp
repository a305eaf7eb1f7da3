#include "platform/name_text.h"

#include <cstddef>

namespace {

// The length of the valid UTF-8 character that begins `bytes` (at least one
// byte long), or 0 when none does: no overlong form, no surrogate, nothing
// above U+10FFFF.
std::size_t Utf8Length(std::string_view bytes) {
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const auto continues = [&](std::size_t i, unsigned char low = 0x80, unsigned char high = 0xBF) {
    return i < bytes.size() && at(i) >= low && at(i) <= high;
  };
  const unsigned char lead = at(0);
  if (lead < 0x80) return 1;
  if (lead < 0xC2) return 0;
  if (lead < 0xE0) return continues(1) ? 2 : 0;
  if (lead < 0xF0) {
    const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
    const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
    return continues(1, low, high) && continues(2) ? 3 : 0;
  }
  if (lead < 0xF5) {
    const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
    const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
    return continues(1, low, high) && continues(2) && continues(3) ? 4 : 0;
  }
  return 0;
}

// True for a byte that is kept whatever follows it: printable ASCII but the
// backslash.
bool PlainByte(unsigned char c) {
  return c >= 0x20 && c < 0x7F && c != '\\';
}

void AppendEscaped(std::string& out, unsigned char c) {
  constexpr char kHex[] = "0123456789ABCDEF";
  const char escape[4] = {'\\', 'x', kHex[c >> 4], kHex[c & 0xF]};
  out.append(escape, 4);
}

}  // namespace

void AppendNameText(std::string& out, std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    // Runs of plain bytes, the common case, are copied at once.
    std::size_t plain = i;
    while (plain < bytes.size() && PlainByte(static_cast<unsigned char>(bytes[plain]))) ++plain;
    out.append(bytes.data() + i, plain - i);
    i = plain;
    if (i == bytes.size()) break;
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    const std::size_t n = Utf8Length(bytes.substr(i));
    if (c == '\\') {
      out += "\\\\";
    } else if (n == 0 || n == 1 || (c == 0xC2 && static_cast<unsigned char>(bytes[i + 1]) < 0xA0)) {
      // An invalid byte, or a control character of one byte or two.
      const std::size_t escaped = n == 0 ? 1 : n;
      for (std::size_t k = 0; k < escaped; ++k) AppendEscaped(out, static_cast<unsigned char>(bytes[i + k]));
      i += escaped;
      continue;
    } else {
      out.append(bytes.data() + i, n);
    }
    i += n;
  }
}

std::string NameText(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  AppendNameText(out, bytes);
  return out;
}
