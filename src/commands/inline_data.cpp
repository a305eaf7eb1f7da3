/*
 * Turns commands that name a medium or file into advice and output lines, and passes inline data
 * through. INPUT_MEDIUM, stored by one command, decides later whether READ INPUT DATA opens a data
 * block, so the medium must be named first. HANDLE_NAME is likewise kept for later file commands.
 * CMD_NO carries the open block from line to line until an ending line clears it.
 */
#include "commands/inline_data.h"

#include <algorithm>
#include <string_view>

#include "core/vocabulary.h"
#include "output/output_writer.h"
#include "scanner/line_text.h"
#include "scanner/token_reader.h"

using namespace std::string_view_literals;

namespace {

bool EndsInlineData(std::string_view line) {
  constexpr std::string_view kEndLine = "END INPUT DATA";
  if (line.starts_with(kEndLine) && (line.size() == kEndLine.size() || line[kEndLine.size()] == ' ')) return true;
  // EOF must lie wholly within the five characters: "12EOF" ends the data, "123EOF" leaves only
  // "123EO" and does not.
  return line.substr(0, 5).find("EOF") != std::string_view::npos;
}

// The two advice lines of a command that only names something, then its
// first token (PHASE 0: a special character or an equal sign in its place
// is reported by the scanner).
Flow AdviseAndReadName(ConversionState& s, std::string_view expected, std::string_view advice,
                       std::string_view advice_continued) {
  ReleaseToken(s);
  s.scan.PHASE = 0;
  s.scan.EXPECTED = expected;
  // Written before the token is read, so the advice appears even when the name turns out to be
  // missing or refused.
  WriteAdviceLines(s, {advice, advice_continued});
  StartSpecification(s);
  return NextToken(s);
}

}  // namespace

Flow StartInputMedium(ConversionState& s) {
  RETURN_IF_LINE_DONE(AdviseAndReadName(
      s, "input medium", "comment KORVANEL ::: INPUT MEDIUM is obsolete in SPSSX; however, its (CARD)",
      " specification will be used to interpret a subsequent READ INPUT DATA correctly"));
  s.loop.INPUT_MEDIUM = s.scan.TOKEN;
  WriteJoinedLine(s, {" INPUT MEDIUM  ", s.loop.INPUT_MEDIUM});
  return Flow::Go;
}

Flow StartFileName(ConversionState& s) {
  RETURN_IF_LINE_DONE(AdviseAndReadName(
      s, "file name", "comment KORVANEL ::: FILE NAME is obsolete in SPSSX; however, the specified",
      " file name will be used for a subsequent VARIABLE LIST, DATA LIST or SAVE FILE"));
  s.cmd.HANDLE_NAME = s.scan.TOKEN;
  // SCAN_POS counts from 1, hence the subtraction; the minimum keeps assign from throwing when the
  // name ends the line.
  std::size_t from = std::min(static_cast<std::size_t>(s.scan.SCAN_POS - 1), s.loop.CUR_LINE.size());
  s.cmd.TEXT_ACC.assign(s.loop.CUR_LINE, from, std::string::npos);
  TrimLabelText(s);
  if (s.cmd.TEXT_ACC.empty()) s.cmd.TEXT_ACC.assign("Original SPSS9 FILE NAME was ").append(s.cmd.HANDLE_NAME);
  WriteJoinedLine(s, {"file label ", s.cmd.TEXT_ACC});
  return Flow::Go;
}

Flow StartReadInputData(ConversionState& s) {
  // The comparison is exact, so "card" or the initial "......" takes the removal branch.
  if (s.loop.INPUT_MEDIUM != "CARD"sv) {
    WriteAdviceLine(s, "comment KORVANEL ::: READ INPUT DATA is obsolete in SPSSX, removed");
    s.loop.CMD_NO = kNoCommand;
    return Flow::Go;
  }
  WriteAdviceLine(s, "begin data /* KORVANEL ::: delete eventual FILE= specification from DATA LIST");
  return Flow::Go;
}

void CopyInlineDataLine(ConversionState& s) {
  if (EndsInlineData(s.loop.CUR_LINE)) {
    s.loop.CMD_NO = kNoCommand;
    WriteFixedLine(s, "end data");
  } else {
    EchoCurrentLine(s);
  }
}
