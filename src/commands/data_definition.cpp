/*
 * Turns VARIABLE LIST with INPUT FORMAT, and DATA LIST by itself, into SPSS-X "data list"
 * commands. VARIABLE LIST only saves its lines in a scratch file; INPUT FORMAT then writes the
 * header, copies the saved lines behind it and adds the rest of its own line. DATA LIST needs no
 * scratch file and writes its header once the format and an optional record count are known. The
 * Start functions of INPUT FORMAT and DATA LIST reset the state that their Continue functions go
 * by, so a command can run on over several lines: an empty FORMAT_TYPE means the format is still
 * sought.
 */
#include "commands/data_definition.h"

#include <algorithm>

#include "commands/file_commands.h"
#include "core/conversion_notes.h"
#include "errors/syntax_errors.h"
#include "output/output_writer.h"
#include "output/scratch_files.h"
#include "platform/text_ops.h"
#include "scanner/token_reader.h"
#include "values/joined_text.h"

using namespace std::string_view_literals;

namespace {

// DATA LIST states in PHASE (state 1 is told by an empty FORMAT_TYPE).
constexpr int kFormatSought = 1;
// The format is settled as fixed but the header is not written: a record count in parentheses or
// the "/" must come next.
constexpr int kGroupOrSlashSought = 2;
// ContinueDataList copies lines in any state that has a format type and is not
// kGroupOrSlashSought, so this value must differ from that one.
constexpr int kHeaderWritten = 3;

// SCAN_POS counts from 1 and must stand on a character of the line, as the index is not checked.
char CharAtScanPos(const ConversionState& s) {
  return s.loop.CUR_LINE[static_cast<std::size_t>(s.scan.SCAN_POS - 1)];
}

// Writes the rest of CUR_LINE from SCAN_POS on behind one blank, unless it
// is empty or all blanks.
void CopyRestOfLine(ConversionState& s) {
  // SCAN_POS may stand behind the line's end, where substr would throw; the clamp makes the rest
  // empty instead.
  std::size_t from = std::min(static_cast<std::size_t>(s.scan.SCAN_POS - 1), s.loop.CUR_LINE.size());
  std::string_view rest = std::string_view(s.loop.CUR_LINE).substr(from);
  if (rest.find_first_not_of(' ') == std::string_view::npos) return;
  SetText(s.out.OUT_LINE, " ");
  AppendText(s.out.OUT_LINE, rest);
  FlushOutLine(s);
}

// A refused format word: the saved list is given up with it (its name went
// when it was taken up).
Flow RefuseInputFormat(ConversionState& s, std::string_view message) {
  // The saved list is still open and will not be copied now, so it is closed before the error is
  // told. The refusals of DATA LIST have no such file and report directly.
  s.scratch.Close();
  return ReportSyntaxError(s, message);
}

// RECORDS_SPEC brings its own leading blank, so the header ends "fixed /" without a count and
// "fixed records=3 /" with one. SCAN_POS must already be where the variables begin, as the rest of
// the line is copied from there.
void WriteDataListHeader(ConversionState& s) {
  WriteJoinedLine(s, {"data list file=", s.cmd.HANDLE_NAME, " ", s.cmd.FORMAT_TYPE, s.cmd.RECORDS_SPEC, " /"});
  s.scan.PHASE = kHeaderWritten;
  CopyRestOfLine(s);
}

// Declared ahead because this function and the next call each other. That ends after one group: a
// second "(" is refused once RECORDS_SPEC is filled.
Flow SeekGroupOrSlash(ConversionState& s);

// The special character at SCAN_POS, after FIXED or in front of the header.
Flow ExamineDataListCharacter(ConversionState& s) {
  char c = CharAtScanPos(s);
  if (c == '/') {
    // The header writes a "/" of its own; without this step the one in the input would be copied
    // behind it.
    StepOverChar(s);
    WriteDataListHeader(s);
    return Flow::Go;
  }
  if (c != '(') return ReportSyntaxError(s, " *** illegal character, ['(' or] '/' expected ***");
  // Even "()" leaves " records=" in RECORDS_SPEC, so it too counts as the one group allowed.
  if (!s.cmd.RECORDS_SPEC.empty()) return ReportSyntaxError(s, " *** illegal character, '/' expected ***");
  std::size_t open = static_cast<std::size_t>(s.scan.SCAN_POS - 1);
  // The group must close on the line it opens on; what stands between the parentheses is taken
  // over unchecked.
  std::size_t close = s.loop.CUR_LINE.find(')', open);
  if (close == std::string::npos) {
    return ReportSyntaxError(s, " *** no matching right parenthesis for number of records found ***");
  }
  SetText(s.cmd.RECORDS_SPEC, " records=");
  AppendText(s.cmd.RECORDS_SPEC, std::string_view(s.loop.CUR_LINE).substr(open + 1, close - open - 1));
  // close counts from 0 and SCAN_POS from 1, so + 2 is the column behind the ")": with "(3)" at
  // column 10, close is 11 and scanning goes on at 13.
  ScanFrom(s, static_cast<int>(close) + 2);
  return SeekGroupOrSlash(s);
}

Flow SeekGroupOrSlash(ConversionState& s) {
  ReleaseToken(s);
  // Set before the next token is read: if the line ends here, ContinueDataList comes back to this
  // function on the next line.
  s.scan.PHASE = kGroupOrSlashSought;
  RETURN_IF_LINE_DONE(NextToken(s));
  if (s.scan.LEN_VAR_NAME != kSpecialChar) {
    return ReportSyntaxError(s, " *** illegal character, '(' or '/' expected ***");
  }
  return ExamineDataListCharacter(s);
}

Flow ReadDataListFormat(ConversionState& s) {
  RETURN_IF_LINE_DONE(NextToken(s));
  // The scanner leaves SCAN_POS behind an equal sign; it is examined like
  // any other special character.
  if (s.scan.LEN_VAR_NAME == kEqualSign) ScanFrom(s, s.scan.SCAN_POS - 1);
  // An equal sign gets no message of its own: being neither "/" nor "(", it ends in the illegal
  // character error.
  if (s.scan.LEN_VAR_NAME == kSpecialChar || s.scan.LEN_VAR_NAME == kEqualSign) {
    s.cmd.FORMAT_TYPE = "fixed";
    s.scan.PHASE = kGroupOrSlashSought;
    return ExamineDataListCharacter(s);
  }
  if (s.scan.LEN_VAR_NAME == kReservedWord) {
    if (s.scan.TOKEN == "FIXED"sv) {
      s.cmd.FORMAT_TYPE = "fixed";
      return SeekGroupOrSlash(s);
    }
    if (s.scan.TOKEN == "BINARY"sv) return ReportSyntaxError(s, " *** BINARY INPUT FORMAT not supported by SPSSX ***");
    // FREEFIELD ends here too: INPUT FORMAT takes it, DATA LIST does not.
    return ReportSyntaxError(s, " *** illegal reserved word specified, 'FIXED' expected ***");
  }
  // The specification begins with a variable: all of it follows the header.
  s.cmd.FORMAT_TYPE = "fixed";
  // Reading the token moved past the first variable; scanning starts over so that its name is
  // copied as well.
  StartSpecification(s);
  WriteDataListHeader(s);
  return Flow::Go;
}

}  // namespace

