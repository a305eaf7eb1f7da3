/*
 * Parks the variable list of a command in a scratch file until the next SAVE FILE. The entry
 * points differ only in the constant Selection they pass to StartSelection, which does the work
 * for all three kinds.
 */
#include "commands/variable_selection.h"

#include "commands/data_definition.h"
#include "output/output_writer.h"
#include "output/scratch_files.h"

namespace {

struct Selection {
  ScratchName file;
  // A pointer to member, so that one routine can test and set the flag of whichever command it
  // serves.
  bool CommandFields::*flag;
  PendingTag pending;
  const char* warning;
  const char* advice;
};

constexpr Selection kKeepVars{
    ScratchName::KeepVars, &CommandFields::KEEPVARS_SAVED, PendingTag::KeepVars,
    "%$#@!&? KORVANEL !!! The previously specified KEEP VARS will be lost/ignored!!!",
    "comment KORVANEL ::: original KEEP VARS temporarily saved for next SAVE FILE"};
constexpr Selection kDeleteVars{
    ScratchName::DropVars, &CommandFields::DROPVARS_SAVED, PendingTag::DropVars,
    "%$#@!&? KORVANEL !! The previously specified DELETE VARS will be lost/ignored!!",
    "comment KORVANEL ::: original DELETE VARS temporarily saved for next SAVE FILE"};
constexpr Selection kReorderVars{
    ScratchName::Reorder, &CommandFields::REORDER_SAVED, PendingTag::Reorder,
    "%$#@!&? KORVANEL !! The previously specified REORDER VARS will be lost/ignored!!",
    "comment KORVANEL ::: original REORDER VARS temporarily saved for next SAVE FILE"};

Flow StartSelection(ConversionState& s, const Selection& c) {
  // Tested before the flag is set below; otherwise the first list would be reported as a lost one
  // too.
  if (s.cmd.*c.flag) WriteAdviceLine(s, c.warning);
  CreateScratchFile(s, c.file);
  s.closing.PENDING = c.pending;
  s.cmd.*c.flag = true;
  WriteAdviceLine(s, c.advice);
  // Comes last, since the line needs the scratch file created above.
  return SaveSpecLine(s);
}

}  // namespace

Flow StartKeepVars(ConversionState& s) {
  return StartSelection(s, kKeepVars);
}

Flow StartDeleteVars(ConversionState& s) {
  return StartSelection(s, kDeleteVars);
}

Flow StartReorderVars(ConversionState& s) {
  return StartSelection(s, kReorderVars);
}
