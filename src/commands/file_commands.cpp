#include "commands/file_commands.h"

#include "commands/scratch_files.h"
#include "driver/command_closing.h"
#include "output/output_writer.h"
#include "scanner/token_reader.h"
#include "values/labels.h"

using namespace std::string_view_literals;

namespace {

constexpr int kSpecificationColumn = 16;

// PHASE values of the SAVE FILE scan.
constexpr int kNothingRead = 1;
constexpr int kCompressedRead = 2;
constexpr int kNameRead = 3;
constexpr int kScanDone = 4;

// The character a message quotes for the special character or "=" found.
std::string FoundCharacter(const ConversionState& s) {
  if (s.LEN_VAR_NAME == -3) return "=";
  return std::string(1, s.CUR_LINE[static_cast<std::size_t>(s.SCAN_POS - 1)]);
}

bool IsSlash(const ConversionState& s) {
  return s.LEN_VAR_NAME == -1 && s.CUR_LINE[static_cast<std::size_t>(s.SCAN_POS - 1)] == '/';
}

// Phase 3: the text up to the next "/" of the line belongs to the file
// label; without a slash the whole rest does, and the label goes on on the
// next continuation line.
void GatherFileLabel(ConversionState& s) {
  std::size_t from = static_cast<std::size_t>(s.SCAN_POS - 1);
  if (from > s.CUR_LINE.size()) from = s.CUR_LINE.size();
  std::size_t slash = s.CUR_LINE.find('/', from);
  if (slash == std::string::npos) {
    s.TEXT_ACC.append(s.CUR_LINE, from, std::string::npos);
    return;
  }
  s.SLASH_AT = static_cast<int>(slash) + 1;
  s.TEXT_ACC.append(s.CUR_LINE, from, slash - from);
  s.SCAN_POS = s.SLASH_AT + 1;
  s.PHASE = kScanDone;
  s.LEN_VAR_NAME = 0;
}

Flow ScanSaveSpecification(ConversionState& s) {
  s.SCAN_POS = kSpecificationColumn;
  for (;;) {
    if (s.PHASE == kNameRead) {
      GatherFileLabel(s);
      return Flow::Go;
    }
    if (s.PHASE != kNothingRead && s.PHASE != kCompressedRead) return Flow::Go;
    RETURN_IF_LINE_DONE(NextToken(s));
    if (IsSlash(s)) {
      s.PHASE = kScanDone;
      return Flow::Go;
    }
    if (s.LEN_VAR_NAME < 0 && s.LEN_VAR_NAME != -2) {
      if (s.PHASE == kNothingRead) {
        return ReportSyntaxError(
            s, " *** 'COMPRESSED' or file name or '[/]FILE=' expected, '" + FoundCharacter(s) + "' found ***");
      }
      return ReportSyntaxError(s, " *** file name or '[/]FILE=' expected, '" + FoundCharacter(s) + "' found ***");
    }
    if (s.LEN_VAR_NAME == -2) {
      if (s.TOKEN == "FILE"sv) {
        // What follows FILE (an equal sign and a name) is not used.
        s.PHASE = kScanDone;
        return Flow::Go;
      }
      if (s.TOKEN != "COMPRESSED"sv || s.PHASE != kNothingRead) {
        return ReportSyntaxError(s, " *** reserved word " + s.TOKEN + " illegally specified ***");
      }
      s.SAVE_COMPRESSED = s.TOKEN;
      s.PHASE = kCompressedRead;
      s.LEN_VAR_NAME = 0;
      continue;
    }
    s.SAVE_NAME = s.TOKEN;
    s.LEN_VAR_NAME = 0;
    s.PHASE = kNameRead;
  }
}

struct SavedList {
  bool ConversionState::*flag;
  const char* base;
  const char* subcommand;
  ScratchName file;
};

// The order in which the lists join the save command.
constexpr SavedList kSavedLists[] = {
    {&ConversionState::KEEPVARS_SAVED, "KEEPVARS", "keep", ScratchName::KeepVars},
    {&ConversionState::DROPVARS_SAVED, "DROPVARS", "drop", ScratchName::DropVars},
    {&ConversionState::REORDER_SAVED, "REORDER", "keep", ScratchName::Reorder},
};

// Each waiting list becomes a subcommand of the save command in OUT_LINE:
// the first one ends the "save outfile=" line, every further one starts a
// line of its own, and the list's own lines follow it.
void AppendSavedLists(ConversionState& s) {
  for (const SavedList& list : kSavedLists) {
    if (!(s.*list.flag)) continue;
    s.*list.flag = false;
    s.TEMP_BASE = list.base;
    s.SUBCMD = list.subcommand;
    s.OUT_LINE += " / " + s.SUBCMD + " =";
    WriteOutLine(s);
    CopyScratchFileToOutput(s, list.file);
  }
}

}  // namespace

void WriteFileHandleAdvice(ConversionState& s) {
  WriteAdviceLine(s, "comment KORVANEL !!! Include appropriate FILE HANDLE line before next line!!!");
  WriteFixedLine(s, "file handle " + s.HANDLE_NAME + " / name = '" + s.INPUT_MEDIUM + "'");
}

Flow StartGetFile(ConversionState& s) {
  s.LEN_VAR_NAME = 0;
  s.PHASE = 0;
  s.EXPECTED = "file name";
  s.SCAN_POS = kSpecificationColumn;
  s.PENDING = "GetFile";
  RETURN_IF_LINE_DONE(NextToken(s));
  if (s.LEN_VAR_NAME == -2) {
    return ReportSyntaxError(s, " *** illegal reserved word specified, file name expected ***");
  }
  return Flow::Go;
}

void FinishGetFile(ConversionState& s) {
  if (!s.TOKEN.empty()) s.HANDLE_NAME = s.TOKEN;
  WriteFileHandleAdvice(s);
  WriteFixedLine(s, "get file=" + s.HANDLE_NAME);
}

Flow StartSaveFile(ConversionState& s) {
  s.LEN_VAR_NAME = 0;
  s.PHASE = kNothingRead;
  s.TEXT_ACC.clear();
  s.SAVE_NAME.clear();
  s.SAVE_COMPRESSED.clear();
  s.PENDING = "SaveFile";
  s.EXPECTED = "file name";
  return ScanSaveSpecification(s);
}

Flow ContinueSaveFile(ConversionState& s) {
  return ScanSaveSpecification(s);
}

void FinishSaveFile(ConversionState& s) {
  TrimLabelText(s);
  if (!s.TEXT_ACC.empty()) WriteFixedLine(s, "file label " + s.TEXT_ACC);
  if (s.SAVE_NAME.empty() || s.SAVE_NAME == s.HANDLE_NAME) {
    WriteAdviceLine(s, "%$#@!&? KORVANEL --- file name to save may be same as read, avoid name conflict");
  }
  if (!s.SAVE_NAME.empty()) s.HANDLE_NAME = s.SAVE_NAME;
  WriteFileHandleAdvice(s);
  s.OUT_LINE = "save outfile=" + s.HANDLE_NAME;
  AppendSavedLists(s);
  if (!s.SAVE_COMPRESSED.empty()) s.OUT_LINE += " / " + s.SAVE_COMPRESSED;
  FlushOutLine(s);
}
