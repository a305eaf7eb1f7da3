/*
 * Turns the start of a setup line into a command number and the number into the converters for
 * that command. Names are packed at compile time into two 64-bit words and grouped by first byte,
 * so a lookup tests a few candidates with masked comparisons. The number found indexes both
 * converter tables, which must therefore keep the order of the names.
 */
#include "driver/command_table.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "commands/data_definition.h"
#include "commands/file_commands.h"
#include "commands/inline_data.h"
#include "commands/text_commands.h"
#include "commands/variable_selection.h"
#include "driver/line_loop.h"
#include "expressions/arithmetic.h"
#include "output/output_writer.h"
#include "expressions/conditions.h"
#include "values/labels.h"
#include "values/missing_formats.h"
#include "values/value_lists.h"

namespace {

// A name's position is its CMD_NO. Inserting one shifts both converter tables and kReadInputData,
// which relies on READ INPUT DATA being entry 23.
constexpr const char* kCommandNames[kCommandCount + 1] = {
    "",                                                       // 0: no command
    "RUN NAME",       "TASK NAME",      "COMMENT",         "GET FILE",
    "VARIABLE LIST",  "INPUT FORMAT",   "DATA LIST",       "N OF CASES",
    "VAR LABELS",     "VALUE LABELS",   "IF",              "DO IF",
    "ELSE IF",        "SELECT IF",      "REJECT IF",       "COMPUTE",
    "RECODE",         "COUNT",          "MISSING VALUES",  "ASSIGN MISSING",
    "INPUT MEDIUM",   "FILE NAME",      "READ INPUT DATA", "SAVE FILE",
    "SAVE ARCHIVE",   "KEEP VARS",      "DELETE VARS",     "REORDER VARS",
    "EDIT",           "END REPEAT",     "NUMBERED",        "PRINT FORMATS",
};

// A name's bytes packed into two 64-bit numbers in memory order, zeros
// after its end, with the mask that keeps as many bytes of a line.
struct PackedName {
  // Bytes 0 to 7 go to the head, 8 to 15 to the tail. "IF" leaves the tail and its mask zero, so
  // its tail comparison holds for whatever follows.
  std::uint64_t head = 0, tail = 0;
  std::uint64_t head_mask = 0, tail_mask = 0;
  std::size_t size = 0;
};

// Matches the byte order of a memcpy into a 64-bit number: byte 9 is shifted by 8 bits on a
// little-endian machine, by 48 on a big-endian one.
constexpr std::size_t ByteShift(std::size_t i) {
  return std::endian::native == std::endian::little ? 8 * (i % 8) : 8 * (7 - i % 8);
}

constexpr PackedName PackName(std::string_view name) {
  PackedName p;
  p.size = name.size();
  for (std::size_t i = 0; i < name.size(); ++i) {
    // Without the unsigned step a byte above 0x7f could be sign-extended and spill into its
    // neighbours.
    const std::uint64_t byte = static_cast<unsigned char>(name[i]);
    (i < 8 ? p.head : p.tail) |= byte << ByteShift(i);
    (i < 8 ? p.head_mask : p.tail_mask) |= std::uint64_t{0xff} << ByteShift(i);
  }
  return p;
}

struct FirstLetterIndex {
  unsigned char entries[256][kCommandCount] = {};
  int count[256] = {};
  PackedName packed[kCommandCount + 1] = {};
  constexpr FirstLetterIndex() {
    // Starts at 1 because the empty name 0, with zero masks, would match any line. Rising numbers
    // keep each row in table order: the row for 'N' holds 8, then 31.
    for (int i = 1; i <= kCommandCount; ++i) {
      const auto first = static_cast<unsigned char>(kCommandNames[i][0]);
      entries[first][count[first]++] = static_cast<unsigned char>(i);
      packed[i] = PackName(kCommandNames[i]);
    }
  }
};
constexpr FirstLetterIndex kByFirstLetter;
// The packing holds 16 bytes; no name is longer than the command field.
static_assert([] {
  for (const char* name : kCommandNames) {
    if (std::string_view(name).size() > 15) return false;
  }
  return true;
}());

// READ INPUT DATA takes no continuation lines of its own: after it every
// line is inline data or a new command (its converter resets CMD_NO). Should
// one arrive all the same, it is copied rather than lost.
Flow NoContinuation(ConversionState& s) {
  EchoCurrentLine(s);
  return Flow::Go;
}

}  // namespace

void FillCommandTable(ConversionState& s) {
  for (int i = 0; i <= kCommandCount; ++i) s.COMMAND_TABLE[i] = kCommandNames[i];
}

CommandCandidates CandidatesFor(char first) {
  // A plain char may be negative, which would index before the table.
  const auto c = static_cast<unsigned char>(first);
  return {kByFirstLetter.entries[c], kByFirstLetter.count[c]};
}

// A prefix test: "COUNTER" yields 18, COUNT. The size check keeps leftover bytes in the buffer
// from completing a name, so "RUN NAM" with size 7 fails against the 8 bytes of RUN NAME.
int FirstCommandMatching(const char* line, std::size_t size) {
  const CommandCandidates c = CandidatesFor(line[0]);
  if (c.count == 0) return kUnknownCommand;
  std::uint64_t head, tail;
  std::memcpy(&head, line, 8);
  std::memcpy(&tail, line + 8, 8);
  for (int k = 0; k < c.count; ++k) {
    const PackedName& name = kByFirstLetter.packed[c.index[k]];
    if (size >= name.size && (head & name.head_mask) == name.head && (tail & name.tail_mask) == name.tail) {
      return c.index[k];
    }
  }
  return kUnknownCommand;
}

// A converter receives only the state, so one that serves several commands, as StartCondition does
// for 12 to 15, can tell them apart only by what the state holds.
const Converter kFirstLineConverters[kCommandCount + 1] = {
    nullptr,
    StartRunName,       StartTaskName,      StartComment,       StartGetFile,
    StartVariableList,  StartInputFormat,   StartDataList,      StartNOfCases,
    StartVarLabels,     StartValueLabels,   StartIf,            StartCondition,
    StartCondition,     StartCondition,     StartCondition,     StartCompute,
    StartValueList,     StartValueList,     StartValueList,     StartAssignMissing,
    StartInputMedium,   StartFileName,      StartReadInputData, StartSaveFile,
    StartSaveFile,      StartKeepVars,      StartDeleteVars,    StartReorderVars,
    StartEdit,          StartEndRepeat,     StartNumbered,      StartPrintFormats,
};

// Parallel to the table above. kUnknownCommand is 33, one past the last entry here, so the caller
// must rule it out before indexing.
const Converter kContinuationConverters[kCommandCount + 1] = {
    nullptr,
    RefuseContinuation, RefuseContinuation, ContinueComment,    RefuseContinuation,
    SaveSpecLine,       ContinueInputFormat, ContinueDataList,  RefuseContinuation,
    ContinueVarLabels,  ContinueValueLabels, ContinueIf,        ContinueCondition,
    ContinueCondition,  ContinueCondition,  ContinueCondition,  ContinueCompute,
    ContinueValueList,  ContinueValueList,  ContinueValueList,  ContinueSpecList,
    RefuseContinuation, RefuseContinuation, NoContinuation,     ContinueSaveFile,
    ContinueSaveFile,   SaveSpecLine,       SaveSpecLine,       SaveSpecLine,
    RefuseContinuation, RefuseContinuation, RefuseContinuation, ContinueSpecList,
};
