#include "platform/terminal_console.h"

#include <cerrno>
#include <csignal>
#include <string>
#include <termios.h>
#include <unistd.h>

#include "platform/fatal_error.h"

namespace {

constexpr std::string_view kResetAttributes = "\x1b[0m\x1b[?25h";
constexpr std::size_t kFlushAt = 4096;
constexpr unsigned char kEscape = 0x1b;
constexpr unsigned char kEndOfInputKey = 4;  // Ctrl-D
constexpr int kRestoredSignals[] = {SIGINT, SIGTERM, SIGHUP};
// Reading the clock costs more than the rest of a progress item; it is read
// only at every so many items, a few microseconds of conversion apart.
constexpr int kItemsPerClockReading = 64;

// What a signal handler needs to give the terminal back. A signal can only
// reach globals; they are set before the handlers are installed.
volatile std::sig_atomic_t g_restore_armed = 0;
int g_in_fd = -1;
int g_out_fd = -1;
bool g_have_modes = false;
termios g_saved_modes;

void RestoreTerminalOnSignal(int signal_number) {
  if (g_restore_armed) {
    g_restore_armed = 0;
    static constexpr char kWayOut[] = "\x1b[0m\x1b[?25h\r\n";
    ssize_t ignored = ::write(g_out_fd, kWayOut, sizeof kWayOut - 1);
    (void)ignored;
    if (g_have_modes) ::tcsetattr(g_in_fd, TCSANOW, &g_saved_modes);
  }
  // SA_RESETHAND has given the signal its default action again: raised now,
  // it ends the program with its own status as soon as this handler returns.
  std::raise(signal_number);
}

std::string ControlSequence(int n, char final) {
  return "\x1b[" + std::to_string(n) + final;
}

// PC colour numbers (0 black, 1 blue, ... 7 white) as ANSI colour offsets.
int AnsiColour(int pc_colour) {
  static constexpr int kAnsi[] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kAnsi[pc_colour & 7];
}

class TerminalConsole : public Console {
 public:
  TerminalConsole(int in_fd, int out_fd, ConsoleClock now) : in_(in_fd), out_(out_fd), now_(std::move(now)) {
    have_modes_ = ::tcgetattr(in_, &saved_modes_) == 0;
    if (have_modes_) {
      line_modes_ = saved_modes_;
      line_modes_.c_lflag |= ICANON | ECHO | ISIG;
      line_modes_.c_iflag |= ICRNL;
      key_modes_ = line_modes_;
      key_modes_.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
      key_modes_.c_iflag &= static_cast<tcflag_t>(~ICRNL);  // Enter gives code 13
      key_modes_.c_cc[VMIN] = 1;
      key_modes_.c_cc[VTIME] = 0;
      // The rest of a key's sequence follows at once; wait a tenth of a second.
      key_rest_modes_ = key_modes_;
      key_rest_modes_.c_cc[VMIN] = 0;
      key_rest_modes_.c_cc[VTIME] = 1;
    }
    ArmSignalRestore();
    SetModes(line_modes_);
    Emit("\x1b[?25h");  // a visible cursor
  }
  ~TerminalConsole() override { Restore(); }