Flow StartVariableList(ConversionState& s) {
  // A second list before any INPUT FORMAT is not refused: the advice is written, and the new list
  // takes the place of the old.
  if (s.cmd.VARLIST_SAVED) {
    WriteAdviceLine(s, "%$#@!&? KORVANEL !!! The previously specified VARLIST will be lost/ignored!!!");
  }
  CreateScratchFile(s, ScratchName::VarList);
  s.closing.PENDING = PendingTag::VariableList;
  s.cmd.VARLIST_SAVED = true;
  WriteAdviceLines(s, {"comment KORVANEL ::: original VARIABLE LIST temporarily saved until INPUT FORMAT",
                       " You may have to move the resulting DATA LIST from the INPUT FORMAT to this line",
                       " if there are other commands in between, which the DATA LIST should preceed."});
  return SaveSpecLine(s);
}

// Needs the scratch file open for writing, which is why StartVariableList creates it before it
// saves its first line here.
Flow SaveSpecLine(ConversionState& s) {
  // The line " " + SPEC, written in two parts.
  s.scratch.Write(" ");
  s.scratch.WriteLine(s.loop.SPEC);
  return Flow::Go;
}

Flow StartInputFormat(ConversionState& s) {
  if (!s.cmd.VARLIST_SAVED) return ReportSyntaxError(s, " *** no VARIABLE LIST specified yet ***");
  ReleaseToken(s);
  s.scan.PHASE = kFormatSought;
  WriteAdviceLines(s, {"comment KORVANEL ::: you may have to move the DATA LIST below to the place",
                       " of the original VARIABLE LIST to prevent SPSSX errors........."});
  WriteFileHandleAdvice(s);
  // Cleared before the format word is read, so a refused format uses up the list as well: another
  // INPUT FORMAT then needs a new VARIABLE LIST.
  s.cmd.VARLIST_SAVED = false;
  s.scan.EXPECTED = "format type";
  s.cmd.FORMAT_TYPE.clear();
  // Opens the saved list, which stays open until the format word is found, on this line or a later
  // one.
  TakeUpScratchFile(s, ScratchName::VarList);
  return ContinueInputFormat(s);
}

