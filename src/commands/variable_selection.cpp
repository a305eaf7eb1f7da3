#include "commands/variable_selection.h"

#include "commands/data_definition.h"
#include "commands/scratch_files.h"
#include "output/output_writer.h"

namespace {

struct Selection {
  ScratchName file;
  bool ConversionState::*flag;
  const char* pending;
  const char* warning;
  const char* advice;
};

constexpr Selection kKeepVars{
    ScratchName::KeepVars, &ConversionState::KEEPVARS_SAVED, "KeepVars",
    "%$#@!&? KORVANEL !!! The previously specified KEEP VARS will be lost/ignored!!!",
    "comment KORVANEL ::: original KEEP VARS temporarily saved for next SAVE FILE"};
constexpr Selection kDeleteVars{
    ScratchName::DropVars, &ConversionState::DROPVARS_SAVED, "DropVars",
    "%$#@!&? KORVANEL !! The previously specified DELETE VARS will be lost/ignored!!",
    "comment KORVANEL ::: original DELETE VARS temporarily saved for next SAVE FILE"};
constexpr Selection kReorderVars{
    ScratchName::Reorder, &ConversionState::REORDER_SAVED, "Reorder",
    "%$#@!&? KORVANEL !! The previously specified REORDER VARS will be lost/ignored!!",
    "comment KORVANEL ::: original REORDER VARS temporarily saved for next SAVE FILE"};

Flow StartSelection(ConversionState& s, const Selection& c) {
  if (s.*c.flag) WriteAdviceLine(s, c.warning);
  CreateScratchFile(s, c.file);
  s.PENDING = c.pending;
  s.*c.flag = true;
  WriteAdviceLine(s, c.advice);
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
