#include "commands/inline_data.h"

#include <algorithm>
#include <string_view>

#include "output/output_writer.h"
#include "scanner/token_reader.h"
#include "values/labels.h"

using namespace std::string_view_literals;

namespace {

constexpr int kSpecificationColumn = 16;

bool EndsInlineData(std::string_view line) {
  constexpr std::string_view kEndLine = "END INPUT DATA";
  if (line.starts_with(kEndLine) && (line.size() == kEndLine.size() || line[kEndLine.size()] == ' ')) return true;
  return line.substr(0, 5).find("EOF") != std::string_view::npos;
}

// The two advice lines of a command that only names something, then its
// first token (PHASE 0: a special character or an equal sign in its place
// is reported by the scanner).
Flow AdviseAndReadName(ConversionState& s, std::string_view expected, std::string_view advice,
                       std::string_view advice_continued) {
  s.LEN_VAR_NAME = 0;
  s.PHASE = 0;
  s.EXPECTED = expected;
  WriteAdviceLine(s, advice);
  WriteFixedLine(s, advice_continued);
  s.SCAN_POS = kSpecificationColumn;
  return NextToken(s);
}

}  // namespace

Flow StartInputMedium(ConversionState& s) {
  RETURN_IF_LINE_DONE(AdviseAndReadName(
      s, "input medium", "comment KORVANEL ::: INPUT MEDIUM is obsolete in SPSSX; however, its (CARD)",
      " specification will be used to interpret a subsequent READ INPUT DATA correctly"));
  s.INPUT_MEDIUM = s.TOKEN;
  WriteFixedLine(s, " INPUT MEDIUM  " + s.INPUT_MEDIUM);
  return Flow::Go;
}

Flow StartFileName(ConversionState& s) {
  RETURN_IF_LINE_DONE(AdviseAndReadName(
      s, "file name", "comment KORVANEL ::: FILE NAME is obsolete in SPSSX; however, the specified",
      " file name will be used for a subsequent VARIABLE LIST, DATA LIST or SAVE FILE"));
  s.HANDLE_NAME = s.TOKEN;
  std::size_t from = std::min(static_cast<std::size_t>(s.SCAN_POS - 1), s.CUR_LINE.size());
  s.TEXT_ACC.assign(s.CUR_LINE, from, std::string::npos);
  TrimLabelText(s);
  if (s.TEXT_ACC.empty()) s.TEXT_ACC = "Original SPSS9 FILE NAME was " + s.HANDLE_NAME;
  WriteFixedLine(s, "file label " + s.TEXT_ACC);
  return Flow::Go;
}

Flow StartReadInputData(ConversionState& s) {
  if (s.INPUT_MEDIUM != "CARD"sv) {
    WriteAdviceLine(s, "comment KORVANEL ::: READ INPUT DATA is obsolete in SPSSX, removed");
    s.CMD_NO = 0;
    return Flow::Go;
  }
  WriteFixedLine(s, "begin data /* KORVANEL ::: delete eventual FILE= specification from DATA LIST");
  return Flow::Go;
}

void CopyInlineDataLine(ConversionState& s) {
  if (EndsInlineData(s.CUR_LINE)) {
    s.CMD_NO = 0;
    s.OUT_LINE = "end data";
  } else {
    s.OUT_LINE = s.CUR_LINE;
  }
  WriteOutLine(s);
}