  void Write(std::string_view text) override {
    Emit(text);
    column_ += static_cast<int>(text.size());
  }
  void NewLine() override {
    Emit("\r\n");
    column_ = 1;
    ++row_;
    Flush();
  }
  void WriteAtColumn(int column, std::string_view text) override {
    Emit(ControlSequence(column, 'G'));
    column_ = column;
    Write(text);
  }
  int CurrentRow() const override { return row_; }
  void WriteAt(int row, int column, std::string_view text) override {
    int up = row_ - row;
    if (up <= 0) {
      WriteAtColumn(column, text);
      return;
    }
    Emit(ControlSequence(up, 'A') + ControlSequence(column, 'G'));
    Emit(text);
    Emit(ControlSequence(up, 'B') + ControlSequence(column_, 'G'));
    Flush();
  }
  bool ReadLine(std::string& line) override {
    Flush();
    SetModes(line_modes_);
    line.clear();
    for (;;) {
      char c;
      ssize_t n = ReadInput(&c, 1);
      if (n == 0) {
        if (line.empty()) return false;
        Emit("\r\n");  // Ctrl-D ended a line the terminal has not moved past
        break;
      }
      if (c == '\n') break;
      line.push_back(c);
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    column_ = 1;
    ++row_;
    return true;
  }
  bool ReadKey(std::string& key) override {
    Flush();
    SetModes(key_modes_);
    unsigned char c = 0;
    ssize_t n = ReadInput(&c, 1);
    key.assign(1, static_cast<char>(c));
    if (n == 1 && c == kEscape) {
      SetModes(key_rest_modes_);
      char rest[16];
      ssize_t more = ReadInput(rest, sizeof rest);
      key.append(rest, static_cast<std::size_t>(more));
    }
    SetModes(line_modes_);
    return n == 1 && c != kEndOfInputKey;
  }
  void Beep() override {
    Emit("\a");
    Flush();
  }
  void Clear() override {
    Emit("\x1b[2J\x1b[H");
    column_ = 1;
  }
  void SetColours(int foreground, int background) override {
    Emit("\x1b[" + std::to_string(30 + AnsiColour(foreground)) + ";" + std::to_string(40 + AnsiColour(background)) +
         "m");
  }

  void ShowLineNumber(std::int64_t line_no) override {
    items_.has_line = true;
    items_.line_no = line_no;
    MaybeDrawProgress();
  }
  void ShowCommandName(std::string_view name) override {
    items_.has_name = true;
    items_.name.assign(name);
    MaybeDrawProgress();
  }
  void ShowLinesWritten(std::int64_t count) override {
    items_.has_count = true;
    items_.count = count;
    MaybeDrawProgress();
  }
  void FinishProgressRow() override { DrawProgress(now_()); }

  void Restore() override {
    if (restored_) return;
    restored_ = true;
    g_restore_armed = 0;
    for (std::size_t i = 0; i < std::size(kRestoredSignals); ++i) {
      if (installed_[i]) ::sigaction(kRestoredSignals[i], &previous_[i], nullptr);
    }
    try {
      if (column_ != 1) Emit("\r\n");
      Emit(kResetAttributes);
      Flush();
    } catch (const FatalError&) {
      // The screen is gone; the modes below are still worth giving back.
    }
    if (have_modes_) ::tcsetattr(in_, TCSANOW, &saved_modes_);
  }

 private:
  void ArmSignalRestore() {
    g_in_fd = in_;
    g_out_fd = out_;
    g_have_modes = have_modes_;
    if (have_modes_) g_saved_modes = saved_modes_;
    g_restore_armed = 1;
    for (std::size_t i = 0; i < std::size(kRestoredSignals); ++i) {
      ::sigaction(kRestoredSignals[i], nullptr, &previous_[i]);
      if (previous_[i].sa_handler == SIG_IGN) continue;  // as under nohup: keep ignoring it
      struct sigaction action = {};
      action.sa_handler = RestoreTerminalOnSignal;
      action.sa_flags = SA_RESETHAND;
      sigemptyset(&action.sa_mask);
      installed_[i] = ::sigaction(kRestoredSignals[i], &action, nullptr) == 0;
    }
  }
  void SetModes(const termios& modes) {
    if (have_modes_) ::tcsetattr(in_, TCSANOW, &modes);
  }
  ssize_t ReadInput(void* into, std::size_t size) {
    for (;;) {
      ssize_t n = ::read(in_, into, size);
      if (n >= 0) return n;
      if (errno == EIO) return 0;  // the terminal has hung up
      if (errno != EINTR) throw FatalError(FileFailureMessage("cannot read from", "the console", errno));
    }
  }
  void MaybeDrawProgress() {
    if (++items_unread_ < kItemsPerClockReading) return;
    items_unread_ = 0;
    auto t = now_();
    if (drawn_ && t - last_draw_ < kProgressRedrawInterval) return;
    DrawProgress(t);
  }
  void DrawProgress(std::chrono::steady_clock::time_point t) {
    std::string row = items_.Render();
    Emit("\r");
    Emit(row);
    Emit("\x1b[K");
    column_ = 1 + static_cast<int>(row.size());
    Flush();
    last_draw_ = t;
    drawn_ = true;
  }
  void Emit(std::string_view text) {
    buffer_.append(text);
    if (buffer_.size() >= kFlushAt) Flush();
  }
  void Flush() {
    std::size_t done = 0;
    while (done < buffer_.size()) {
      ssize_t n = ::write(out_, buffer_.data() + done, buffer_.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        int err = errno;
        buffer_.clear();
        throw FatalError(FileFailureMessage("cannot write to", "the console", err));
      }
      done += static_cast<std::size_t>(n);
    }
    buffer_.clear();
  }

  int in_;
  int out_;
  ConsoleClock now_;
  bool have_modes_ = false;
  termios saved_modes_{};
  termios line_modes_{};
  termios key_modes_{};
  termios key_rest_modes_{};
  struct sigaction previous_[std::size(kRestoredSignals)] = {};
  bool installed_[std::size(kRestoredSignals)] = {};
  bool restored_ = false;
  std::string buffer_;
  int column_ = 1;
  int row_ = 1;
  ProgressRow items_;
  bool drawn_ = false;
  int items_unread_ = kItemsPerClockReading - 1;  // so that the first item reads the clock
  std::chrono::steady_clock::time_point last_draw_{};
};

}  // namespace

std::unique_ptr<Console> MakeTerminalConsole(int in_fd, int out_fd, ConsoleClock now) {
  return std::make_unique<TerminalConsole>(in_fd, out_fd, std::move(now));
}
