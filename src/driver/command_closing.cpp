#include "driver/command_closing.h"

#include "commands/file_commands.h"
#include "commands/scratch_files.h"
#include "expressions/arithmetic.h"
#include "expressions/conditions.h"
#include "expressions/operands.h"
#include "expressions/report_lines.h"
#include "output/output_writer.h"
#include "platform/console.h"
#include "values/labels.h"
#include "values/missing_formats.h"

using namespace std::string_view_literals;

namespace {

constexpr std::string_view kNotConverted =
    " *** rest of this command NOT CONVERTED, error scan continues........ ***";

// A list that waited for its consumer until the end of the input: reported
// as an error, its scratch file deleted.
void ReportListNotTakenUp(ConversionState& s, bool& saved, std::string_view message, ScratchName file) {
  if (!saved) return;
  CountSyntaxError(s, message);
  DeleteScratchFile(s, file);
  saved = false;
}

// Steps 1 to 11 of the closing, each on the current value of PENDING: a
// closing may empty it but never sets another tag, so at most one acts.
void ClosePendingConstruct(ConversionState& s) {
  const std::string_view p = s.PENDING;
  if (p == "VarLabels"sv) {
    WriteVarLabel(s);
    FlushOutLine(s);
  }
  if (p == "ValueLabels"sv) WriteValueLabel(s);
  if (p == "LogicalExpression"sv) CloseCondition(s);
  if (p == "ArithmeticExpression"sv) CloseArithmetic(s);
  if (p == "RecodeCountMissingValues"sv) FlushOperand(s);
  if (p == "VariableList"sv || p == "KeepVars"sv || p == "DropVars"sv) s.scratch.Close();
  if (p == "Reorder"sv && s.scratch.IsOpenForWriting()) {
    s.scratch.WriteLine(" all /* REORDER VARS: Keep named variables in specified order and append rest */");
    s.scratch.Close();
  }
  if (p == "SaveFile"sv) FinishSaveFile(s);
  if (p == "GetFile"sv) FinishGetFile(s);
  if (p == "NoRightParenthesis"sv) ReportUnfinishedValue(s);
  if (p == "AssignMissingValues"sv) {
    FlushOutLine(s);
    FlushAuxLine(s);
    s.scratch.Close();
    WriteFixedLine(s, "Execute /* to recode existing user missing values before activating a new one */");
    CopyMissingValuesLines(s);
  }
}

}  // namespace

void CountSyntaxError(ConversionState& s, std::string_view message) {
  ++s.CMD_ERRORS;
  ++s.ERRORS_TOTAL;
  NoteSyntaxError(s, message);
  WriteFixedLine(s, s.SYNTAX_BANNER);
  WriteFixedLine(s, message);
}

void AbandonCommand(ConversionState& s) {
  WriteFixedLine(s, kNotConverted);
  s.OUT_LINE.assign(1, ' ');
  s.OUT_LINE += s.CUR_LINE;
  WriteOutLine(s);
  s.PENDING = {};
  s.scratch.Close();
}

Flow ReportSyntaxError(ConversionState& s, std::string_view message) {
  CountSyntaxError(s, message);
  AbandonCommand(s);
  return Flow::LineDone;
}

void FinishCommand(ConversionState& s) {
  if (!s.PENDING.empty()) ClosePendingConstruct(s);
  FlushOutLine(s);
  if (s.REPORT_FLAG) {
    s.TOKEN = "REPORT.";
    WriteReportLines(s);
  }
  if (s.STOP_FLAG) {
    s.TOKEN = "STOP.";
    WriteReportLines(s);
    WriteAdviceLine(s, "comment KORVANEL ::: after variable STOP. the run should abort......");
  }
  if (!s.DEFERRED_NOTE.empty()) WriteAdviceLine(s, s.DEFERRED_NOTE);
  s.DEFERRED_NOTE.clear();
  s.VALUE_TERM.clear();
  s.PIECE.clear();
  s.OUT_PREFIX.count += s.OUT_SUFFIX.count;
  s.OUT_SUFFIX.clear();
  s.OPEN_QUOTE.clear();
  s.PENDING = {};
  s.scratch.Close();
  s.REPORT_FLAG = false;
  s.STOP_FLAG = false;
  s.EXPECTED = "variable name";
}

void FinishInput(ConversionState& s) {
  FinishCommand(s);
  ReportListNotTakenUp(s, s.VARLIST_SAVED, " *** VARIABLE LIST without INPUT FORMAT specified ***",
                       ScratchName::VarList);
  ReportListNotTakenUp(s, s.KEEPVARS_SAVED, " *** KEEP VARS without SAVE FILE specified ***",
                       ScratchName::KeepVars);
  ReportListNotTakenUp(s, s.DROPVARS_SAVED, " *** DELETE VARS without SAVE FILE specified ***",
                       ScratchName::DropVars);
  ReportListNotTakenUp(s, s.REORDER_SAVED, " *** REORDER VARS without SAVE FILE specified ***",
                       ScratchName::Reorder);
  s.scratch.RemoveDeleted();
  s.input->Close();
  s.output->Close();

  Console& con = *s.console;
  con.FinishProgressRow();
  con.NewLine();
  if (s.ERRORS_TOTAL > 0) {
    con.Write("*** Number of syntax errors encountered:" + ScreenNumber(s.ERRORS_TOTAL) +
              "; correct them, see output.");
    con.NewLine();
  }
  con.Write("=== End of program ===");
  con.NewLine();
}
