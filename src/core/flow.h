// The status by which a routine gives up the current line.
#pragma once

// Nearly every line of a command that reads tokens ends by being abandoned:
// the token reader finds nothing more, or a syntax error has been reported.
// Routines that can give up the line return Flow; a caller that receives
// LineDone hands it straight up without running another step, and only the
// line loop consumes it. The compiler refuses a call whose Flow is dropped.
enum class [[nodiscard]] Flow { Go, LineDone };

// Returns LineDone from the calling routine when `expr` gave up the line.
#define RETURN_IF_LINE_DONE(expr)                         \
  do {                                                    \
    if ((expr) == Flow::LineDone) return Flow::LineDone;  \
  } while (0)
