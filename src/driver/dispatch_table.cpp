#include "driver/dispatch_table.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "commands/data_definition.h"
#include "commands/file_commands.h"
#include "commands/inline_data.h"
#include "commands/text_commands.h"
#include "commands/variable_selection.h"
#include "driver/command_closing.h"
#include "errors/syntax_errors.h"
#include "expressions/arithmetic.h"
#include "expressions/conditions.h"
#include "output/output_writer.h"
#include "values/labels.h"
#include "values/missing_formats.h"
#include "values/value_lists.h"

namespace {

// A name's bytes packed into two 64-bit numbers in memory order, zeros
// after its end, with the mask that keeps as many bytes of a line.
struct PackedName {
  std::uint64_t head = 0, tail = 0;
  std::uint64_t head_mask = 0, tail_mask = 0;
  std::size_t size = 0;
};

constexpr std::size_t ByteShift(std::size_t i) {
  return std::endian::native == std::endian::little ? 8 * (i % 8) : 8 * (7 - i % 8);
}

constexpr PackedName PackName(std::string_view name) {
  PackedName p;
  p.size = name.size();
  for (std::size_t i = 0; i < name.size(); ++i) {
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
  for (std::string_view name : kCommandNames) {
    if (name.size() > 15) return false;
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

constexpr DispatchRow kDispatchTable[kCommandCount] = {
    {kRunName, StartRunName, RefuseContinuation},
    {kTaskName, StartTaskName, RefuseContinuation},
    {kComment, StartComment, ContinueComment},
    {kGetFile, StartGetFile, RefuseContinuation},
    {kVariableList, StartVariableList, SaveSpecLine},
    {kInputFormat, StartInputFormat, ContinueInputFormat},
    {kDataList, StartDataList, ContinueDataList},
    {kNOfCases, StartNOfCases, RefuseContinuation},
    {kVarLabels, StartVarLabels, ContinueVarLabels},
    {kValueLabels, StartValueLabels, ContinueValueLabels},
    {kIf, StartIf, ContinueIf},
    {kDoIf, StartCondition, ContinueCondition},
    {kElseIf, StartCondition, ContinueCondition},
    {kSelectIf, StartCondition, ContinueCondition},
    {kRejectIf, StartCondition, ContinueCondition},
    {kCompute, StartCompute, ContinueCompute},
    {kRecode, StartValueList, ContinueValueList},
    {kCount, StartValueList, ContinueValueList},
    {kMissingValues, StartValueList, ContinueValueList},
    {kAssignMissing, StartAssignMissing, ContinueSpecList},
    {kInputMedium, StartInputMedium, RefuseContinuation},
    {kFileName, StartFileName, RefuseContinuation},
    {kReadInputData, StartReadInputData, NoContinuation},
    {kSaveFile, StartSaveFile, ContinueSaveFile},
    {kSaveArchive, StartSaveFile, ContinueSaveFile},
    {kKeepVars, StartKeepVars, SaveSpecLine},
    {kDeleteVars, StartDeleteVars, SaveSpecLine},
    {kReorderVars, StartReorderVars, SaveSpecLine},
    {kEdit, StartEdit, RefuseContinuation},
    {kEndRepeat, StartEndRepeat, RefuseContinuation},
    {kNumbered, StartNumbered, RefuseContinuation},
    {kPrintFormats, StartPrintFormats, ContinueSpecList},
};

namespace {

// Every command has its row, in the order of the command table; a missing
// row leaves the last one empty, with command 0.
constexpr bool RowsFollowTheTable() {
  for (int i = 0; i < kCommandCount; ++i) {
    if (kDispatchTable[i].command != i + 1) return false;
  }
  return true;
}
static_assert(RowsFollowTheTable(), "a row of the dispatch table is missing or out of place");

}  // namespace

CommandCandidates CandidatesFor(char first) {
  const auto c = static_cast<unsigned char>(first);
  return {kByFirstLetter.entries[c], kByFirstLetter.count[c]};
}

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

Flow RefuseContinuation(ConversionState& s) {
  FinishCommand(s);
  // File 3 was closed by FinishCommand already.
  return ReportSyntaxError(s, " *** no continuation line(s) permitted for " +
                                  std::string(kCommandNames[s.loop.CMD_NO]) + " ***");
}
