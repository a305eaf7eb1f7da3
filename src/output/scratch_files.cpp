#include "output/scratch_files.h"

#include "output/output_writer.h"

namespace {

const char* BaseName(ScratchName name) {
  switch (name) {
    case ScratchName::VarList: return "VARLIST";
    case ScratchName::MisVals: return "MISVALS";
    case ScratchName::KeepVars: return "KEEPVARS";
    case ScratchName::DropVars: return "DROPVARS";
    case ScratchName::Reorder: return "REORDER";
  }
  return "";
}

}  // namespace

std::string ScratchFileName(ScratchName name) {
  return std::string(BaseName(name)) + ".`~'";
}

std::string ScratchPath(const ConversionState& s, ScratchName name) {
  if (s.scratch_dir.empty()) return ScratchFileName(name);
  return s.scratch_dir + "/" + ScratchFileName(name);
}

void CreateScratchFile(ConversionState& s, ScratchName name) {
  s.scratch.OpenForWriting(ScratchPath(s, name));
}

void CopyScratchFileToOutput(ConversionState& s, ScratchName name) {
  s.scratch.OpenForReading(ScratchPath(s, name));
  CopyOpenScratchFile(s);
  DeleteScratchFile(s, name);
}

void TakeUpScratchFile(ConversionState& s, ScratchName name) {
  s.scratch.OpenForReading(ScratchPath(s, name));
  DeleteScratchFile(s, name);
}

void CopyOpenScratchFile(ConversionState& s) {
  std::string line;
  while (s.scratch.ReadLine(line)) {
    s.out.OUT_LINE = line;
    WriteOutLine(s);
  }
  s.scratch.Close();
}

void DeleteScratchFile(ConversionState& s, ScratchName name) {
  s.scratch.Delete(ScratchPath(s, name));
}
