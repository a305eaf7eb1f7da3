#include "platform/terminal_console.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <iterator>
#include <string>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/fatal_error.h"

namespace {

constexpr std::string_view kResetAttributes = "\x1b[0m\x1b[?25h";
constexpr std::size_t kFlushAt = 4096;
constexpr unsigned char kEscape = 0x1b;
constexpr unsigned char kEndOfInputKey = 4;  // Ctrl-D
constexpr int kDefaultWidth = 80;  // when the terminal does not say
// Reading the clock costs more than the rest of a progress item; it is read
// only at every so many items, a few microseconds of conversion apart.
constexpr int kItemsPerClockReading = 64;

// The terminal modes the console switches between.
enum Modes { kLineModes, kKeyModes, kKeyRestModes, kModesCount };

// What a signal handler needs to give the terminal back and take it again.
// A signal can only reach globals; they are set before the handlers are
// installed, except those that follow the modes and colours set last.
volatile std::sig_atomic_t g_restore_armed = 0;
int g_in_fd = -1;
int g_out_fd = -1;
bool g_have_modes = false;
termios g_saved_modes;
termios g_modes[kModesCount];
volatile std::sig_atomic_t g_active_modes = kLineModes;
char g_colours[32];  // the sequence of the colours set, g_colours_length long
volatile std::sig_atomic_t g_colours_length = 0;

void WriteToTerminal(const char* text, std::size_t length) {
  ssize_t ignored = ::write(g_out_fd, text, length);
  (void)ignored;
}

void GiveTerminalBack() {
  static constexpr char kWayOut[] = "\x1b[0m\x1b[?25h\r\n";
  WriteToTerminal(kWayOut, sizeof kWayOut - 1);
  if (g_have_modes) ::tcsetattr(g_in_fd, TCSANOW, &g_saved_modes);
}

void EndWithTerminalRestored(int signal_number) {
  if (g_restore_armed) {
    g_restore_armed = 0;
    GiveTerminalBack();
  }
  // SA_RESETHAND has given the signal its default action again: raised now,
  // it ends the program with its own status as soon as this handler returns.
  std::raise(signal_number);
}

// Ctrl-Z: the shell gets the terminal as it gave it, then the program stops.
// When it is continued, SIGCONT takes the terminal again.
void StopWithTerminalRestored(int signal_number) {
  int saved_errno = errno;
  if (g_restore_armed) GiveTerminalBack();
  struct sigaction stop = {}, own = {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  ::sigaction(signal_number, &stop, &own);
  sigset_t just_this;
  sigemptyset(&just_this);
  sigaddset(&just_this, signal_number);
  ::sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
  std::raise(signal_number);  // stops here until continued
  ::sigprocmask(SIG_BLOCK, &just_this, nullptr);
  ::sigaction(signal_number, &own, nullptr);
  errno = saved_errno;
}

void TakeTerminalAgain(int) {
  if (!g_restore_armed) return;
  int saved_errno = errno;
  WriteToTerminal(g_colours, static_cast<std::size_t>(g_colours_length));
  WriteToTerminal("\x1b[?25h", 6);
  if (g_have_modes) ::tcsetattr(g_in_fd, TCSANOW, &g_modes[g_active_modes]);
  errno = saved_errno;
}

// The signals the console handles while it has the terminal. Those that end
// the program give the terminal back first; a stop gives it back until the
// program is continued.
struct SignalHandling {
  int signal_number;
  void (*handler)(int);
  unsigned flags;  // SA_RESETHAND does not fit an int constant
};
constexpr SignalHandling kHandledSignals[] = {
    {SIGINT, EndWithTerminalRestored, SA_RESETHAND},  {SIGTERM, EndWithTerminalRestored, SA_RESETHAND},
    {SIGHUP, EndWithTerminalRestored, SA_RESETHAND},  {SIGQUIT, EndWithTerminalRestored, SA_RESETHAND},
    {SIGTSTP, StopWithTerminalRestored, SA_RESTART}, {SIGCONT, TakeTerminalAgain, SA_RESTART},
};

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
      termios& line = modes_[kLineModes];
      line = saved_modes_;
      line.c_lflag |= ICANON | ECHO | ISIG;
      line.c_iflag |= ICRNL;
      termios& key = modes_[kKeyModes];
      key = line;
      key.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
      key.c_iflag &= static_cast<tcflag_t>(~ICRNL);  // Enter gives code 13
      key.c_cc[VMIN] = 1;
      key.c_cc[VTIME] = 0;
      // The rest of a key's sequence follows at once; wait a tenth of a second.
      termios& key_rest = modes_[kKeyRestModes];
      key_rest = key;
      key_rest.c_cc[VMIN] = 0;
      key_rest.c_cc[VTIME] = 1;
    }
    ArmSignalRestore();
    SetModes(kLineModes);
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
  int CurrentColumn() const override { return column_; }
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
    SetModes(kLineModes);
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
    row_ += EchoRows(line.size());
    if (!line.empty() && line.back() == '\r') line.pop_back();
    column_ = 1;
    return true;
  }
  bool ReadKey(std::string& key) override {
    Flush();
    SetModes(kKeyModes);
    unsigned char c = 0;
    ssize_t n = ReadInput(&c, 1);
    key.assign(1, static_cast<char>(c));
    if (n == 1 && c == kEscape) {
      SetModes(kKeyRestModes);
      char rest[16];
      ssize_t more = ReadInput(rest, sizeof rest);
      key.append(rest, static_cast<std::size_t>(more));
    }
    SetModes(kLineModes);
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
    std::string colours = "\x1b[" + std::to_string(30 + AnsiColour(foreground)) + ";" +
                          std::to_string(40 + AnsiColour(background)) + "m";
    g_colours_length = 0;  // a continued program sets the colours again
    colours.copy(g_colours, sizeof g_colours);
    g_colours_length = static_cast<std::sig_atomic_t>(std::min(colours.size(), sizeof g_colours));
    Emit(colours);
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
    for (std::size_t i = 0; i < std::size(kHandledSignals); ++i) {
      if (installed_[i]) ::sigaction(kHandledSignals[i].signal_number, &previous_[i], nullptr);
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
    if (have_modes_) {
      g_saved_modes = saved_modes_;
      std::copy(std::begin(modes_), std::end(modes_), std::begin(g_modes));
    }
    g_active_modes = kLineModes;
    g_colours_length = 0;
    g_restore_armed = 1;
    for (std::size_t i = 0; i < std::size(kHandledSignals); ++i) {
      const SignalHandling& handling = kHandledSignals[i];
      ::sigaction(handling.signal_number, nullptr, &previous_[i]);
      if (previous_[i].sa_handler == SIG_IGN) continue;  // as under nohup: keep ignoring it
      struct sigaction action = {};
      action.sa_handler = handling.handler;
      action.sa_flags = static_cast<int>(handling.flags);
      sigemptyset(&action.sa_mask);
      installed_[i] = ::sigaction(handling.signal_number, &action, nullptr) == 0;
    }
  }
  // The screen rows from the cursor's row on that the echo of `length`
  // characters took, the line end included: a long answer wraps. Each
  // character counts one column, which is exact for the blanks that text
  // is placed behind.
  int EchoRows(std::size_t length) const {
    int width = kDefaultWidth;
    winsize size;
    if (::ioctl(out_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) width = size.ws_col;
    std::size_t on_row = static_cast<std::size_t>(column_ - 1) + length;
    return on_row == 0 ? 1 : static_cast<int>((on_row - 1) / static_cast<std::size_t>(width)) + 1;
  }
  void SetModes(Modes modes) {
    g_active_modes = modes;  // what a continued program sets again
    if (have_modes_) ::tcsetattr(in_, TCSANOW, &modes_[modes]);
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
  termios modes_[kModesCount] = {};
  struct sigaction previous_[std::size(kHandledSignals)] = {};
  bool installed_[std::size(kHandledSignals)] = {};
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
