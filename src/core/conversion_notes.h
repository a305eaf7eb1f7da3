// An onlooker of one conversion: told of each item a person must look at, where the program writes it.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "core/conversion_state.h"
#include "platform/text_files.h"

// The kinds of item the program writes: a syntax error, and the three kinds
// of advice ("%$#@!&? KORVANEL" a warning; "comment KORVANEL !!! " and
// "comment KORVANEL : " action needed; "comment KORVANEL ::: ", also at the
// end of a line, information).
enum class NoteKind { SyntaxError, Warning, Action, Information };

// Held by the state record as a pointer that is null unless someone listens
// (the dialogue never does), so that a conversion nobody watches pays
// nothing. Told only of lines the program composes, and of what it knows of
// the setup's lines: a line copied from the setup is never an item,
// whatever it holds.
class ConversionNotes {
 public:
  virtual ~ConversionNotes() = default;

  // The bytes whose presence in a line the onlooker wants to know of: only
  // control characters other than tab and CR, and DEL (LineReader::Watch).
  virtual const std::array<bool, 256>& MarkedBytes() const = 0;
  // Input line `line_no` was read; `line` is what is kept of it, `rest`
  // what it held past that when it was cut (null when it was not), its
  // text told from past the card's columns on; `marked`: the line, kept or
  // not, holds one of MarkedBytes.
  virtual void LineRead(std::int64_t line_no, std::string_view line, const LineCut* rest, bool marked) = 0;
  // A command line begins at input line `line_no`, after the previous
  // command was closed: what is written from output line
  // `first_output_line` on belongs to it (a temporary command's line
  // "temporary" first). `command` is its entry in the command table
  // (kUnknownCommand for a name not in it, whose line is copied from output
  // line `output_line` on); `line` the line as it is converted.
  virtual void CommandBegins(std::int64_t line_no, int command, std::int64_t first_output_line,
                             std::int64_t output_line, std::string_view line) = 0;
  // The lines of `list`, a list an earlier command kept for the current
  // one, were copied into the output as the lines from `first_output_line`
  // up to `end_output_line` (not included).
  virtual void KeptList(ScratchName list, std::int64_t first_output_line, std::int64_t end_output_line) = 0;
  // The construct the current command left open is closed (true) by a
  // later line or the end of the input, or that closing is over (false).
  virtual void Closing(bool closing) = 0;
  // An item whose first line is output line `output_line`, written while
  // input line `input_line` was being converted. `lines` are the lines the
  // program writes as one item: the advice lines, or for a syntax error
  // its message lines (the banner comes before them).
  virtual void Note(NoteKind kind, std::int64_t input_line, std::int64_t output_line,
                    std::initializer_list<std::string_view> lines) = 0;
};
