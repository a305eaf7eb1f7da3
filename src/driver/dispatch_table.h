// The dispatch table: for each command of the table, the converters of its
// first line and of its continuation lines.
#pragma once

#include <cstddef>

#include "core/conversion_state.h"
#include "core/flow.h"
#include "core/vocabulary.h"

// A first-line or continuation converter. It finds the line in CUR_LINE and
// its specification in SPEC, and returns LineDone when it gave up the line.
using Converter = Flow (*)(ConversionState& s);

struct DispatchRow {
  int command;  // its index in the command table
  Converter first_line;
  Converter continuation;
};

// One row per command, row i - 1 for command i (checked when it is built).
extern const DispatchRow kDispatchTable[kCommandCount];

// The row of command `index` (1..32).
inline const DispatchRow& DispatchRowOf(int index) { return kDispatchTable[index - 1]; }

// The first entry, in table order, whose name the line of `size` bytes at
// `line` begins with, or kUnknownCommand. The 16 bytes from `line` on must
// lie in one buffer (the room of a text always does); those beyond `size`
// do not count.
int FirstCommandMatching(const char* line, std::size_t size);
// True when the first `size` bytes (at most 15 count) of the line at `line`
// are those of the name of entry `index` (1..32) followed by blanks: a
// command field that holds nothing but the name. The 16 bytes from `line`
// on must lie in one buffer.
bool CommandFieldIsClean(const char* line, std::size_t size, int index);

// Both of the above for a command line: the entry its name is found at (or
// kUnknownCommand), and whether the first `field` bytes of the line hold
// that name and blanks only (true for an unknown command).
struct CommandMatch {
  int index;
  bool field_clean;
};
CommandMatch MatchCommandLine(const char* line, std::size_t size, std::size_t field);

// The continuation converter of commands that take no continuation lines:
// closes the command, reports the line and copies it led by one blank.
Flow RefuseContinuation(ConversionState& s);
