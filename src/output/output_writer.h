// The output writer: lines of the output (file 2) and of the scratch file
// (file 3), packed to the line width, with the count of lines written. Its
// routines work on the out group and read LINE_WIDTH and CUR_LINE of the
// loop group.
#pragma once

#include <initializer_list>
#include <string_view>

#include "core/conversion_state.h"
#include "platform/text_ops.h"

// Writes OUT_PREFIX, OUT_LINE, OUT_SUFFIX and a line end to file 2, counts
// the line and every CRLF pair of prefix and suffix in LINES_OUT, shows the
// count and empties OUT_LINE, OUT_PREFIX and OUT_SUFFIX. Writes also when
// OUT_LINE is empty.
void WriteOutLine(ConversionState& s);
// OUT_LINE = CUR_LINE, then WriteOutLine: the input line copied unchanged.
void EchoCurrentLine(ConversionState& s);
// WriteOutLine when OUT_LINE is not empty; otherwise pending line ends wait.
inline void FlushOutLine(ConversionState& s) {
  if (!s.out.OUT_LINE.empty()) WriteOutLine(s);
}
// FlushOutLine in the Convenient style only.
void FlushIfConvenient(ConversionState& s);
// Adds PIECE by packing (Condensed) or as a line of its own (Convenient);
// empties PIECE. An empty PIECE does nothing.
inline void PlacePiece(ConversionState& s);
// Adds PIECE by packing whatever the style; empties PIECE.
inline void AppendPiece(ConversionState& s);
// PlacePiece and AppendPiece of a piece given directly, with PIECE empty:
// no copy of the text is made on the way. The piece must not lie in OUT_LINE.
inline void PlacePieceOf(ConversionState& s, std::string_view piece);
inline void AppendPieceOf(ConversionState& s, std::string_view piece);

// The packing of AppendPieceOf, and PlacePieceOf in the Convenient style
// (the piece then ends its line). Most pieces are short and fit on OUT_LINE
// in the room it has: that path is inline below, as the four routines
// above are on every token's way.
void PackPieceOnOutLine(ConversionState& s, std::string_view piece);
void PlaceOnLineOfItsOwn(ConversionState& s, std::string_view piece);

inline void AppendPieceOf(ConversionState& s, std::string_view piece) {
  std::string& line = s.out.OUT_LINE;
  const std::size_t old = line.size();
  const std::size_t n = piece.size();
  if (n == 0) return;
  if (n > 16 || old + n >= static_cast<std::size_t>(s.loop.LINE_WIDTH) || old + 1 + n > line.capacity()) {
    PackPieceOnOutLine(s, piece);
    return;
  }
  AppendBlankAndTextInRoom(line, piece);
}

// AppendPieceOf of each piece in turn. When the line has room for them all
// (every non-empty piece with its blank within LINE_WIDTH, so that no piece
// would start a new line) they are copied in one pass.
template <typename... Pieces>
inline void AppendPiecesOf(ConversionState& s, const Pieces&... pieces) {
  std::string& line = s.out.OUT_LINE;
  const std::size_t old = line.size();
  std::size_t total = old;
  ((total += pieces.empty() ? 0 : 1 + pieces.size()), ...);
  if (total > static_cast<std::size_t>(s.loop.LINE_WIDTH) || total > line.capacity()) {
    (AppendPieceOf(s, std::string_view(pieces)), ...);
    return;
  }
  line.resize_and_overwrite(total, [old, &pieces...](char* p, std::size_t m) {
    char* at = p + old;
    auto put = [&at](std::string_view piece) {
      if (piece.empty()) return;
      *at++ = ' ';
      CopyBytes(at, piece.data(), piece.size());
      at += piece.size();
    };
    (put(std::string_view(pieces)), ...);
    return m;
  });
}

inline void PlacePieceOf(ConversionState& s, std::string_view piece) {
  if (IsConvenient(s)) {
    PlaceOnLineOfItsOwn(s, piece);
  } else {
    AppendPieceOf(s, piece);
  }
}

inline void PlacePiece(ConversionState& s) {
  PlacePieceOf(s, s.out.PIECE);
  s.out.PIECE.clear();
}

inline void AppendPiece(ConversionState& s) {
  AppendPieceOf(s, s.out.PIECE);
  s.out.PIECE.clear();
}

// Adds TOKEN by packing; writes OUT_LINE first, even empty, until it fits.
// TOKEN is left as it is. A token that fits in the room the line has is
// added inline; AppendTokenMakingRoom does the rest, writing first.
void AppendTokenMakingRoom(ConversionState& s);
inline void AppendToken(ConversionState& s) {
  std::string& line = s.out.OUT_LINE;
  const std::string_view token = s.scan.TOKEN;
  const std::size_t old = line.size();
  if (old + token.size() >= static_cast<std::size_t>(s.loop.LINE_WIDTH) || old + 1 + token.size() > line.capacity()) {
    AppendTokenMakingRoom(s);
    return;
  }
  AppendBlankAndTextInRoom(line, token);
}
// Records the line end of a blank input line (the Convenient style): behind
// the line under construction when PENDING names a line-building construct,
// in front of the next line otherwise.
void MarkCommandBreak(ConversionState& s);

// The twins for file 3, which must be open for writing: AUX_LINE in place of
// OUT_LINE. Lines are neither counted nor shown.
void WriteAuxLine(ConversionState& s);
void FlushAuxLine(ConversionState& s);
void FlushAuxIfConvenient(ConversionState& s);
void PlaceAuxPiece(ConversionState& s);
void AppendAuxPiece(ConversionState& s);
void AppendAuxToken(ConversionState& s);

// Sets OUT_LINE to `text` and writes it: the usual way to write a fixed line.
void WriteFixedLine(ConversionState& s, std::string_view text);
// WriteFixedLine of the pieces one after the other. The line is never put
// together in memory: its pieces go straight to where the output buffers
// them.
void WriteJoinedLine(ConversionState& s, std::initializer_list<std::string_view> pieces);
// WriteFixedLine of each line in turn; the count is shown once, after the
// last.
void WriteFixedLines(ConversionState& s, std::initializer_list<std::string_view> lines);
// The number the next line written to file 2 will have: the pending line
// ends come first.
std::int64_t NextOutputLine(const ConversionState& s);
// WriteFixedLine for an item of advice the program composes, which begins
// "comment KORVANEL ::: ", "comment KORVANEL !!! ", "comment KORVANEL : "
// or "%$#@!&? KORVANEL", or holds "/* KORVANEL ::: " after a command; the
// item is told to `s.notes` when it is set.
void WriteAdviceLine(ConversionState& s, std::string_view text);
// WriteFixedLine of each of `lines`, an item of advice of several lines
// whose first is as for WriteAdviceLine: one item.
void WriteAdviceLines(ConversionState& s, std::initializer_list<std::string_view> lines);
// Tells `s.notes`, when it is set, of a syntax error whose banner is the
// next line written and whose message lines are `message`.
void NoteSyntaxError(ConversionState& s, std::initializer_list<std::string_view> message);
