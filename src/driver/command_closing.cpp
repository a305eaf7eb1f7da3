#include "driver/command_closing.h"

#include "commands/file_commands.h"
#include "core/conversion_notes.h"
#include "errors/syntax_errors.h"
#include "expressions/arithmetic.h"
#include "expressions/conditions.h"
#include "expressions/operands.h"
#include "expressions/report_lines.h"
#include "output/output_writer.h"
#include "output/scratch_files.h"
#include "platform/console.h"
#include "values/labels.h"
#include "values/missing_formats.h"

namespace {

// A list that waited for its consumer until the end of the input: reported
// as an error, its scratch file deleted.
void ReportListNotTakenUp(ConversionState& s, bool& saved, std::string_view message, ScratchName file) {
  if (!saved) return;
  CountSyntaxError(s, message);
  DeleteScratchFile(s, file);
  saved = false;
}

// The closing of the construct named by PENDING. A closing may empty PENDING
// but never sets another tag, so one closing acts.
[[gnu::noinline]] void ClosePendingConstruct(ConversionState& s) {
  switch (s.closing.PENDING) {
    case PendingTag::None:
    case PendingTag::PrintFormats:  // its line is flushed as every other
      return;
    case PendingTag::VarLabels:
      WriteVarLabel(s);
      FlushOutLine(s);
      return;
    case PendingTag::ValueLabels:
      WriteValueLabel(s);
      return;
    case PendingTag::LogicalExpression:
      CloseCondition(s);
      return;
    case PendingTag::ArithmeticExpression:
      CloseArithmetic(s);
      return;
    case PendingTag::RecodeCountMissingValues:
      FlushOperand(s);
      return;
    case PendingTag::VariableList:
    case PendingTag::KeepVars:
    case PendingTag::DropVars:
      s.scratch.Close();
      return;
    case PendingTag::Reorder:
      if (s.scratch.IsOpenForWriting()) {
        s.scratch.WriteLine(" all /* REORDER VARS: Keep named variables in specified order and append rest */");
        s.scratch.Close();
      }
      return;
    case PendingTag::SaveFile:
      FinishSaveFile(s);
      return;
    case PendingTag::GetFile:
      FinishGetFile(s);
      return;
    case PendingTag::NoRightParenthesis:
      ReportUnfinishedValue(s);
      return;
    case PendingTag::AssignMissingValues:
      FlushOutLine(s);
      FlushAuxLine(s);
      s.scratch.Close();
      WriteFixedLine(s, "Execute /* to recode existing user missing values before activating a new one */");
      CopyMissingValuesLines(s);
      return;
  }
}

// The lines for REPORT. and STOP. and the deferred note; DEFERRED_NOTE is
// emptied.
[[gnu::noinline]] void WriteClosingLines(ConversionState& s) {
  if (s.closing.REPORT_FLAG) WriteReportLines(s, "REPORT.");
  if (s.closing.STOP_FLAG) {
    WriteReportLines(s, "STOP.");
    WriteAdviceLine(s, "comment KORVANEL ::: after variable STOP. the run should abort......");
  }
  if (!s.closing.DEFERRED_NOTE.empty()) WriteAdviceLine(s, s.closing.DEFERRED_NOTE);
  s.closing.DEFERRED_NOTE.clear();
}

}  // namespace

// Most commands leave nothing open and nothing to add: the tests for that
// come first, and the work itself out of their way.
void FinishCommand(ConversionState& s) {
  if (s.closing.PENDING != PendingTag::None) {
    if (s.notes) s.notes->Closing(true);
    ClosePendingConstruct(s);
    if (s.notes) s.notes->Closing(false);
  }
  FlushOutLine(s);
  if (s.closing.REPORT_FLAG || s.closing.STOP_FLAG || !s.closing.DEFERRED_NOTE.empty()) WriteClosingLines(s);
  s.val.VALUE_TERM.clear();
  s.out.PIECE.clear();
  s.out.OUT_PREFIX.count += s.out.OUT_SUFFIX.count;
  s.out.OUT_SUFFIX.clear();
  s.expr.OPEN_QUOTE.clear();
  s.closing.PENDING = PendingTag::None;
  s.scratch.Close();
  s.closing.REPORT_FLAG = false;
  s.closing.STOP_FLAG = false;
  s.scan.EXPECTED = "variable name";
}

void FinishInput(ConversionState& s) {
  FinishCommand(s);
  // Each list belongs to the command that saved it.
  if (s.notes) s.notes->Closing(true);
  ReportListNotTakenUp(s, s.cmd.VARLIST_SAVED, " *** VARIABLE LIST without INPUT FORMAT specified ***",
                       ScratchName::VarList);
  ReportListNotTakenUp(s, s.cmd.KEEPVARS_SAVED, " *** KEEP VARS without SAVE FILE specified ***",
                       ScratchName::KeepVars);
  ReportListNotTakenUp(s, s.cmd.DROPVARS_SAVED, " *** DELETE VARS without SAVE FILE specified ***",
                       ScratchName::DropVars);
  ReportListNotTakenUp(s, s.cmd.REORDER_SAVED, " *** REORDER VARS without SAVE FILE specified ***",
                       ScratchName::Reorder);
  if (s.notes) s.notes->Closing(false);
  s.scratch.RemoveDeleted();
  s.input->Close();
  s.output->Close();

  ProgressDisplay& con = *s.display;
  con.FinishProgressRow();
  con.NewLine();
  if (s.closing.ERRORS_TOTAL > 0) {
    con.Write("*** Number of syntax errors encountered:" + ScreenNumber(s.closing.ERRORS_TOTAL) +
              "; correct them, see output.");
    con.NewLine();
  }
  con.Write("=== End of program ===");
  con.NewLine();
}
