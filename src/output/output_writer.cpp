#include "output/output_writer.h"

#include "core/conversion_notes.h"
#include "platform/console.h"
#include "platform/numbers.h"
#include "platform/text_ops.h"

namespace {

constexpr std::string_view kCrlf = "\r\n";

// What differs between file 2 and file 3 for the shared packing rules.
struct Target {
  std::string OutputFields::*line;
  void (*write)(ConversionState&);
  void (*flush)(ConversionState&);
};

constexpr Target kOutput{&OutputFields::OUT_LINE, WriteOutLine, FlushOutLine};
constexpr Target kAux{&OutputFields::AUX_LINE, WriteAuxLine, FlushAuxLine};

// Packs `piece` onto the target line: on the same line while the line and
// the piece together stay below the width (the separating blank not
// counted), otherwise on a new line; every piece is led by one blank.
void Pack(ConversionState& s, const Target& t, std::string_view piece) {
  std::string& line = s.out.*t.line;
  if (line.size() + piece.size() >= static_cast<std::size_t>(s.loop.LINE_WIDTH)) t.flush(s);
  AppendBlankAndText(line, piece);
}

void AppendTextTo(ConversionState& s, const Target& t, std::string_view piece) {
  if (!piece.empty()) Pack(s, t, piece);
}

void AppendPieceTo(ConversionState& s, const Target& t) {
  AppendTextTo(s, t, s.out.PIECE);
  s.out.PIECE.clear();
}

void PlaceTextTo(ConversionState& s, const Target& t, std::string_view piece) {
  if (piece.empty()) return;
  if (!IsConvenient(s)) {
    Pack(s, t, piece);
    return;
  }
  AppendBlankAndText(s.out.*t.line, piece);
  t.write(s);
}

void PlacePieceTo(ConversionState& s, const Target& t) {
  PlaceTextTo(s, t, s.out.PIECE);
  s.out.PIECE.clear();
}

void AppendTokenTo(ConversionState& s, const Target& t) {
  std::string& line = s.out.*t.line;
  // A token as long as the line could never fit: once the line is empty it
  // is placed anyway rather than writing empty lines for ever.
  while (!line.empty() && line.size() + s.scan.TOKEN.size() >= static_cast<std::size_t>(s.loop.LINE_WIDTH)) {
    t.write(s);
  }
  AppendBlankAndText(line, s.scan.TOKEN);
}

// Writes the pending line ends in slices of a fixed run of CR LF pairs.
template <typename File>
void WriteLineEnds(File& file, const PendingLineEnds& ends) {
  static const std::string kRun = [] {
    std::string run;
    for (int i = 0; i < 2048; ++i) run += "\r\n";
    return run;
  }();
  constexpr std::int64_t kPairsPerRun = 2048;
  for (std::int64_t left = ends.count; left > 0; left -= kPairsPerRun) {
    std::int64_t pairs = MinOf(left, kPairsPerRun);
    file.Write(std::string_view(kRun).substr(0, static_cast<std::size_t>(pairs) * 2));
  }
}

// One record of file 2 or 3: the pending line ends in front, the line, the
// pending line ends behind, the line end; the pending ones are then spent.
template <typename File>
void WriteRecord(ConversionState& s, File& file, std::string_view line) {
  if (s.out.OUT_PREFIX.empty() && s.out.OUT_SUFFIX.empty()) {
    file.WriteLine(line);
    return;
  }
  WriteLineEnds(file, s.out.OUT_PREFIX);
  file.Write(line);
  WriteLineEnds(file, s.out.OUT_SUFFIX);
  file.Write(kCrlf);
  s.out.OUT_PREFIX.clear();
  s.out.OUT_SUFFIX.clear();
}

[[gnu::noinline]] void WriteCountedLineWithEnds(ConversionState& s, std::string_view line) {
  s.out.LINES_OUT += 1 + s.out.OUT_PREFIX.count + s.out.OUT_SUFFIX.count;
  s.display->ShowLinesWritten(s.out.LINES_OUT);
  WriteRecord(s, *s.output, line);
}

// A record of file 2, counted with its pending line ends and shown. Most
// records have no pending line ends: the line goes straight into the
// output's buffer, then the count is shown.
[[gnu::always_inline]] inline void WriteCountedLine(ConversionState& s, std::string_view line) {
  if (!s.out.OUT_PREFIX.empty() || !s.out.OUT_SUFFIX.empty()) [[unlikely]] {
    WriteCountedLineWithEnds(s, line);
    return;
  }
  s.out.LINES_OUT += 1;
  s.output->WriteLine(line);
  s.display->ShowLinesWritten(s.out.LINES_OUT);
}

// The constructs that build one output line over several input lines.
bool BuildsLineAcrossLines(PendingTag pending) {
  switch (pending) {
    case PendingTag::VarLabels:
    case PendingTag::ValueLabels:
    case PendingTag::LogicalExpression:
    case PendingTag::ArithmeticExpression:
    case PendingTag::RecodeCountMissingValues:
      return true;
    case PendingTag::None:
    case PendingTag::GetFile:
    case PendingTag::SaveFile:
    case PendingTag::VariableList:
    case PendingTag::AssignMissingValues:
    case PendingTag::NoRightParenthesis:
    case PendingTag::PrintFormats:
    case PendingTag::KeepVars:
    case PendingTag::DropVars:
    case PendingTag::Reorder:
      return false;
  }
  return false;
}

}  // namespace

