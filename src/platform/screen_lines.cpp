#include "platform/screen_lines.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "platform/console.h"
#include "platform/interruption.h"

ScreenLines ScreenLines::ForStream(std::FILE* file) {
  const bool terminal = ::isatty(::fileno(file)) != 0;
  const char* no_colour = std::getenv("NO_COLOR");
  return ScreenLines(file, terminal, terminal && no_colour == nullptr);
}

void ScreenLines::Line(std::string_view text, const char* colour) const {
  std::string line;
  if (colour_ && colour) line = std::string("\x1b[") + colour + "m";
  line += terminal_ ? ScreenSafeText(text) : std::string(text);
  if (colour_ && colour) line += "\x1b[0m";
  line += '\n';
  Put(line);
}

void ScreenLines::Row(std::string_view text) const {
  if (!terminal_) return;
  Put("\r" + ScreenSafeText(text) + "\x1b[K");
}

void ScreenLines::ClearRow() const {
  if (!terminal_) return;
  Put("\r\x1b[K");
}

void ScreenLines::Put(std::string_view bytes) const {
  const int fd = ::fileno(file_);
  if (fd < 0) {  // a stream in memory
    std::fwrite(bytes.data(), 1, bytes.size(), file_);
    std::fflush(file_);
    return;
  }
  std::fflush(file_);
  // Written in pieces that a pipe with room takes without waiting, each
  // once the screen has room: stdio would wait in the write however many
  // signals came.
  while (!bytes.empty()) {
    if (!WaitUntilWritable(fd)) return;
    const ssize_t n = ::write(fd, bytes.data(), std::min(bytes.size(), kAtomicWrite));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}