Flow ContinueInputFormat(ConversionState& s) {
  StartSpecification(s);
  // The header and the saved list are out already, so further lines are copied as they stand.
  if (!s.cmd.FORMAT_TYPE.empty()) {
    CopyRestOfLine(s);
    return Flow::Go;
  }
  RETURN_IF_LINE_DONE(NextToken(s));
  // A special character in place of the word means fixed. It is not stepped over, so a "(" here is
  // copied with the rest of the line below.
  if (s.scan.LEN_VAR_NAME == kSpecialChar || (s.scan.LEN_VAR_NAME == kReservedWord && s.scan.TOKEN == "FIXED"sv)) {
    s.cmd.FORMAT_TYPE = "fixed";
  } else if (s.scan.LEN_VAR_NAME == kReservedWord && s.scan.TOKEN == "FREEFIELD"sv) {
    s.cmd.FORMAT_TYPE = "free";
  } else if (s.scan.LEN_VAR_NAME == kReservedWord && s.scan.TOKEN == "BINARY"sv) {
    return RefuseInputFormat(s, " *** BINARY INPUT FORMAT not supported by SPSSX ***");
  } else {
    return RefuseInputFormat(s, JoinedText{" *** specified INPUT FORMAT ", s.scan.TOKEN, " not supported by SPSSX ***"});
  }
  WriteJoinedLine(s, {"data list file=", s.cmd.HANDLE_NAME, " ", s.cmd.FORMAT_TYPE, " /"});
  const std::int64_t list_begins = NextOutputLine(s);
  CopyOpenScratchFile(s);
  if (s.notes) s.notes->KeptList(ScratchName::VarList, list_begins, NextOutputLine(s));
  // Comes after the copy because what follows the format word must stand behind the variables it
  // applies to.
  CopyRestOfLine(s);
  return Flow::Go;
}

Flow StartDataList(ConversionState& s) {
  ReleaseToken(s);
  s.scan.PHASE = kFormatSought;
  s.scan.EXPECTED = "format type";
  s.cmd.FORMAT_TYPE.clear();
  // A count left from an earlier DATA LIST would appear in this header and have this command's own
  // group refused.
  s.cmd.RECORDS_SPEC.clear();
  WriteFileHandleAdvice(s);
  return ContinueDataList(s);
}

// Picks up where the last line stopped: no format yet, then the group or "/" sought, then plain
// copying. The format is tested first, as PHASE has a meaning of its own only once there is one.
Flow ContinueDataList(ConversionState& s) {
  StartSpecification(s);
  if (s.cmd.FORMAT_TYPE.empty()) return ReadDataListFormat(s);
  if (s.scan.PHASE == kGroupOrSlashSought) return SeekGroupOrSlash(s);
  CopyRestOfLine(s);
  return Flow::Go;
}