void WriteOutLine(ConversionState& s) {
  WriteCountedLine(s, s.out.OUT_LINE);
  s.out.OUT_LINE.clear();
}

void EchoCurrentLine(ConversionState& s) {
  WriteFixedLine(s, s.loop.CUR_LINE);
}

void FlushIfConvenient(ConversionState& s) {
  if (IsConvenient(s)) FlushOutLine(s);
}

void PlaceOnLineOfItsOwn(ConversionState& s, std::string_view piece) {
  PlaceTextTo(s, kOutput, piece);
}

void PackPieceOnOutLine(ConversionState& s, std::string_view piece) {
  AppendTextTo(s, kOutput, piece);
}

void AppendTokenMakingRoom(ConversionState& s) {
  AppendTokenTo(s, kOutput);
}

void MarkCommandBreak(ConversionState& s) {
  if (BuildsLineAcrossLines(s.closing.PENDING)) {
    ++s.out.OUT_SUFFIX.count;
  } else {
    ++s.out.OUT_PREFIX.count;
  }
}

void WriteAuxLine(ConversionState& s) {
  WriteRecord(s, s.scratch, s.out.AUX_LINE);
  s.out.AUX_LINE.clear();
}

void FlushAuxLine(ConversionState& s) {
  if (!s.out.AUX_LINE.empty()) WriteAuxLine(s);
}

void FlushAuxIfConvenient(ConversionState& s) {
  if (IsConvenient(s)) FlushAuxLine(s);
}

void PlaceAuxPiece(ConversionState& s) {
  PlacePieceTo(s, kAux);
}

void AppendAuxPiece(ConversionState& s) {
  AppendPieceTo(s, kAux);
}

void AppendAuxToken(ConversionState& s) {
  AppendTokenTo(s, kAux);
}

void WriteFixedLine(ConversionState& s, std::string_view text) {
  // The record WriteOutLine writes, without the copy into OUT_LINE.
  WriteCountedLine(s, text);
  s.out.OUT_LINE.clear();
}

void WriteJoinedLine(ConversionState& s, std::initializer_list<std::string_view> pieces) {
  if (!s.out.OUT_PREFIX.empty() || !s.out.OUT_SUFFIX.empty()) [[unlikely]] {
    std::string line;
    for (std::string_view piece : pieces) line += piece;
    WriteFixedLine(s, line);
    return;
  }
  s.out.LINES_OUT += 1;
  s.output->WriteLine(pieces);
  s.display->ShowLinesWritten(s.out.LINES_OUT);
  s.out.OUT_LINE.clear();
}

void WriteFixedLines(ConversionState& s, std::initializer_list<std::string_view> lines) {
  auto line = lines.begin();
  if (line == lines.end()) return;
  if (!s.out.OUT_PREFIX.empty() || !s.out.OUT_SUFFIX.empty()) [[unlikely]] {
    // The pending line ends go with the first line only.
    WriteCountedLine(s, *line);
    ++line;
  }
  for (; line != lines.end(); ++line) {
    s.out.LINES_OUT += 1;
    s.output->WriteLine(*line);
  }
  s.display->ShowLinesWritten(s.out.LINES_OUT);
  s.out.OUT_LINE.clear();
}

std::int64_t NextOutputLine(const ConversionState& s) {
  return s.out.LINES_OUT + s.out.OUT_PREFIX.count + 1;
}

namespace {

NoteKind AdviceKind(std::string_view text) {
  if (text.starts_with("%$#@!&? ")) return NoteKind::Warning;
  if (text.starts_with("comment KORVANEL !!! ") || text.starts_with("comment KORVANEL : ")) return NoteKind::Action;
  return NoteKind::Information;
}

}  // namespace

void WriteAdviceLine(ConversionState& s, std::string_view text) {
  if (s.notes) s.notes->Note(AdviceKind(text), s.loop.LINE_NO, NextOutputLine(s), {text});
  WriteFixedLine(s, text);
}

void WriteAdviceLines(ConversionState& s, std::initializer_list<std::string_view> lines) {
  if (s.notes) s.notes->Note(AdviceKind(*lines.begin()), s.loop.LINE_NO, NextOutputLine(s), lines);
  for (std::string_view line : lines) WriteFixedLine(s, line);
}

void NoteSyntaxError(ConversionState& s, std::initializer_list<std::string_view> message) {
  if (s.notes) s.notes->Note(NoteKind::SyntaxError, s.loop.LINE_NO, NextOutputLine(s), message);
}
