#include "commands/file_commands.h"

#include "core/conversion_notes.h"
#include "errors/syntax_errors.h"
#include "output/output_writer.h"
#include "output/scratch_files.h"
#include "scanner/line_text.h"
#include "platform/text_ops.h"
#include "scanner/token_reader.h"
#include "values/joined_text.h"

using namespace std::string_view_literals;

namespace {

// PHASE values of the SAVE FILE scan.
constexpr int kNothingRead = 1;
constexpr int kCompressedRead = 2;
constexpr int kNameRead = 3;
constexpr int kScanDone = 4;

// The character a message quotes for the special character or "=" found.
std::string_view FoundCharacter(const ConversionState& s) {
  if (s.scan.LEN_VAR_NAME == kEqualSign) return "=";
  return std::string_view(s.loop.CUR_LINE).substr(static_cast<std::size_t>(s.scan.SCAN_POS - 1), 1);
}

bool IsSlash(const ConversionState& s) {
  return s.scan.LEN_VAR_NAME == kSpecialChar && s.loop.CUR_LINE[static_cast<std::size_t>(s.scan.SCAN_POS - 1)] == '/';
}

// Phase 3: the text up to the next "/" of the line belongs to the file
// label; without a slash the whole rest does, and the label goes on on the
// next continuation line.
void GatherFileLabel(ConversionState& s) {
  std::size_t from = static_cast<std::size_t>(s.scan.SCAN_POS - 1);
  if (from > s.loop.CUR_LINE.size()) from = s.loop.CUR_LINE.size();
  std::size_t slash = s.loop.CUR_LINE.find('/', from);
  if (slash == std::string::npos) {
    s.cmd.TEXT_ACC.append(s.loop.CUR_LINE, from, std::string::npos);
    return;
  }
  s.cmd.SLASH_AT = static_cast<int>(slash) + 1;
  s.cmd.TEXT_ACC.append(s.loop.CUR_LINE, from, slash - from);
  ScanFrom(s, s.cmd.SLASH_AT + 1);
  s.scan.PHASE = kScanDone;
  ReleaseToken(s);
}

Flow ScanSaveSpecification(ConversionState& s) {
  StartSpecification(s);
  for (;;) {
    if (s.scan.PHASE == kNameRead) {
      GatherFileLabel(s);
      return Flow::Go;
    }
    if (s.scan.PHASE != kNothingRead && s.scan.PHASE != kCompressedRead) return Flow::Go;
    RETURN_IF_LINE_DONE(NextToken(s));
    if (IsSlash(s)) {
      s.scan.PHASE = kScanDone;
      return Flow::Go;
    }
    if (s.scan.LEN_VAR_NAME < 0 && s.scan.LEN_VAR_NAME != kReservedWord) {
      if (s.scan.PHASE == kNothingRead) {
        return ReportSyntaxError(
            s, JoinedText{" *** 'COMPRESSED' or file name or '[/]FILE=' expected, '", FoundCharacter(s), "' found ***"});
      }
      return ReportSyntaxError(s, JoinedText{" *** file name or '[/]FILE=' expected, '", FoundCharacter(s), "' found ***"});
    }
    if (s.scan.LEN_VAR_NAME == kReservedWord) {
      if (s.scan.TOKEN == "FILE"sv) {
        // What follows FILE (an equal sign and a name) is not used.
        s.scan.PHASE = kScanDone;
        return Flow::Go;
      }
      if (s.scan.TOKEN != "COMPRESSED"sv || s.scan.PHASE != kNothingRead) {
        return ReportSyntaxError(s, JoinedText{" *** reserved word ", s.scan.TOKEN, " illegally specified ***"});
      }
      s.cmd.SAVE_COMPRESSED = s.scan.TOKEN;
      s.scan.PHASE = kCompressedRead;
      ReleaseToken(s);
      continue;
    }
    s.cmd.SAVE_NAME = s.scan.TOKEN;
    ReleaseToken(s);
    s.scan.PHASE = kNameRead;
  }
}

struct SavedList {
  bool CommandFields::*flag;
  const char* subcommand;
  ScratchName file;
};

// The order in which the lists join the save command.
constexpr SavedList kSavedLists[] = {
    {&CommandFields::KEEPVARS_SAVED, "keep", ScratchName::KeepVars},
    {&CommandFields::DROPVARS_SAVED, "drop", ScratchName::DropVars},
    {&CommandFields::REORDER_SAVED, "keep", ScratchName::Reorder},
};

// Each waiting list becomes a subcommand of the save command in OUT_LINE:
// the first one ends the "save outfile=" line, every further one starts a
// line of its own, and the list's own lines follow it.
void AppendSavedLists(ConversionState& s) {
  for (const SavedList& list : kSavedLists) {
    if (!(s.cmd.*list.flag)) continue;
    s.cmd.*list.flag = false;
    s.cmd.SUBCMD = list.subcommand;
    AppendText(s.out.OUT_LINE, " / ");
    AppendText(s.out.OUT_LINE, s.cmd.SUBCMD);
    AppendText(s.out.OUT_LINE, " =");
    WriteOutLine(s);
    const std::int64_t list_begins = NextOutputLine(s);
    CopyScratchFileToOutput(s, list.file);
    if (s.notes) s.notes->KeptList(list.file, list_begins, NextOutputLine(s));
  }
}

}  // namespace

