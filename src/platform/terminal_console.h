// The console on a terminal: VT100 sequences for colours, clearing and columns, termios for keys without echo.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "platform/console.h"

using ConsoleClock = std::function<std::chrono::steady_clock::time_point()>;

// Redraws of the progress row come at least this far apart.
inline constexpr std::chrono::milliseconds kProgressRedrawInterval{50};

// A console on the terminal of `in_fd` (keys and lines) and `out_fd` (the
// screen). Lines are read with the terminal's own echo and editing; keys
// without echo, Enter giving "\r", a function or cursor key its whole
// sequence, Ctrl-D the end of input. The progress row is redrawn in place at
// most every kProgressRedrawInterval of `now`, and always with its final
// values by FinishProgressRow.
//
// The terminal's modes are saved at creation and given back, with the
// colours and the cursor, by Restore, by the destructor, and when SIGINT,
// SIGQUIT, SIGTERM or SIGHUP arrives; the signal then ends the program with
// its own status. SIGTSTP gives them back before the program stops, and
// SIGCONT sets the console's colours and modes again. One terminal console
// at a time.
std::unique_ptr<Console> MakeTerminalConsole(int in_fd = 0, int out_fd = 1,
                                             ConsoleClock now = &std::chrono::steady_clock::now);
