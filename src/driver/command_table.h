// The 32 SPSS-9 command names and the two dispatch tables indexed by CMD_NO.
#pragma once

#include <cstddef>

#include "driver/conversion_state.h"
#include "driver/flow.h"

// A first-line or continuation converter. It finds the line in CUR_LINE and
// its specification in SPEC, and returns LineDone when it gave up the line.
using Converter = Flow (*)(ConversionState& s);

// Puts the command names, in their lookup order, into s.COMMAND_TABLE[1..32].
void FillCommandTable(ConversionState& s);

// The table entries whose name begins with `first`, in table order: only
// those can match a command line that begins with it.
struct CommandCandidates {
  const unsigned char* index;
  int count;
};
CommandCandidates CandidatesFor(char first);

// The first entry, in table order, whose name the line of `size` bytes at
// `line` begins with, or kUnknownCommand. The 16 bytes from `line` on must
// lie in one buffer (the room of a text always does); those beyond `size`
// do not count.
int FirstCommandMatching(const char* line, std::size_t size);

// Converters of a command's first line and of its continuation lines, by
// CMD_NO (1..32). Entry 0 and 33 are never called.
extern const Converter kFirstLineConverters[kCommandCount + 1];
extern const Converter kContinuationConverters[kCommandCount + 1];

// Table entries the driver itself tests for.
constexpr int kReadInputData = 23;
