#include "driver/command_table.h"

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

void FillCommandTable(ConversionState& s) {
  for (int i = 0; i <= kCommandCount; ++i) s.COMMAND_TABLE[i] = kCommandNames[i];
}

CommandCandidates CandidatesFor(char first) {
  const auto c = static_cast<unsigned char>(first);
  return {kByFirstLetter.entries[c], kByFirstLetter.count[c]};
}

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
