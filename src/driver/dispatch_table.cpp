#include "driver/dispatch_table.h"

#include <string>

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

struct FirstLetterIndex {
  unsigned char entries[256][kCommandCount] = {};
  int count[256] = {};
  constexpr FirstLetterIndex() {
    for (int i = 1; i <= kCommandCount; ++i) {
      const auto first = static_cast<unsigned char>(kCommandNames[i][0]);
      entries[first][count[first]++] = static_cast<unsigned char>(i);
    }
  }
};
constexpr FirstLetterIndex kByFirstLetter;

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

Flow RefuseContinuation(ConversionState& s) {
  FinishCommand(s);
  CountSyntaxError(s, " *** no continuation line(s) permitted for " + std::string(kCommandNames[s.loop.CMD_NO]) + " ***");
  // The NOT CONVERTED line, the copy and PENDING emptied; file 3 was closed
  // by FinishCommand already.
  AbandonCommand(s);
  return Flow::LineDone;
}
