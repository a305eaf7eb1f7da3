#include "platform/screen_lines.h"

#include <cstdlib>
#include <string>

#include <unistd.h>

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
  std::fwrite(line.data(), 1, line.size(), file_);
  std::fflush(file_);
}

void ScreenLines::Row(std::string_view text) const {
  if (!kind_.terminal) return;
  const std::string row = "\r" + Shown(text) + "\x1b[K";
  std::fwrite(row.data(), 1, row.size(), file_);
  std::fflush(file_);
}

void ScreenLines::ClearRow() const {
  if (!kind_.terminal) return;
  std::fputs("\r\x1b[K", file_);
  std::fflush(file_);
}
