#include "output/scratch_files.h"

#include "output/output_writer.h"

namespace {

// Every name has its case, so that a name added without its file is
// refused by the compiler.
constexpr std::string_view FileNameOf(ScratchName name) {
  switch (name) {
    case ScratchName::VarList: return "VARLIST.`~'";
    case ScratchName::MisVals: return "MISVALS.`~'";
    case ScratchName::KeepVars: return "KEEPVARS.`~'";
    case ScratchName::DropVars: return "DROPVARS.`~'";
    case ScratchName::Reorder: return "REORDER.`~'";
  }
  return {};
}

std::size_t IndexOf(ScratchName name) {
  return static_cast<std::size_t>(name);
}

}  // namespace

std::string ScratchFileName(ScratchName name) {
  return std::string(FileNameOf(name));
}

// A list is made, read back and deleted many thousand times in a run: its
// path is put together once for the run's scratch directory.
const std::string& ScratchPath(ConversionState& s, ScratchName name) {
  if (s.scratch_paths_dir != s.scratch_dir || s.scratch_paths[0].empty()) {
    for (std::size_t i = 0; i < kScratchNameCount; ++i) {
      const std::string_view file = FileNameOf(static_cast<ScratchName>(i));
      s.scratch_paths[i] = s.scratch_dir.empty() ? std::string(file) : s.scratch_dir + "/" + std::string(file);
    }
    s.scratch_paths_dir = s.scratch_dir;
  }
  return s.scratch_paths[IndexOf(name)];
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
  if (s.out.OUT_LINE.empty()) {
    // Each line is read straight into OUT_LINE, which WriteOutLine empties
    // again; a read at the end leaves it empty.
    while (s.scratch.ReadLine(s.out.OUT_LINE)) WriteOutLine(s);
  } else {
    // What OUT_LINE holds stays there when the file is empty.
    std::string line;
    while (s.scratch.ReadLine(line)) {
      s.out.OUT_LINE = line;
      WriteOutLine(s);
    }
  }
  s.scratch.Close();
}

void DeleteScratchFile(ConversionState& s, ScratchName name) {
  s.scratch.Delete(ScratchPath(s, name));
}