void WriteFileHandleAdvice(ConversionState& s) {
  WriteAdviceLine(s, "comment KORVANEL !!! Include appropriate FILE HANDLE line before next line!!!");
  WriteJoinedLine(s, {"file handle ", s.cmd.HANDLE_NAME, " / name = '", s.loop.INPUT_MEDIUM, "'"});
}

Flow StartGetFile(ConversionState& s) {
  ReleaseToken(s);
  s.scan.PHASE = 0;
  s.scan.EXPECTED = "file name";
  StartSpecification(s);
  s.closing.PENDING = PendingTag::GetFile;
  RETURN_IF_LINE_DONE(NextToken(s));
  if (s.scan.LEN_VAR_NAME == kReservedWord) {
    return ReportSyntaxError(s, " *** illegal reserved word specified, file name expected ***");
  }
  return Flow::Go;
}

void FinishGetFile(ConversionState& s) {
  if (!s.scan.TOKEN.empty()) s.cmd.HANDLE_NAME = s.scan.TOKEN;
  WriteFileHandleAdvice(s);
  WriteJoinedLine(s, {"get file=", s.cmd.HANDLE_NAME});
}

Flow StartSaveFile(ConversionState& s) {
  ReleaseToken(s);
  s.scan.PHASE = kNothingRead;
  s.cmd.TEXT_ACC.clear();
  s.cmd.SAVE_NAME.clear();
  s.cmd.SAVE_COMPRESSED.clear();
  s.closing.PENDING = PendingTag::SaveFile;
  s.scan.EXPECTED = "file name";
  return ScanSaveSpecification(s);
}

Flow ContinueSaveFile(ConversionState& s) {
  return ScanSaveSpecification(s);
}

void FinishSaveFile(ConversionState& s) {
  TrimLabelText(s);
  if (!s.cmd.TEXT_ACC.empty()) WriteJoinedLine(s, {"file label ", s.cmd.TEXT_ACC});
  if (s.cmd.SAVE_NAME.empty() || s.cmd.SAVE_NAME == s.cmd.HANDLE_NAME) {
    WriteAdviceLine(s, "%$#@!&? KORVANEL --- file name to save may be same as read, avoid name conflict");
  }
  if (!s.cmd.SAVE_NAME.empty()) s.cmd.HANDLE_NAME = s.cmd.SAVE_NAME;
  WriteFileHandleAdvice(s);
  SetText(s.out.OUT_LINE, "save outfile=");
  AppendText(s.out.OUT_LINE, s.cmd.HANDLE_NAME);
  AppendSavedLists(s);
  if (!s.cmd.SAVE_COMPRESSED.empty()) {
    AppendText(s.out.OUT_LINE, " / ");
    AppendText(s.out.OUT_LINE, s.cmd.SAVE_COMPRESSED);
  }
  FlushOutLine(s);
}
