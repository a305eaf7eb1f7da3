/*
 * Settles what a stream can show, then turns each text into bytes for it. Line, Row and ClearRow
 * build one complete string and hand it to Put, which sends it to the descriptor in pieces. Texts
 * pass through Shown before any escape sequence is added around them, as Shown would escape those
 * too.
 */
#include "platform/screen_lines.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "platform/interruption.h"
#include "platform/name_text.h"
#include "platform/text_ops.h"

bool NamesUtf8(std::string_view value) {
  for (std::string_view name : {"utf-8", "utf8"}) {
    for (std::size_t at = 0; at + name.size() <= value.size(); ++at) {
      if (EqualIgnoringCase(value.substr(at, name.size()), name)) return true;
    }
  }
  return false;
}

ScreenLines ScreenLines::ForStream(std::FILE* file) {
  ScreenKind kind;
  kind.terminal = ::isatty(::fileno(file)) != 0;
  kind.colour = kind.terminal && std::getenv("NO_COLOR") == nullptr;
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    // An empty value counts as unset. The first one left decides, even against UTF-8: LC_ALL=C
    // with LANG=en_US.UTF-8 leaves utf8 false.
    if (value == nullptr || *value == '\0') continue;
    kind.utf8 = kind.terminal && NamesUtf8(value);
    break;
  }
  return ScreenLines(file, kind);
}

std::string ScreenLines::Shown(std::string_view text) const {
  std::string shown = NameText(text);
  if (!kind_.terminal || kind_.utf8) return shown;
  std::string ascii;
  for (char c : shown) {
    const auto code = static_cast<unsigned char>(c);
    if (code < 0x80) {
      ascii += c;
    } else {
      constexpr char kHex[] = "0123456789ABCDEF";
      // Byte 0xE2 becomes \xE2. This comes after NameText, so the backslash added here is not
      // doubled.
      ascii += {'\\', 'x', kHex[code >> 4], kHex[code & 0xF]};
    }
  }
  return ascii;
}

void ScreenLines::Line(std::string_view text, const char* colour) const {
  std::string line;
  if (kind_.colour && colour) line = std::string("\x1b[") + colour + "m";
  line += Shown(text);
  if (kind_.colour && colour) line += "\x1b[0m";
  line += '\n';
  Put(line);
}

void ScreenLines::Row(std::string_view text) const {
  if (!kind_.terminal) return;
  Put("\r" + Shown(text) + "\x1b[K");
}

void ScreenLines::ClearRow() const {
  if (!kind_.terminal) return;
  Put("\r\x1b[K");
}

void ScreenLines::Put(std::string_view bytes) const {
  const int fd = ::fileno(file_);
  if (fd < 0) {  // a stream in memory
    std::fwrite(bytes.data(), 1, bytes.size(), file_);
    std::fflush(file_);
    return;
  }
  // What stdio still holds must go first: the writes below bypass its buffer and would overtake
  // it.
  std::fflush(file_);
  // Written in pieces that a pipe with room takes without waiting, each
  // once the screen has room: stdio would wait in the write however many
  // signals came.
  while (!bytes.empty()) {
    if (!WaitUntilWritable(fd)) return;
    // A text of 10000 bytes goes as 4096, 4096 and 1808 when each write is taken whole; after a
    // shorter write the next round sends the rest.
    const ssize_t n = ::write(fd, bytes.data(), std::min(bytes.size(), kAtomicWrite));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}
